/*
 * Keeps the vaults as QVariantMap rows built from the bridge's reply, together with the id of the
 * active vault, and serves both to the UI. The direct and the background load both end in
 * showVaults, which rebuilds the rows inside one model reset, updates the count, settles the
 * active vault and emits modelRefreshDone. Notifications, lock changes and refresh() start these
 * loads, while lookups by id or index read the rows already held. The ids "all" and "primary" are
 * selection markers that a row need not carry as its uuid. Without a bridge no load takes place
 * and the rows stay empty.
 */
#include "lists/vaults/VaultModel.h"

#include "lists/vaults/Vaultproxymodel.h"

#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/bridge/TimingMarks.h"
#include "shell/prefs/Preferences.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace {

// rowRecord is not a member, so the context is named here to find the same translations as the
// class's own tr().
QString tr(const char* text) { return QCoreApplication::translate("VaultModel", text); }

const char* const kBuiltInPrefix = "vault/";
const char* const kUnknownIcon = "image://customicon/vault/v2.png";
const char* const kUnknownSmallIcon = "image://customicon/vault/small/v2.png";

std::pair<QString, QString> iconUrls(const QString& icon)
{
    if (icon.startsWith(kBuiltInPrefix)) {
        const QString name = icon.mid(static_cast<int>(qstrlen(kBuiltInPrefix)));
        return {"image://customicon/" + icon + ".png", "image://customicon/vault/small/" + name + ".png"};
    }
    const QString custom = "image://customicon/customuuid_" + icon + "_primary";
    return {custom, custom};
}

// Flattens one reply object into the map that data(), get() and the lookups read. The times pass
// through QVariant to reach 64 bits, since QJsonValue::toInt gives 0 for a number outside the int
// range. It also gives 0 for a JSON true, where the variant used for have_keyfile gives 1.
QVariantMap rowRecord(const QJsonObject& vault, bool primary)
{
    const auto [large, small] = iconUrls(vault.value("vault_icon").toString());
    return {{"vault_name", primary ? tr("Primary") : vault.value("vault_name").toString()},
            {"vaultImage", large},
            {"vaultImageSmall", small},
            {"vault_uuid", vault.value("vault_uuid").toString()},
            {"vaultShortcut", "1"},
            {"vault_items_count", vault.value("vault_items_count").toInt()},
            {"vault_att_count", vault.value("vault_att_count").toInt()},
            {"last_modified_device", vault.value("last_modified_device").toString()},
            {"last_modified_time", vault.value("last_modified_time").toVariant().toLongLong()},
            {"last_password_changed_time", vault.value("last_password_changed_time").toVariant().toLongLong()},
            {"last_password_changing_device", vault.value("last_password_changing_device").toString()},
            {"have_keyfile", vault.value("have_keyfile").toVariant().toInt()}};
}

QJsonObject syncCommand(const char* action, const QString& vaultUuid)
{
    return {{"type", "sync"}, {"action", action}, {"data", QJsonObject{{"vault_uuid", vaultUuid}}}};
}

const QJsonObject kAllVaultsCommand{{"type", "master"}, {"action", "get_all_vaults"}, {"data", QJsonObject()}};

// Events after which the vault list is read again.
const std::set<std::pair<QString, QString>> kReloadEvents = {
    {"reload", "vault"},        {"reload", "master"},      {"vault_restored", "master"},
    {"vault_created", "vault"}, {"vault_erased", "vault"}, {"app_locked", "master"},
};

// Item events that change the counts the rows carry.
const std::set<QString> kCountEvents = {"item_added", "trashed", "item_deleted", "restore_trash"};

} // namespace

// The proxy is a child of this model, so Qt deletes it along with the model. Its constructor only
// stores the pointer and connects the reset signals, so it needs no rows yet.
VaultModel::VaultModel(const ListServices& services, QObject* parent)
    : QAbstractItemModel(parent), services_(services), proxy_(new Vaultproxymodel(this))
{
    if (services_.events)
        connect(services_.events, &NotificationManagerUI::notification, this, &VaultModel::handleNotification);
    if (services_.bridge) {
        connect(services_.bridge, &CommandProcessorUI::syncedVaultCountRecieved, this,
                &VaultModel::syncedVaultCountFound);
        // Queued, so the migration and its cloud commands start from the event loop after the
        // emitting code has returned, not in the middle of it.
        connect(services_.bridge, &CommandProcessorUI::firstUnlockDone, this, &VaultModel::whenFirstUnlockDone,
                Qt::QueuedConnection);
    }
}

VaultModel::~VaultModel() = default;

QModelIndex VaultModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rows_.size() || column != 0)
        return {};
    return createIndex(row, column);
}

QModelIndex VaultModel::parent(const QModelIndex&) const { return {}; }

int VaultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

int VaultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant VaultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size())
        return {};
    const QVariantMap row = rows_.at(index.row()).toMap();
    switch (role) {
    case VaultUuidRole:
        return row.value("vault_uuid").toString();
    case VaultImageRole:
        return row.value("vaultImage").toString();
    case VaultNameRole:
        return row.value("vault_name").toString();
    case SubtitleRole:
        return row.value("subtitle").toString();
    case VaultShortcutRole:
        // Counted from the position, so it follows the sort: row 0 gives "^1". The proxy uses "^0"
        // for its "All Vaults" row. The "vaultShortcut" value stored in the row is not read here.
        return "^" + QString::number(index.row() + 1);
    case VaultImageSmallRole:
        return row.value("vaultImageSmall").toString();
    default:
        return {};
    }
}

QHash<int, QByteArray> VaultModel::roleNames() const
{
    return {{VaultUuidRole, "vault_uuid"},        {VaultImageRole, "vaultImage"},
            {VaultNameRole, "vault_name"},        {SubtitleRole, "subtitle"},
            {VaultShortcutRole, "vaultShortcut"}, {VaultImageSmallRole, "vaultImageSmall"}};
}

void VaultModel::loadVaults()
{
    if (!services_.bridge)
        return;
    // What this load reads is newer than the answer to a background load still under way.
    pendingLoadId_.clear();
    showVaults(services_.bridge->sendCommand(kAllVaultsCommand));
}

// The load started last wins. If load A is followed by load B, pendingLoadId_ names B and A's
// answer is dropped; a direct load clears the id and so drops both. `then` runs for a dropped
// answer too, but not when there is no bridge.
void VaultModel::loadVaultsInBackground(std::function<void()> then)
{
    if (!services_.bridge)
        return;
    // The callback compares its own request id, which is known only once runInBackground has
    // returned. The shared string lets the id be filled in after the callback has captured it.
    auto id = std::make_shared<QString>();
    *id = services_.bridge->runInBackground(kAllVaultsCommand, this,
                                            [this, id, then = std::move(then)](const QJsonObject& result) {
                                                if (*id == pendingLoadId_) {
                                                    pendingLoadId_.clear();
                                                    // The background answer holds the reply under
                                                    // "data", while sendCommand returns the reply
                                                    // itself.
                                                    showVaults(result.value("data").toObject());
                                                }
                                                if (then)
                                                    then();
                                            });
    pendingLoadId_ = *id;
}

void VaultModel::showVaults(const QJsonObject& reply)
{
    // No vault listed (the primary vault is not open): everything stays.
    if (!reply.value("success").toBool())
        return;
    // Rows, count and active vault all change before endResetModel, so views that read again at
    // the end find them in agreement. Direct handlers of vaultCountChanged and
    // activeVaultUUIDChanged run while the reset is still open. The proxy repeats both ends of it.
    beginResetModel();
    rows_.clear();
    const QJsonArray vaults = reply.value("vaults").toArray();
    // The first vault of the reply is taken as the primary one and shown under the translated
    // "Primary", whatever name it carries.
    for (int i = 0; i < vaults.size(); ++i)
        rows_.append(rowRecord(vaults.at(i).toObject(), i == 0));
    // Row 0 stays out of the sort, and the size test keeps begin() + 1 within an empty list. Names
    // compare in upper case and equal ones keep their reply order: "work", "Home", "home" behind
    // the primary vault become "Home", "home", "work".
    if (rows_.size() > 1)
        std::stable_sort(rows_.begin() + 1, rows_.end(), [](const QVariant& a, const QVariant& b) {
            return a.toMap().value("vault_name").toString().toUpper() <
                   b.toMap().value("vault_name").toString().toUpper();
        });
    setVaultCount(rows_.size());
    chooseActiveVault();
    endResetModel();
    emit modelRefreshDone();
}

void VaultModel::chooseActiveVault()
{
    if (rows_.isEmpty()) {
        setActiveVaultUUID("primary");
        return;
    }
    // A selection already made survives reloads, even if its vault is no longer listed. A
    // "vault_restored" event of type "vault" clears the flag, and the next load with rows chooses
    // again.
    if (activeVaultChosen_)
        return;
    if (rows_.size() == 1) {
        // Assigned before the call, so the setter sees no change: it emits nothing and leaves
        // activeVaultChosen_ false, but still hands the id to the bridge.
        activeVaultUUID_ = "primary";
        setActiveVaultUUID("primary");
        return;
    }
    activeVaultUUID_ = services_.preferences ? services_.preferences->lastUsedVault() : QString();
    // A last used vault that is still listed is taken over silently, as above. Otherwise "all" is
    // set; unless the stored value was "all" already, that is a change, so the signal goes out and
    // the choice counts as made.
    setActiveVaultUUID(rowOf(activeVaultUUID_) >= 0 ? activeVaultUUID_ : QStringLiteral("all"));
}

int VaultModel::rowOf(const QString& uuid) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).toMap().value("vault_uuid").toString() == uuid)
            return i;
    return -1;
}

void VaultModel::setActiveVaultUUID(const QString& uuid)
{
    if (uuid.isEmpty())
        return;
    if (uuid != activeVaultUUID_) {
        activeVaultChosen_ = true;
        activeVaultUUID_ = uuid;
        emit activeVaultUUIDChanged(uuid);
    }
    // Runs for an unchanged id too. chooseActiveVault sets the member first and depends on this
    // call to reach the bridge.
    if (services_.bridge)
        services_.bridge->setActiveVault(uuid);
}

void VaultModel::setVaultCount(int vaultCount)
{
    // As in the next two setters, the signal is kept to real changes, so a handler that writes the
    // same value back cannot start a loop.
    if (vaultCount == vaultCount_)
        return;
    vaultCount_ = vaultCount;
    emit vaultCountChanged(vaultCount_);
}

void VaultModel::setEraseingEverything(bool erasingEverything)
{
    if (erasingEverything == erasingEverything_)
        return;
    erasingEverything_ = erasingEverything;
    emit erasingEverythingChanged(erasingEverything_);
}

void VaultModel::setFirstUnlockDone(bool firstUnlockDone)
{
    if (firstUnlockDone == firstUnlockDone_)
        return;
    firstUnlockDone_ = firstUnlockDone;
    emit firstUnlockDoneChanged(firstUnlockDone_);
}

void VaultModel::syncedVaultCountFound(int count) { emit syncedVaultCount(count); }

void VaultModel::refresh() { loadVaults(); }

// The argument is not used: locking and unlocking reload alike. The signal goes out even for an
// unchanged id, which makes bindings on the property evaluate again against the rows now held.
void VaultModel::handleAppLockState(bool)
{
    loadVaults();
    emit activeVaultUUIDChanged(activeVaultUUID_);
}

void VaultModel::handleAppLockStateLater(bool)
{
    // Unlock measurements name this delay on the road to the list.
    printTimingMark("vaults-reload-armed");
    // Right after an unlock the core's after-unlock work holds the vault for a while: the list is
    // asked for off the window's thread, so the window is not frozen meanwhile.
    auto later = [this] {
        printTimingMark("vaults-reload");
        // The signal waits until the answer has been handled, so listeners do not look up the
        // active vault before the new rows are in.
        loadVaultsInBackground([this] { emit activeVaultUUIDChanged(activeVaultUUID_); });
    };
    if (services_.clock)
        services_.clock->singleShot(200, this, later);
    else
        Clock::system().singleShot(200, this, later);
}

QVariant VaultModel::get(int index) const
{
    if (index < 0 || index >= rows_.size())
        return QVariantMap();
    return rows_.at(index);
}

QVariantList VaultModel::getAllExistingVault() const { return rows_; }

// A negative index stands for the primary vault and gives the marker, not the uuid of row 0. An
// index past the end gives an empty string.
QString VaultModel::getVaultUUIDForIndex(int index) const
{
    if (index < 0)
        return QStringLiteral("primary");
    if (index >= rows_.size())
        return {};
    return rows_.at(index).toMap().value("vault_uuid").toString();
}

int VaultModel::getIndexForVaultUUID(const QString& vaultUUID) const { return rowOf(vaultUUID); }

QString VaultModel::getVaultNameForUUID(const QString& uuid) const
{
    if (rows_.isEmpty())
        return tr("Primary");
    // A single vault answers for whatever id is asked, since the active id is then usually the
    // marker "primary", which rowOf need not find.
    if (rows_.size() == 1)
        return rows_.first().toMap().value("vault_name").toString();
    if (uuid == "all")
        return proxy_->get(0).toMap().value("vault_name").toString();
    const int row = rowOf(uuid);
    return row < 0 ? QString() : rows_.at(row).toMap().value("vault_name").toString();
}

QString VaultModel::getVaultIconForUUID(const QString& uuid, bool getSmallIcon) const
{
    const char* key = getSmallIcon ? "vaultImageSmall" : "vaultImage";
    if (uuid == "all")
        return proxy_->get(0).toMap().value(key).toString();
    const int row = rowOf(uuid);
    if (row < 0)
        return getSmallIcon ? kUnknownSmallIcon : kUnknownIcon;
    return rows_.at(row).toMap().value(key).toString();
}

QString VaultModel::activeVaultName() const
{
    if (rows_.isEmpty())
        return tr("Primary");
    if (rows_.size() == 1)
        return rows_.first().toMap().value("vault_name").toString();
    // Uses the proxy's translation context, so the text equals the one in its "All Vaults" row.
    if (activeVaultUUID_ == "all")
        return QCoreApplication::translate("Vaultproxymodel", "All Vaults");
    const int row = rowOf(activeVaultUUID_);
    return row < 0 ? QString() : rows_.at(row).toMap().value("vault_name").toString();
}

QString VaultModel::allVaultUUIDs() const
{
    QString all;
    for (const QVariant& row : rows_)
        all += row.toMap().value("vault_uuid").toString() + ",";
    return all;
}

int VaultModel::itemCountForVault(const QString& uuid) const
{
    const int row = rowOf(uuid);
    return row < 0 ? 0 : rows_.at(row).toMap().value("vault_items_count").toInt();
}

void VaultModel::handleNotification(const QString& name, const QString& type, const QJsonObject& dataObject,
                                    const QString&)
{
    // The type counts as well as the name: "vault_restored" reloads for "master", but for "vault"
    // it only clears the selection flag below.
    if (kReloadEvents.count({name, type})) {
        loadVaults();
    } else if (name == "vault_mp_changed" && type == "vault") {
        if (dataObject.contains("primary_vault") && services_.primaryVault)
            services_.primaryVault->updateFromStatus(dataObject.value("primary_vault").toObject());
    } else if (name == "vault_restored" && type == "vault") {
        activeVaultChosen_ = false;
    }
    if (name == "notification_autobackup_all_vaults" && type == "backup")
        handleSafetyBackupFinished(dataObject);
    // For type "vault" the reload above has already updated the count. With three vaults, erasing
    // one leaves 2 and selects "all"; with two it leaves 1 and selects "primary".
    if (name == "vault_erased")
        setActiveVaultUUID(vaultCount_ > 1 ? QStringLiteral("all") : QStringLiteral("primary"));
    if (name == "opened" && type == "master" && services_.bridge)
        services_.bridge->afterUnlock();
    if (name == "app_locked" && type == "master")
        emit activeVaultUUIDChanged(activeVaultUUID_);
    if (type == "item" && kCountEvents.count(name))
        loadVaults();
}

void VaultModel::whenFirstUnlockDone()
{
    // The migration comes before the flag, so whoever reacts to firstUnlockDoneChanged finds it
    // already attempted. Its own signal is sent only if at least one vault was switched off.
    if (migrateOneDriveVaults() >= 1)
        emit onedriveMigrateComplete();
    setFirstUnlockDone(true);
}

int VaultModel::migrateOneDriveVaults()
{
    if (onedriveMigrationDone_ || !services_.bridge)
        return 0;
    if (rows_.isEmpty())
        loadVaults();
    bool ok = true;
    QStringList migrated;
    for (const QVariant& row : qAsConst(rows_)) {
        const QString uuid = row.toMap().value("vault_uuid").toString();
        const QJsonObject sync = services_.bridge->sendCloudCommand(syncCommand("get_sync", uuid));
        // A reply without "sync_enabled" compares unequal and is skipped. After a refused
        // switch-off the remaining vaults are still queried but left as they are: if the second of
        // three matching vaults is refused, only the first is recorded and the result is 1.
        if (!ok || sync.value("sync_enabled") != QJsonValue(5))
            continue;
        ok = services_.bridge->sendCloudCommand(syncCommand("disable_sync", uuid)).value("success").toBool();
        if (ok)
            migrated.append(uuid);
    }
    if (!migrated.isEmpty() && services_.preferences)
        services_.preferences->setOneDriveMigratedVaults(migrated);
    // Stays false after a refusal, so a later call tries again; once true, further calls return 0
    // at once.
    onedriveMigrationDone_ = ok;
    return migrated.size();
}
