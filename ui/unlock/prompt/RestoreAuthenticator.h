/*
 * Offers QML one restore step: set restoreDirPath and, if wanted, creatingVaultName, let the user
 * fill in base, then call authenticate or authenticateVersion5Data. The outcome arrives through
 * authenticatedChanged, with the core's reply in authResult after a success. base supplies the
 * typed password and keyfile path and takes the progress and error to show.
 */
#pragma once

#include <QJsonObject>
#include <QQuickItem>
#include <QString>

#include <memory>

class BasePasswordAuthenticator;

// Validates the password of vault data downloaded for a restore and has the
// core create the restored vault; data of the previous generation is
// validated and converted on a master-command worker.
class RestoreAuthenticator : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(BasePasswordAuthenticator* base READ base NOTIFY baseChanged)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY authenticatedChanged)
    Q_PROPERTY(QString restoreDirPath READ restoreDirPath WRITE setRestoreDirPath)
    Q_PROPERTY(QJsonObject authResult READ authResult WRITE setAuthResult NOTIFY authResultChanged)
    Q_PROPERTY(
        QString creatingVaultName READ creatingVaultName WRITE setCreatingVaultName NOTIFY creatingVaultNameChanged)
public:
    explicit RestoreAuthenticator(QQuickItem* parent = nullptr);
    // Defined in the .cpp, where BasePasswordAuthenticator is complete; unique_ptr cannot delete a
    // type that is only declared.
    ~RestoreAuthenticator() override;

    QString restoreDirPath() const { return restoreDirPath_; }
    QJsonObject authResult() const { return authResult_; }
    QString creatingVaultName() const { return creatingVaultName_; }

    Q_INVOKABLE void authenticate(bool saveMP);
    Q_INVOKABLE void authenticateVersion5Data(bool saveMP);

signals:
    void baseChanged();
    void authenticatedChanged(bool authenticated);
    void authResultChanged(QJsonObject authResult);
    void creatingVaultNameChanged(QString creatingVaultName);

public slots:
    // The item keeps ownership, so the pointer is good only as long as the item lives.
    BasePasswordAuthenticator* base() const { return base_.get(); }
    bool authenticated() const { return authenticated_; }
    void handleMasterCommandResult(const QJsonObject& resultObject);
    void setRestoreDirPath(const QString& restoreDirPath) { restoreDirPath_ = restoreDirPath; }
    void setAuthResult(const QJsonObject& authResult);
    void setCreatingVaultName(const QString& creatingVaultName);

private:
    bool startValidation();
    void finish(bool success, const QJsonObject& reply, const QString& failureText);

    std::unique_ptr<BasePasswordAuthenticator> base_;
    bool authenticated_ = false;
    QString restoreDirPath_;
    QJsonObject authResult_;
    QString creatingVaultName_;
    // Id of the version 5 request still awaited, empty when there is none; handling the reply
    // clears it.
    QString pendingRequest_;
};
