// Turning former-generation databases into vaults: the legacy path of a
// backup restore, the former sync file and the upgrade of an earlier installation.
#include "cmd/VaultProcessor.h"

#include "codec/ErrorResult.h"
#include "legacy/Keychain2Vault.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "settings/SecureSettings.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

namespace {

// Passed to both creation calls, so a converted vault gets the same count whether it becomes the
// primary vault or an additional one.
constexpr int kNewVaultIterations = 100000;
constexpr const char* kLegacyRefused = "Incorrectpasswordorinvalidfile.";
constexpr const char* kNoVault = "Error while creating vault.";

// A missing key and a value of another type, such as null or a number, both give the fallback; an
// empty string that is present is returned as it is.
std::string textOr(const nlohmann::json& data, const char* key, const std::string& fallback)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : fallback;
}

void notify(const char* event, const char* group, const std::string& data, const std::string& vaultUuid)
{
    NotificationManager::instance().notify(event, group, data, vaultUuid);
}

// Only the boolean true counts.
bool isTrueFlag(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

std::string contextData(int context) { return compactJson({{"context", context}}); }

void refreshIdentical(const std::shared_ptr<Vault>& vault)
{
    if (vault)
        SecureSettings::instance().refreshIdenticalPasswords(*vault, false);
}

} // namespace

// Works in three steps: check that the secret opens the old file, create an empty vault under the
// same secret, then convert the old records into it. With `welcome` the new vault is the primary
// one and the application state becomes open; otherwise the vault is added under `targetUuid` and
// the state is left alone.
nlohmann::json VaultProcessor::restoreLegacy(const nlohmann::json& data, bool welcome, const std::string& targetUuid,
                                             const std::string& name, const std::string& icon,
                                             const SecureString& secret)
{
    const auto pathIt = data.find("path");
    if (pathIt == data.end() || !pathIt->is_string())
        return makeErrorResult("Path not found in data.", ErrorCode::kFailed);
    const std::string path = pathIt->get<std::string>();
    // Filled by the check but not consulted here: a file that the secret opens is converted.
    // upgradeDb5 is the place where the value affects the choice of file.
    int integrity = 0;
    // This must stay ahead of the creation below: a wrong password or unreadable file then returns
    // before a vault exists.
    if (!Keychain2Vault::verifyLegacyDatabase(path, secret, integrity))
        return makeErrorResult(kLegacyRefused, ErrorCode::kRestoreRejected);
    auto& manager = VaultManager::instance();
    std::shared_ptr<Vault> vault;
    if (welcome) {
        vault = manager.createPrimaryVault(name, secret, "", nullptr, kNewVaultIterations);
        if (!vault)
            return makeErrorResult(kNoVault, ErrorCode::kFailed);
        {
            // createPrimaryVault takes no icon, unlike createNewVault, so it is set separately.
            // The inner block releases the vault lock before the manager calls that follow.
            auto guard = vault->lock();
            vault->setVaultIcon(icon);
        }
        manager.openOrCreateSecureSettings();
        manager.refreshCachesOfOpenVaults(true);
    } else {
        vault = manager.createNewVault(name, targetUuid, icon, secret, "", nullptr, kNewVaultIterations);
        if (!vault)
            return {{"success", false}};
    }
    const bool converted = Keychain2Vault::convertLegacyDatabase(path, secret, vault);
    nlohmann::json reply = {{"success", converted}};
    // Returning here keeps a failed conversion from changing the state or sending events; the
    // reply then holds nothing but success false.
    if (!converted)
        return reply;
    refreshIdentical(vault);
    if (welcome) {
        setState(StateOpen);
        reply["primary_vault"] = vault->getInfo();
        notify("opened", "master", contextData(3), targetUuid);
        notify("reload", "master", "", targetUuid);
        notify("vault_restored", "vault", "", targetUuid);
        // The refresh before the conversion saw an empty vault, so the caches are refreshed again
        // now that the records are in.
        manager.refreshCachesOfOpenVaults(true);
    } else {
        reply["vault"] = vault->getInfo();
        notify("vault_restored", "vault", "", targetUuid);
        notify("reload", "master", "", targetUuid);
        // The credentials item is saved only on request, and a failure to save it is just logged:
        // the vault is already converted, so the reply still says success.
        if (isTrueFlag(data, "save_mp_as_item") &&
            !saveKeyFileAsItem(secret, nullptr, name, targetUuid, textOr(data, "keyfile", ""), false)) {
            KLOG(LogDebug, "VaultProcessor") << "the converted vault's credentials item was not saved";
        }
    }
    return reply;
}

// Restores the former sync file into a new vault. Whether a primary vault exists decides the rest:
// without one the new vault becomes the primary, with one it is added beside it under a fresh
// uuid.
nlohmann::json VaultProcessor::validateRestoreVault5(const nlohmann::json& data, const SecureString& secret)
{
    const auto pathIt = data.find("path");
    if (pathIt == data.end() || !pathIt->is_string())
        return makeErrorResult("Path not found in data.", ErrorCode::kFailed);
    // The file name is appended without a separator, so the path has to end with one: "/backup/"
    // gives "/backup/sync_default.tarnova", while "/backup" would give
    // "/backupsync_default.tarnova".
    const std::string file = pathIt->get<std::string>() + "sync_default.tarnova";
    auto& manager = VaultManager::instance();
    // Must be read before the creation below, after which a primary vault would be found in both
    // cases. The uuid, the default name, the shape of the reply and the follow-up steps all depend
    // on this earlier answer.
    const bool hadPrimary = manager.getPrimaryVault() != nullptr;
    const std::string targetUuid = hadPrimary ? newUuidString() : std::string(Vault::kPrimaryUuid);
    const std::string name = textOr(data, "vault_name", hadPrimary ? "Restored Vault" : "Primary");
    const std::string icon = textOr(data, "vault_icon", hadPrimary ? "vault/v3" : "vault/v2");
    int integrity = 0;
    if (!Keychain2Vault::verifyLegacyDatabase(file, secret, integrity))
        return makeErrorResult(kLegacyRefused, ErrorCode::kRestoreRejected);
    std::shared_ptr<Vault> vault;
    if (hadPrimary) {
        vault = manager.createNewVault(name, targetUuid, icon, secret, "", nullptr, kNewVaultIterations);
    } else {
        vault = manager.createPrimaryVault(name, secret, "", nullptr, kNewVaultIterations);
        manager.openOrCreateSecureSettings();
    }
    if (!vault)
        return makeErrorResult(kNoVault, ErrorCode::kNoVaultConverted);
    manager.refreshCachesOfOpenVaults(true);
    if (!Keychain2Vault::convertLegacyDatabase(file, secret, vault))
        return {{"success", false}};
    refreshIdentical(vault);
    nlohmann::json reply = {{"success", true}, {"vault_uuid", targetUuid}};
    setState(StateOpen);
    if (!hadPrimary)
        reply["primary_vault"] = vault->getInfo();
    // The two events carry different uuids: the first names the vault just restored, the second
    // the primary vault even when another one was restored.
    notify("vault_restored", "vault", "", targetUuid);
    notify("reload", "master", "", Vault::kPrimaryUuid);
    if (hadPrimary) {
        callHook(serviceHooks().queueFavUrlFetch, "queueFavUrlFetch", 6, nlohmann::json::object());
        if (isTrueFlag(data, "save_mp_as_item") && !saveKeyFileAsItem(secret, nullptr, name, targetUuid, "", false)) {
            KLOG(LogDebug, "VaultProcessor") << "the converted vault's credentials item was not saved";
        }
    }
    return reply;
}

// Converts an earlier installation into the primary vault, choosing between the local database and
// a cloud copy. The local file wins if it opens with an integrity other than -1; next comes the
// cloud copy if it opens; last, a local file that opened but reported -1. If neither opens, `file`
// stays empty, no vault is created and the refusal is returned.
nlohmann::json VaultProcessor::upgradeDb5(const SecureString& secret, const nlohmann::json& data)
{
    const std::string path = textOr(data, "path", "");
    const std::string cloudPath = textOr(data, "path_cloud", "");
    const std::string name = textOr(data, "vault_name", "");
    nlohmann::json reply = nlohmann::json::object();
    int integrity = 0;
    const bool localOpens = Keychain2Vault::verifyLegacyDatabase(path, secret, integrity);
    std::string file;
    if (localOpens && integrity != -1) {
        file = path;
    } else {
        // This code can only last when the cloud copy opens, since the refusal below replaces the
        // whole reply.
        if (Utility::getFileSize(path) == 0)
            reply["error_code"] = ErrorCode::kKeyFileUnreadable;
        int cloudIntegrity = 0;
        if (!cloudPath.empty() && Keychain2Vault::verifyLegacyDatabase(cloudPath, secret, cloudIntegrity)) {
            file = cloudPath;
        } else {
            reply = makeErrorResult(kLegacyRefused, ErrorCode::kRestoreRejected);
            if (localOpens)
                file = path;
        }
    }
    bool converted = false;
    if (!file.empty()) {
        auto& manager = VaultManager::instance();
        auto vault = manager.createPrimaryVault(name, secret, "", nullptr, kNewVaultIterations);
        if (vault) {
            {
                auto guard = vault->lock();
                vault->setVaultIcon("vault/v2");
            }
            manager.openOrCreateSecureSettings();
            manager.refreshCachesOfOpenVaults(true);
            // The primary vault, its icon and the secure settings are in place before the records
            // are converted; the open state and the events follow only on success.
            converted = Keychain2Vault::convertLegacyDatabase(file, secret, vault);
            if (converted) {
                setState(StateOpen);
                refreshIdentical(vault);
                reply["primary_vault"] = vault->getInfo();
                notify("opened", "master", contextData(6), Vault::kPrimaryUuid);
                notify("reload", "master", "", Vault::kPrimaryUuid);
                notify("vault_restored", "vault", "", Vault::kPrimaryUuid);
                manager.refreshCachesOfOpenVaults(true);
            }
        } else {
            reply = makeErrorResult(kNoVault, ErrorCode::kNoVaultConverted);
        }
    }
    // Written last so that it settles the outcome on every path, replacing the false that
    // makeErrorResult may have stored: a local file that reported -1 but still converts ends with
    // true.
    reply["success"] = converted;
    return reply;
}

} // namespace Kelvra
