#pragma once

#include "ScriptedReplyLog.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/CoreEntry.h"
#include "shell/bridge/ItemRow.h"
#include "shell/bridge/NotificationManagerUI.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// One native list request as it reached the scripted core.
struct ListRequest {
    QString action;
    QJsonObject data;
    QString vault;
};

// A core whose command replies are canned by "type/action" and whose native
// lists come from a function of the request; it records every call, and refuses
// what its test did not script as the real core refuses what it cannot act on. A native
// list can be held back until the test releases it, so that replies arrive in
// an order the test chooses.
class ListFakeCore final : public Shell::CoreEntry {
public:
    using Reply = std::function<QJsonObject(const QJsonObject& command)>;
    using ListReply = std::function<Kelvra::NativeListResult(const ListRequest& request)>;

    void reply(const QString& typeAction, const QJsonObject& answer);
    void reply(const QString& typeAction, Reply answer);
    void listReply(ListReply answer);
    QVector<QJsonObject> commands(const QString& typeAction = QString()) const;
    QVector<ListRequest> listRequests() const;
    QStringList activeVaults() const;
    void clear();
    // Native lists whose search text is `text` wait until release(text).
    void holdSearch(const QString& text);
    void release(const QString& text);

    std::string process(const std::string& request) override;
    std::string processWithSecret(const std::string& request, const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> processCloud(const Kelvra::SecureString& request) override;
    Kelvra::NativeListResult processNativeList(const std::string& action, const std::string& data,
                                               const std::string& vaultUuid) override;
    std::string processShare(const std::string& request, const std::string& vaultUuid) override;
    // The secret the secure query `action` answers for `vault`; none unless set.
    void secret(const QString& action, const QString& vault, const QString& value);
    std::unique_ptr<Kelvra::SecureString> processSecure(const std::string& action, const std::string& vault) override;
    std::string encryptSecret(const Kelvra::SecureString& secret) override;
    std::unique_ptr<Kelvra::SecureString> decryptSecret(const std::string& protectedText) override;
    void setActiveVault(const std::string& vaultUuid) override;
    void afterUnlock(bool) override {}
    // Its own reading of its protected texts, for the log of its replies and events.
    ScriptedReplyLog::Unprotect unprotect();

private:
    QJsonObject answer(const char* entry, const QJsonObject& command);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    QMap<QString, Reply> replies_;
    ListReply listReply_;
    QVector<QJsonObject> commands_;
    QVector<ListRequest> listRequests_;
    QStringList activeVaults_;
    QStringList held_;
    QMap<QString, QString> secrets_;
};

// The command bridge over the scripted core and an event relay the test feeds; each
// event is recorded to be held against the real core's.
struct ListBridge {
    ListBridge();
    void inject(const QString& name, const QString& type, const QJsonObject& data = {},
                const QString& vault = "primary");

    std::shared_ptr<ListFakeCore> core;
    CommandProcessorUI bridge;
    NotificationManagerUI events;
};

// A native list row with the keys the list models read.
Kelvra::NativeListRow listRow(const std::string& uuid, const std::string& title, const std::string& vault = "primary");
// An item row as the bridge builds it.
QVariantMap itemRow(const QString& uuid, const QString& title, const QVariantMap& extra = {});
// The same row as the list models hold it.
ItemRow listedRow(const QString& uuid, const QString& title, const QVariantMap& extra = {});
