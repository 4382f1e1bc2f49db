/*
 * Gives the unlock screen its authenticator, standby and external-window state as properties, and
 * takes its requests through slots and invokables. The property readers only report stored state,
 * while the change signals come from the methods that switch authenticators. A biometric
 * authenticator has to be set before lock can choose it.
 */
#pragma once

#include "unlock/auth/AuthServices.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class BaseLoginAuth;
class MasterPasswordAuth;
class PinAuth;

// Chooses the authenticator the unlock screen shows and the one it offers as
// a standby, switches between them, and announces every lock and unlock.
class LoginAuthManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(BaseLoginAuth* authenticator READ authenticator NOTIFY authenticatorChanged)
    Q_PROPERTY(QString standby READ standbyPath NOTIFY standbyChanged)
    Q_PROPERTY(QVariantMap biometericInfo READ biometericInfo CONSTANT)
    Q_PROPERTY(bool externalWindowOpened READ externalWindowOpened WRITE setExternalWindowOpened NOTIFY
                   externalWindowOpenedChanged)
public:
    // Wait between the request for the biometric standby and its activation.
    static constexpr int kStandbyDelayMillis = 200;

    LoginAuthManager(const AuthServices& services, QObject* parent = nullptr);
    ~LoginAuthManager() override;

    // Null after unlock, which clears current_, until an authenticator is arranged again.
    BaseLoginAuth* authenticator() const { return current_; }
    BaseLoginAuth* standbyAuthenticator() const { return standby_; }
    QString standbyPath() const;
    QVariantMap biometericInfo() const;
    bool externalWindowOpened() const { return externalWindowOpened_; }

    MasterPasswordAuth* masterPasswordAuth() const { return master_; }
    PinAuth* pinAuth() const { return pin_; }
    // The biometric authenticator, owned by the caller's object tree; without
    // one biometrics are never offered.
    void setBiometricAuth(BaseLoginAuth* biometric) { biometric_ = biometric; }

    Q_INVOKABLE bool biometricAvailable() const;
    Q_INVOKABLE void activateStandby();
    Q_INVOKABLE bool isFullTimeTouchIdOnMac() const { return false; }

signals:
    void authenticatorChanged();
    void standbyChanged();
    // True from lock and hardlock, false from unlock; a switch through cancel, fallback or standby
    // does not emit it.
    void locked(bool locked);
    void externalWindowOpenedChanged(bool externalWindowOpened);
    void showCapsLockWarning();

public slots:
    void lock();
    void hardlock();
    void unlock();
    void handleCancel();
    void handleFallback();
    void setExternalWindowOpened(bool externalWindowOpened);
    void activateStandByIfItisBioAuth();
    bool isStandByBioAuth() const;
    // Repeats the whole lock, so the quick authenticator is chosen anew, its own lock runs again
    // and locked(true) is emitted.
    void recheckbioauth() { lock(); }

private:
    void disconnectAll();
    void connectCurrent();
    void arrange(BaseLoginAuth* current, BaseLoginAuth* standby);
    void announceAndActivate();
    void masterOnly();
    bool biometricsAllowed() const;

    AuthServices services_;
    // Made in the constructor, like pin_, with this object as parent, so Qt deletes both and
    // neither is null afterwards.
    MasterPasswordAuth* master_ = nullptr;
    PinAuth* pin_ = nullptr;
    BaseLoginAuth* biometric_ = nullptr;
    BaseLoginAuth* current_ = nullptr;
    BaseLoginAuth* standby_ = nullptr;
    BaseLoginAuth* chosenQuickAuth_ = nullptr;
    bool externalWindowOpened_ = false;
};
