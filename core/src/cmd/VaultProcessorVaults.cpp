/*
 * Answers the commands aimed at one vault: changing its icon or name, reading its identity sync
 * uuid, and exporting its data or its key file. processVaultRelatedCommand first filters by action
 * name, then requires an open vault, and for the two exports also an open application state. Edits
 * run under the vault's lock and are followed by a reload event once it is released. The primary
 * vault takes part even when another vault is addressed, because it holds the credentials item
 * that a rename updates and the key file that an export writes.
 */
#include "cmd/VaultProcessor.h"

#include "cmd/CommandTexts.h"
#include "cmd/KeyFile.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "legacy/Vault2Keychain.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/Item.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <algorithm>
#include <iterator>

namespace Kelvra {

namespace {

constexpr const char* kTag = "VaultProcessor";
constexpr const char* kCredentialsTitlePrefix = "Kelvra Vault-";

// The result points into `data` and is not a copy, so it must not outlive it. Null stands for a
// missing key as well as a value that is not a string.
const std::string* textAt(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

void reloadVaults() { NotificationManager::instance().notify("reload", "vault", "", Vault::kPrimaryUuid); }

// The primary vault's credentials item of `vaultUuid` follows the vault's new name.
void renameCredentialsItem(const std::string& vaultUuid, const std::string& name)
{
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary)
        return;
    // The caller has released its own vault lock by now, also when the renamed vault is the
    // primary itself. The open check below is made under this lock.
    auto lock = primary->lock();
    ItemManager* items = primary->itemManager();
    if (!primary->isOpen() || !items)
        return;
    // The credentials item is stored under the uuid of the vault it describes, so the vault uuid
    // serves as item uuid here. A vault without such an item is left at that: the rename has
    // already been done.
    auto item = items->getItem(vaultUuid);
    if (!item)
        return;
    // The title is rebuilt from the prefix and not edited: renaming to "Work" gives "Kelvra
    // Vault-Work", whatever the title was before.
    item->title = kCredentialsTitlePrefix + name;
    item->metaUpdatedAt = currentTimeSeconds();
    if (!primary->updateItem(std::move(item)))
        return;
    // `item` was moved into updateItem, so the record for the event is read back from the item
    // manager.
    if (auto meta = items->getItemByUuid(vaultUuid)) {
        NotificationManager::instance().notify("itemchanged", "item", compactJson(Parser::itemMetaToJSON(*meta, false)),
                                               primary->getUUID());
        scheduleSyncForVault(primary->getUUID());
    }
}

nlohmann::json exportKeyFile(const Vault& vault, const nlohmann::json& data)
{
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary)
        return {{"success", false}};
    const std::string path = data.value("path", std::string());
    std::unique_ptr<SecureMemory::ByteArray> keyFile;
    {
        // The lock covers only the read; `keyFile` owns its bytes, and the file is written after
        // the lock is gone.
        auto lock = primary->lock();
        keyFile = primary->getVaultInfoKeyfile(vault.getUUID());
    }
    if (!keyFile || keyFile->empty() || path.empty())
        return {{"success", false}};
    return {{"success", writeKeyFile(keyFile.get(), path)}};
}

} // namespace

nlohmann::json VaultProcessor::processVaultRelatedCommand(const std::string& action, const nlohmann::json& data,
                                                          const std::shared_ptr<Vault>& vault)
{
    // A new command needs an entry here as well as a branch below, or it is never reached. An
    // unlisted action returns an empty object, which differs from a refusal by having no
    // "success". A listed action without a branch would fall through to the key file export at the
    // end.
    static const char* const kKnown[] = {"change_vault_icon", "change_vault_name", "export_as_zezezado5",
                                         "get_vault_identity_sync_uuid", "export_keyfile_for_vault"};
    if (std::find(std::begin(kKnown), std::end(kKnown), action) == std::end(kKnown))
        return nlohmann::json::object();
    // "all" picks the primary vault, which may be missing or closed.
    if (!vault || !vault->isOpen())
        return makeErrorResult(CommandText::kVaultNotOpened, ErrorCode::kFailed);

    if (action == "change_vault_icon") {
        const std::string* icon = textAt(data, "vault_icon");
        if (!icon)
            return makeErrorResult("vault_icon not found in data.", ErrorCode::kFailed);
        {
            auto lock = vault->lock();
            vault->setVaultIcon(*icon);
        }
        reloadVaults();
        return {{"success", true}};
    }
    if (action == "change_vault_name") {
        const std::string* name = textAt(data, "vault_name");
        if (!name)
            return makeErrorResult("VAULT_NAME not found in data.", ErrorCode::kFailed);
        {
            // Released before renameCredentialsItem runs, which takes the primary vault's lock.
            auto lock = vault->lock();
            vault->setVaultName(*name);
        }
        renameCredentialsItem(vault->getUUID(), *name);
        reloadVaults();
        return {{"success", true}};
    }
    if (action == "get_vault_identity_sync_uuid") {
        std::string syncUuid;
        {
            auto lock = vault->lock();
            syncUuid = vault->getSyncUuid();
        }
        // An empty uuid is reported as an error, so a successful reply carries a non-empty one.
        if (syncUuid.empty())
            return makeErrorResult("Error fetching Identity Sync UUID for given vault: " + vault->getUUID(),
                                   ErrorCode::kFailed);
        return {{"identity_sync_uuid", syncUuid}, {"success", true}};
    }

    // Both exports hand out what only the master password should unlock.
    const int current = state();
    if (current != StateOpen)
        return makeErrorResult(CommandText::kNotOpened + std::to_string(current), ErrorCode::kFailed);
    if (action == "export_as_zezezado5") {
        const std::string* path = textAt(data, "path");
        if (!path)
            return makeErrorResult("path not found in data.", ErrorCode::kFailed);
        return {{"success", Vault2Keychain::exportAsZezezado5(vault, *path)}};
    }
    // Only "export_keyfile_for_vault" is left at this point; it has no test of its own.
    KLOG(LogDebug, kTag) << "key file export for" << vault->getUUID();
    return exportKeyFile(*vault, data);
}

} // namespace Kelvra
