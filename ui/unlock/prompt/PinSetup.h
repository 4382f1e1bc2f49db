/*
 * Declares a Qt Quick item whose state is two secure inputs, an error text and a continue flag.
 * The inputs are handed in from outside through their setters, while the text and the flag are
 * held by value. QML reads all four as properties and hears of changes through the matching
 * signals. checkContinueEnabled and continueClicked are the calls it makes into the item.
 */
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>

class SecureInput;

// Registers a PIN for quick unlock once it has been typed twice alike; the core
// receives only the PIN's digest.
class PinSetup : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(SecureInput* newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(SecureInput* confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool continueEnabled READ continueEnabled WRITE setContinueEnabled NOTIFY continueEnabledChanged)
public:
    explicit PinSetup(QQuickItem* parent = nullptr);

    SecureInput* newPassword() const;
    SecureInput* confirmPassword() const;
    QString error() const { return error_; }
    bool continueEnabled() const { return continueEnabled_; }

    Q_INVOKABLE void checkContinueEnabled();
    Q_INVOKABLE void continueClicked();

signals:
    void pinsetupDone();
    void errorChanged(QString error);
    void confirmPasswordChanged(SecureInput* confirmPassword);
    void newPasswordChanged(SecureInput* newPassword);
    void continueEnabledChanged(bool continueEnabled);

public slots:
    void setError(const QString& error);
    void setConfirmPassword(SecureInput* confirmPassword);
    void setNewPassword(SecureInput* newPassword);
    void setContinueEnabled(bool continueEnabled);

private:
    bool enablePin(const QString& digest);

    // QPointer turns null by itself once the input is destroyed, and it does not keep the input
    // alive, so each use needs a null check.
    QPointer<SecureInput> confirmPassword_;
    QPointer<SecureInput> newPassword_;
    bool continueEnabled_ = false;
    QString error_;
};
