#pragma once

#include "ScriptedReplyLog.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/CoreEntry.h"
#include "shell/bridge/NotificationManagerUI.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// A core whose replies (main, secret, cloud and share entries alike) are canned by "type/action",
// and that refuses what its test did not script as the real core refuses what it cannot act
// on; it records every command with the secret that came beside it.
class ScriptedSetupCore final : public Shell::CoreEntry {
public:
    struct Command {
        QJsonObject request;
        QString secret;
        QString key() const { return request.value("type").toString() + "/" + request.value("action").toString(); }
    };
    using Reply = std::function<QJsonObject(const Command&)>;

    void reply(const QString& typeAction, const QJsonObject& answer);
    void reply(const QString& typeAction, Reply answer);
    QVector<Command> commands(const QString& typeAction = QString()) const;
    void clear();
    // The replies to "type/action" echo the request, for a test of the bridge's own
    // delivery; they stand for no reply of the core and are not held against it.
    void echoes(const QString& typeAction);

    std::string process(const std::string& request) override;
    std::string processWithSecret(const std::string& request, const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> processCloud(const Kelvra::SecureString& request) override;
    // Set-up asks for no item lists and no secrets: a list is refused and no secret given.
    Kelvra::NativeListResult processNativeList(const std::string& action, const std::string& data,
                                               const std::string& vaultUuid) override;
    std::string processShare(const std::string& request, const std::string& vaultUuid) override;
    std::unique_ptr<Kelvra::SecureString> processSecure(const std::string& action,
                                                        const std::string& vaultUuid) override;
    // Its own protection, "enc:" and the hex of the text; like the real core, it reads a
    // text it did not protect as empty.
    std::string encryptSecret(const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> decryptSecret(const std::string& protectedText) override;
    // Its own reading of its protected texts, for the log of its replies and events.
    ScriptedReplyLog::Unprotect unprotect();
    void setActiveVault(const std::string&) override {}
    void afterUnlock(bool) override {}

private:
    std::string answer(const char* entry, const std::string& request, const QString& secret);
    bool isEcho(const QString& typeAction) const;

    mutable std::mutex mutex_;
    QMap<QString, Reply> replies_;
    QVector<Command> commands_;
    QSet<QString> echoes_;
};

// The set-up services over a scripted core; events are injected by the test, and
// recorded to be held against the real core's.
struct ScriptedSetup {
    ScriptedSetup();
    ~ScriptedSetup();
    void inject(const QString& name, const QString& type, const QJsonObject& data, const QString& vault = "primary");
    void injectSecure(const QString& name, const QString& type, const QJsonObject& data,
                      const QString& vault = "primary");

    std::shared_ptr<ScriptedSetupCore> core;
    CommandProcessorUI bridge;
    NotificationManagerUI events;
    QVector<QString> openedUrls;
    // Whether the desktop opens the sign-in pages; without a web browser it does not.
    bool opens = true;
};
