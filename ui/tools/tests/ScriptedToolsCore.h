#pragma once

#include "ScriptedReplyLog.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/CoreEntry.h"
#include "shell/bridge/NotificationManagerUI.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>

// A core whose main and share entries answer by "type/action" from replies the
// test writes (a command it did not script is refused, as the real core refuses one it
// cannot act on); every command is recorded with the vault the share entry got.
// Protected texts are "enc:" and the plain text, so tests can read them.
class ScriptedToolsCore final : public Shell::CoreEntry {
public:
    struct Command {
        QJsonObject request;
        QString shareVault;
        QString key() const { return request.value("type").toString() + "/" + request.value("action").toString(); }
        QJsonObject data() const { return request.value("data").toObject(); }
    };
    using Reply = std::function<QJsonObject(const Command&)>;

    void reply(const QString& typeAction, const QJsonObject& answer);
    void reply(const QString& typeAction, Reply answer);
    // The secret a secure query answers for a vault; none when not set.
    void secret(const QString& action, const QString& vault, const std::string& value);
    QVector<Command> commands(const QString& typeAction = QString()) const;
    void clear();

    std::string process(const std::string& request) override;
    std::string processWithSecret(const std::string& request, const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> processCloud(const Kelvra::SecureString& request) override;
    // The tools ask for no item lists: a list is refused.
    Kelvra::NativeListResult processNativeList(const std::string& action, const std::string& data,
                                               const std::string& vaultUuid) override;
    std::string processShare(const std::string& request, const std::string& vaultUuid) override;
    // Secure queries are recorded as type "secure" with the query as action.
    std::unique_ptr<Kelvra::SecureString> processSecure(const std::string& action, const std::string& vault) override;
    std::string encryptSecret(const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> decryptSecret(const std::string& protectedText) override;
    void setActiveVault(const std::string&) override {}
    void afterUnlock(bool) override {}
    // Its own reading of its protected texts, for the log of its replies and events.
    ScriptedReplyLog::Unprotect unprotect();

private:
    std::string answer(const char* entry, const std::string& request, const QString& shareVault);

    mutable std::mutex mutex_;
    QMap<QString, Reply> replies_;
    QMap<QString, std::string> secrets_;
    QVector<Command> commands_;
};

// The bridge over the scripted core, with an event relay the test injects into; each
// event is recorded to be held against the real core's.
struct ScriptedTools {
    ScriptedTools();
    ~ScriptedTools();
    void inject(const QString& name, const QString& type, const QJsonObject& data = {},
                const QString& vault = "primary");

    std::shared_ptr<ScriptedToolsCore> core;
    CommandProcessorUI bridge;
    NotificationManagerUI events;
};
