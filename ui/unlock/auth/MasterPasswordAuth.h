#pragma once

#include "unlock/auth/AuthServices.h"
#include "unlock/auth/BaseLoginAuth.h"

#include <QJsonObject>

// Unlocks by opening the primary vault, and with it every secondary vault, from
// the master password and, where the vault has one, its key file.
class MasterPasswordAuth : public BaseLoginAuth {
    Q_OBJECT
    Q_PROPERTY(QString keyfilePath READ keyfilePath WRITE setKeyfilePath NOTIFY keyfilePathChanged)
    Q_PROPERTY(QString keyfilePrompt READ keyfilePrompt WRITE setKeyfilePrompt NOTIFY keyfilePromptChanged)
public:
    MasterPasswordAuth(const AuthServices& services, QObject* parent = nullptr);

    Q_INVOKABLE void lock() override;
    Q_INVOKABLE void unlock() override;
    Q_INVOKABLE void checkActionEnabled() override;

    // The request id of the attempt waiting for its reply; empty when none is.
    QString pendingRequest() const { return pendingRequest_; }

signals:
    void keyfilePathChanged(QString keyfilePath);
    void keyfilePromptChanged(QString keyfilePrompt);

public slots:
    // The reply of the attempt under way; anything else is ignored.
    void handleUnlockResult(const QJsonObject& resultObject);
    QString keyfilePath() const { return keyfilePath_; }
    void setKeyfilePath(const QString& keyfilePath);
    QString keyfilePrompt() const { return keyfilePrompt_; }
    void setKeyfilePrompt(const QString& keyfilePrompt);

private:
    void fail(const QString& message);

    AuthServices services_;
    QString keyfilePath_;
    QString keyfilePrompt_;
    QString pendingRequest_;
};
