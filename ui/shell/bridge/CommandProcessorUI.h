#pragma once

#include "shell/bridge/ItemRow.h"
#include "shell/enums/KelvraEnum.h"
#include "utils/SecureString.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

namespace Shell {
class CoreEntry;
}
struct ItemsList;

// The user interface's only door into the core. Synchronous calls run on the
// caller's thread; the starters run one command on a worker thread or the global
// pool and hand its result to the handler the caller gave, on the receiver's
// thread. Each result reaches only the caller that started the command: two
// master commands in flight never see each other's result.
class CommandProcessorUI : public QObject {
    Q_OBJECT
public:
    using Secret = std::unique_ptr<Kelvra::SecureString>;
    using ReplyHandler = std::function<void(const QJsonObject& result)>;
    using SuccessHandler = std::function<void(bool success)>;

    explicit CommandProcessorUI(QObject* parent = nullptr);
    CommandProcessorUI(std::shared_ptr<Shell::CoreEntry> core, QObject* parent = nullptr);
    ~CommandProcessorUI() override;

    QJsonObject sendCommand(const QJsonObject& command) const;
    QJsonObject sendCommandWithSecret(const QJsonObject& command, const Secret& secret) const;
    QJsonObject sendCloudCommand(const QJsonObject& command) const;
    void setActiveVault(const QString& vaultUuid) const;

    QString encryptToProtectedText(const Kelvra::SecureString& secret) const;
    QString encryptToProtectedText(const QString& plainText) const;
    Secret decryptToSecureString(const QString& protectedText) const;
    QString decryptToQString(const QString& protectedText) const;

    // Null when the vault keeps no such secret or the core refuses the query.
    Secret getDerivedKeyForVault(const QString& vaultUuid) const;
    Secret getMasterPasswordForVault(const QString& vaultUuid) const;
    Secret getKeyFileForVault(const QString& vaultUuid) const;

    // Each starter returns the request id of the command it started. The handler
    // runs on `receiver`'s thread and is dropped when `receiver` is destroyed first.
    QString runInBackground(const QJsonObject& command, QObject* receiver, ReplyHandler handler);
    // Takes the secret over: `secret` is empty afterwards.
    QString runMasterCommand(const QJsonObject& command, Secret& secret, QObject* receiver, ReplyHandler handler);
    QString runBackgroundTask(const QJsonObject& command, QObject* receiver, SuccessHandler handler);
    QString runSyncTask(const QJsonObject& command, QObject* receiver, SuccessHandler handler);
    void runNextCloudCommand(const QJsonObject& command);

    // The core's post-unlock step on the global pool; the first one of the process
    // passes true and then emits firstUnlockDone.
    void afterUnlock();
    // The next unlock counts as the first of the process again (another data folder).
    void resetFirstUnlock() { firstUnlockPending_ = true; }

    std::shared_ptr<Shell::CoreEntry> core() const { return core_; }

    // Item lists on the caller's thread, in the core's order.
    ItemsList buildItemsList(const QString& action, const QJsonObject& data, const QString& vaultUuid) const;
    ItemRows fetchItemsListNow(const QString& action, const QJsonObject& data, const QString& vaultUuid) const;

    // One-command functions of the screens (CommandBuilders.cpp). Secrets of the
    // share functions ("key") and field values travel as protected text.
    QString fetchFirstFieldValue(const QString& itemUuid, const QString& vaultUuid, const QString& fieldType) const;
    // The same value as the core hands it out, still protected.
    QString fetchFirstFieldProtectedValue(const QString& itemUuid, const QString& vaultUuid,
                                          const QString& fieldType) const;
    QVariantList fetchItemAttachments(const QString& itemUuid, const QString& vaultUuid) const;
    QString generateTotp(const QString& key) const;
    QString exportVault(const QString& vaultUuid, bool onlyItems, bool includeTrashed, bool includeArchived) const;
    QString exportSelectedItems(const QVariantList& selectedItems, bool onlyItems) const;
    QJsonObject importIntoVault(const QByteArray& document, const QString& vaultUuid, const QString& folderName) const;
    bool exportKeyFileForVault(const QString& vaultUuid, const QString& path) const;
    // On the event loop's next pass, never inside the caller's call: erases the
    // sync data, announces "vault_erasing_all" (localNotification), which every
    // screen has heard before the core erases the vaults, then hands the core's
    // "success" to `done`.
    void eraseAllVaults(std::function<void(bool ok)> done);
    bool eraseAllSyncData() const;
    // With `clearCloudCopy` the command runs on the pool and its result comes as
    // emitDisconnectSyncResult with the vault's uuid; the call itself answers false.
    bool disableSync(const QString& vaultUuid, bool clearCloudCopy);
    void syncVault(const QString& vaultUuid, int seconds) const;
    // Asks the core to sync every vault with a remote now; the number it
    // started comes as syncedVaultCountRecieved.
    void syncNowAll();
    QJsonObject generateShare(const QJsonObject& options, const QString& key) const;
    QJsonObject shareFile(const QString& file, const QString& key) const;
    QJsonObject shareLink(const QString& link, const QString& key) const;
    bool importSharedFile(const QString& filePath, const QJsonArray& options, const QString& vaultUuid,
                          const QString& key) const;
    bool importSharedLink(const QString& link, const QJsonArray& options, const QString& vaultUuid,
                          const QString& key) const;

signals:
    void emitDisconnectSyncResult(bool isDisconnected, const QString& vaultUuid);
    // A notification of the user interface itself, not of the core; the
    // notification manager of the screens relays it as its own.
    void localNotification(const QString& name, const QString& type, const QJsonObject& data, const QString& vaultUuid);
    void syncedVaultCountRecieved(int count);
    void gotListResult(const ItemRows& itemsList, const QVariantMap& itemCounts, const QString& requestUUID,
                       const KelvraEnum::RefreshReason reason);
    void gotListResultForHelper(const ItemRows& itemsList, const QVariantMap& itemCounts, const QString& requestUUID,
                                const KelvraEnum::RefreshReason reason);
    void firstUnlockDone();

private:
    Secret secureQuery(const char* action, const QString& vaultUuid) const;

    std::shared_ptr<Shell::CoreEntry> core_;
    std::atomic<bool> firstUnlockPending_{true};
    // The jobs of afterUnlock, which use this object to the end.
    QThreadPool afterUnlockJobs_;
};

// Runs a callback on the global pool; nothing is reported back.
void runTask(std::function<void()> callback);
