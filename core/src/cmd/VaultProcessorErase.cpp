/*
 * Erases a single secondary vault or everything stored locally. eraseVault first gathers what it
 * needs from the vault and from the primary vault's record of it, then deletes the vault, and only
 * after a successful deletion drops the hint, the settings entry and unused icons and publishes
 * the events. eraseAll has no such stop: it carries on past files that could not be removed and
 * ends in StateNoPrimary.
 */
#include "cmd/VaultProcessor.h"

#include "audit/PwnedPasswordsChecker.h"
#include "cmd/CommandTexts.h"
#include "codec/ErrorResult.h"
#include "favicon/FaviconController.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

namespace {
constexpr const char* kTag = "VaultProcessor";
} // namespace

nlohmann::json VaultProcessor::eraseVault(const nlohmann::json& data)
{
    // A missing uuid and one that is not a string both become empty text, which is answered with
    // an empty object rather than an error.
    const auto uuidIt = data.find("vault_uuid");
    const std::string uuid = uuidIt != data.end() && uuidIt->is_string() ? uuidIt->get<std::string>() : "";
    const auto saveIt = data.find("save_mp_as_item");
    const bool saveAsItem = saveIt != data.end() && saveIt->is_boolean() && saveIt->get<bool>();
    if (uuid.empty())
        return nlohmann::json::object();
    // Deleting a vault is no business of a locked application.
    const int current = state();
    if (current != StateOpen)
        return makeErrorResult(CommandText::kNotOpened + std::to_string(current), ErrorCode::kFailed);

    auto& manager = VaultManager::instance();
    auto vault = manager.getVault(uuid);
    // The primary vault is never erased here: nothing is prepared for a
    // removal that will be refused, so a running breach check keeps its items.
    if (!vault || vault->isPrimary())
        return {{"success", false}};
    auto primary = manager.getPrimaryVault();

    if (saveAsItem && primary) {
        // The secrets are fetched inside a short block of their own, because saveKeyFileAsItem
        // takes the primary vault's lock itself.
        std::unique_ptr<SecureString> password;
        std::unique_ptr<SecureMemory::ByteArray> keyFile;
        {
            auto lock = primary->lock();
            password = primary->getVaultInfoPassword(uuid);
            keyFile = primary->getVaultInfoKeyfile(uuid);
        }
        if (password)
            saveKeyFileAsItem(*password, keyFile && !keyFile->empty() ? keyFile.get() : nullptr, vault->vaultName(),
                              uuid, "", false);
    }

    // Collected while the items can still be read; after the deletion nothing would tell which
    // icon domains the vault had used.
    std::vector<std::string> domains;
    {
        auto lock = vault->lock();
        if (ItemManager* items = vault->itemManager())
            domains = items->getFavIconURLsforItems(items->getAllItemUUIDs());
    }
    PwnedPasswordsChecker::getInstance().removeVaultFromQueue(uuid);

    // A refused deletion returns here, so the vault that remains keeps its hint, its settings
    // entry and its icons.
    if (!manager.deleteVault(uuid))
        return {{"success", false}};
    hints_.erase(uuid);
    SecureSettings::instance().remove_from_identical(uuid);
    FaviconController::instance().removeFavForUnusedDomains(domains);
    auto& events = NotificationManager::instance();
    events.notify("reload", "master", "", Vault::kPrimaryUuid);
    events.notify("vault_erased", "vault", uuid, uuid);
    return {{"success", true}};
}

nlohmann::json VaultProcessor::eraseAll()
{
    auto& checker = PwnedPasswordsChecker::getInstance();
    // The breach check is stopped and its list emptied before the vaults it draws on are removed.
    checker.stopCheck("all");
    checker.setItemsToCheck({});
    callHook(serviceHooks().favIconEnabledChanged, "favIconEnabledChanged", false);
    if (!VaultManager::instance().removeAllVaults()) {
        KLOG(LogError, kTag) << "some vault files could not be removed";
    }
    Config::getInstance().removeLocalData();
    hints_.clear();
    // Set before the reload events, so a listener that asks for the lock state already gets
    // StateNoPrimary.
    setState(StateNoPrimary);
    auto& events = NotificationManager::instance();
    events.notify("reload", "master", "all", Vault::kPrimaryUuid);
    events.notify("reload", "vault", "all", Vault::kPrimaryUuid);
    return {{"success", true}};
}

} // namespace Kelvra
