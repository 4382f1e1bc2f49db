#pragma once

#include "unlock/auth/AuthServices.h"
#include "unlock/auth/BaseLoginAuth.h"
#include "unlock/auth/BioAuthResult.h"

#include <QByteArray>
#include <QJsonObject>
#include <QPointer>

#include <memory>

class Hostbridge;
class TouchIdHandler;

// Unlocks with the platform's biometric prompt. Without a stored protected key
// the prompt only confirms the user's presence and the core lifts a lock that
// left the vaults open; with one, the prompt releases the hello key, which opens
// the stored derived key, and the vaults are opened with it.
//
// A result acts only for the prompt this authenticator started last while it
// was the current one: a late answer of an earlier prompt, after the user moved
// on or started another, changes nothing.
class BiometericAuth : public BaseLoginAuth {
    Q_OBJECT
public:
    BiometericAuth(const AuthServices& services, Hostbridge* hostbridge, QObject* parent = nullptr);
    ~BiometericAuth() override;

    TouchIdHandler* handler() const { return handler_.get(); }
    bool promptPending() const { return currentPrompt_ != 0; }

    Q_INVOKABLE void lock() override;
    Q_INVOKABLE void unlock() override {}
    Q_INVOKABLE void activate() override;
    void deactivate() override;

public slots:
    void handleTouchIdauthenticateResult(BioAuthResult result, QByteArray data, quint64 prompt);
    void closeAfterLateOpen(const QJsonObject& reply);
    void handleUnlockResult(const QJsonObject& resultObject);

private:
    bool keyStored() const;
    QJsonObject masterCommand(const char* action) const;
    void connectSetUpReplies(Hostbridge* hostbridge);
    void finishWithError();
    void openWithStoredKey(const QByteArray& data);

    AuthServices services_;
    std::unique_ptr<TouchIdHandler> handler_;
    // The id of the platform prompt this authenticator waits for; 0 for none.
    quint64 currentPrompt_ = 0;
    QString pendingRequest_;
};
