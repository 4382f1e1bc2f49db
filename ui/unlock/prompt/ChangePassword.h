/*
 * Carries the state and steps of a password-change screen. QML binds the inputs and the vault,
 * offers a key file through pickedKeyfile() or generateKeyfile(), checks the entries with
 * doPasswordsMatch() and starts the change with done(). The result comes by signal:
 * createProcessStarted marks the start and createProcessFinished the end, with error holding the
 * text after a failure. pageNumber steers this, since done() works only on page 0.
 */
#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

class SecureInput;

// Gives a vault a new password and key-file choice: the two entries, the new
// password's strength, and the change itself on a master-command worker.
class ChangePassword : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageNumberChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(SecureInput* newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(SecureInput* confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY confirmPasswordChanged)
    Q_PROPERTY(QString vaultUUID READ vaultUUID WRITE setVaultUUID NOTIFY vaultUUIDChanged)
    Q_PROPERTY(bool hasKeyfile READ hasKeyfile WRITE setHasKeyfile NOTIFY hasKeyfileChanged)
    Q_PROPERTY(QString keyfilePath READ keyfilePath WRITE setKeyfilePath NOTIFY keyfilePathChanged)
    Q_PROPERTY(QString oldKeyfilePath READ oldKeyfilePath WRITE setOldKeyfilePath NOTIFY oldKeyfilePathChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool continueEnabled READ continueEnabled WRITE setContinueEnabled NOTIFY continueEnabledChanged)
    Q_PROPERTY(int passwordStrength READ passwordStrength WRITE setPasswordStrength NOTIFY passwordStrengthChanged)
public:
    explicit ChangePassword(QQuickItem* parent = nullptr);

    // Sends a generator command and adopts the path only on a successful reply; without a bridge
    // nothing changes.
    Q_INVOKABLE void generateKeyfile(const QString& path);
    Q_INVOKABLE void pickedKeyfile(const QString& path);
    Q_INVOKABLE void checkContinueEnabled();
    // Sets or clears error as a side effect, and gives false when either input is missing.
    Q_INVOKABLE bool doPasswordsMatch();
    Q_INVOKABLE void done();

signals:
    void pageNumberChanged(int pageNumber);
    void titleChanged(QString title);
    void newPasswordChanged(SecureInput* newPassword);
    void confirmPasswordChanged(SecureInput* confirmPassword);
    void errorChanged(QString error);
    void continueEnabledChanged(bool continueEnabled);
    void vaultUUIDChanged(QString vaultUUID);
    void createProcessStarted();
    // Emitted after the error text and the remembered key-file path have been dealt with, so a
    // listener can read them at once.
    void createProcessFinished(bool success);
    void hasKeyfileChanged(bool hasKeyfile);
    void keyfilePathChanged(QString keyfilePath);
    void oldKeyfilePathChanged(QString oldKeyfilePath);
    void passwordStrengthChanged(int passwordStrength);

public slots:
    // Normally reached from the command's callback once the request id matches; a direct call
    // skips that test.
    void handleMasterResult(const QJsonObject& resultObject);

    int pageNumber() const { return pageNumber_; }
    QString title() const { return title_; }
    SecureInput* newPassword() const;
    SecureInput* confirmPassword() const;
    bool hasKeyfile() const { return hasKeyfile_; }
    QString keyfilePath() const { return keyfilePath_; }
    QString oldKeyfilePath() const { return oldKeyfilePath_; }
    QString error() const { return error_; }
    bool continueEnabled() const { return continueEnabled_; }
    QString vaultUUID() const { return vaultUUID_; }
    int passwordStrength() const { return passwordStrength_; }

    void setPageNumber(int pageNumber);
    void setTitle(const QString& title);
    void setNewPassword(SecureInput* newPassword);
    void setConfirmPassword(SecureInput* confirmPassword);
    void setHasKeyfile(bool hasKeyfile);
    void setKeyfilePath(const QString& keyfilePath);
    void setOldKeyfilePath(const QString& oldKeyfilePath);
    void setError(const QString& error);
    void setContinueEnabled(bool continueEnabled);
    void setVaultUUID(const QString& vaultUUID);
    void setPasswordStrength(int passwordStrength);

private:
    void handleNewPasswordTyped();
    void handleConfirmationTyped();
    void updateStrength();
    void useKeyfile(const QString& action, const QString& path);
    void rememberPrimaryKeyfile(const QJsonObject& primaryVault);

    // Page 0 is where the passwords are entered; done() sets 1 for the time during and after the
    // change.
    int pageNumber_ = 0;
    QString title_;
    // Not owned: the pointer turns null when its input is destroyed, and a null input counts as
    // length 0.
    QPointer<SecureInput> newPassword_;
    QPointer<SecureInput> confirmPassword_;
    bool hasKeyfile_ = false;
    QString keyfilePath_;
    QString oldKeyfilePath_;
    QString error_;
    bool continueEnabled_ = false;
    QString vaultUUID_;
    // The value -1 means no score: nothing typed, a key file in use, or no bridge to ask.
    int passwordStrength_ = -1;
    // Id of the change whose reply is awaited, empty when there is none; the callback drops
    // replies with another id.
    QString pendingRequest_;
};
