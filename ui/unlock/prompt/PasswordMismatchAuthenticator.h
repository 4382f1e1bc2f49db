/*
 * Offers QML two ways out of a password conflict and a query that explains it. authenticate()
 * answers through authenticatedChanged, overwriteWithLocalDatabase() through its return value, and
 * both leave the text of a failure in base. The screen has to end the progress state of base
 * itself once the result is in.
 */
#pragma once

#include <QQuickItem>
#include <QString>

#include <memory>

class BasePasswordAuthenticator;

// Resolves a password that differs between a vault and its synchronised copy:
// the sync engine validates the copy's password and brings both to one, or the
// copy is overwritten with the local vault.
class PasswordMismatchAuthenticator : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(BasePasswordAuthenticator* base READ base NOTIFY baseChanged)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY authenticatedChanged)
    Q_PROPERTY(QString vaultUUID READ vaultUUID WRITE setVaultUUID NOTIFY vaultUUIDChanged)
    Q_PROPERTY(bool cloudPasswordTimeAvailable READ cloudPasswordTimeAvailable WRITE setCloudPasswordTimeAvailable
                   NOTIFY cloudPasswordTimeAvailableChanged)
public:
    explicit PasswordMismatchAuthenticator(QQuickItem* parent = nullptr);
    ~PasswordMismatchAuthenticator() override;

    QString vaultUUID() const { return vaultUUID_; }
    bool cloudPasswordTimeAvailable() const { return cloudPasswordTimeAvailable_; }

    Q_INVOKABLE void authenticate();
    Q_INVOKABLE bool overwriteWithLocalDatabase();
    // Gives an empty string when no sync error is reported, otherwise the cloud metadata as
    // indented JSON.
    Q_INVOKABLE QString cloudRememberPasswordHelpJSON();

signals:
    void baseChanged();
    void authenticatedChanged(bool authenticated);
    void vaultUUIDChanged(QString vaultUUID);
    void cloudPasswordTimeAvailableChanged(bool available);

public slots:
    BasePasswordAuthenticator* base() const { return base_.get(); }
    bool authenticated() const { return authenticated_; }
    void setVaultUUID(const QString& vaultUUID);
    void setCloudPasswordTimeAvailable(bool available);

private:
    QString errorText(int code) const;
    // Acts only for the primary vault, with a key file chosen and the preference for remembering
    // it on.
    void rememberPrimaryKeyfile();

    std::unique_ptr<BasePasswordAuthenticator> base_;
    bool authenticated_ = false;
    // Empty or "primary" stands for the primary vault when the key-file path is remembered.
    QString vaultUUID_;
    // Starts true and is corrected once the conflict details have been read.
    bool cloudPasswordTimeAvailable_ = true;
};
