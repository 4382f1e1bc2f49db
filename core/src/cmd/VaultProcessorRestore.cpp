// Restoring vaults from an extracted backup or a vault folder, and turning
// former-generation databases into vaults.
#include "cmd/VaultProcessor.h"

#include "cmd/CommandTexts.h"
#include "cmd/KeyFile.h"
#include "codec/ErrorResult.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "records/AttachmentManager.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "utils/Uuid.h"
#include "vault/LoginCacheManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <filesystem>
#include <system_error>

namespace Kelvra {

namespace {

constexpr const char* kTag = "VaultProcessor";
constexpr int kNewVaultIterations = 100000;
// Also the reply when a backup folder cannot be copied or its uuid is refused, not only for a
// wrong password.
constexpr const char* kInvalidCredentials = "Invalid Master password or keyfile.";

// Treats an empty key file like none. The pointer is borrowed, so the unique_ptr has to outlive
// the call it is passed to.
const SecureMemory::ByteArray* keyOrNull(const std::unique_ptr<SecureMemory::ByteArray>& key)
{
    return key && !key->empty() ? key.get() : nullptr;
}

// A value of another type gives the fallback too, but an empty string that is present is returned
// as it is.
std::string textOr(const nlohmann::json& data, const char* key, const std::string& fallback)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Only a real JSON true counts: a missing key, the number 1 or the text "true" all give false, and
// nothing throws.
bool isTrue(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_boolean() && it->get<bool>();
}

void notify(const char* event, const char* group, const std::string& data, const std::string& vaultUuid)
{
    NotificationManager::instance().notify(event, group, data, vaultUuid);
}

std::string contextData(int context) { return compactJson({{"context", context}}); }

void refreshIdentical(const std::shared_ptr<Vault>& vault)
{
    if (vault)
        SecureSettings::instance().refreshIdenticalPasswords(*vault, false);
}

// VaultSwap appends suffixes to these paths. With the slash left on, "/data/vaults/" plus
// ".previous" would name an entry inside the folder instead of a sibling of it. A lone "/" is
// kept.
std::string withoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Trial unlock of a vault folder that is not registered; the vault closes
// when the object goes.
int trialUnlock(const std::string& folder, const std::string& uuid, const SecureString& secret,
                const SecureMemory::ByteArray* keyFile)
{
    Vault vault(folder, "vault", uuid);
    // Declared after the vault, so the lock is released before the vault is destroyed.
    auto guard = vault.lock();
    const int result = vault.unlock(secret, keyFile, -1);
    vault.close();
    return result;
}

// Copies the backup's vault folders into `target` in the vaults-folder layout.
bool copyBackupFolders(const nlohmann::json& info, const std::string& tempPath, const std::string& target)
{
    if (!Utility::createDirAtPath(target, false))
        return false;
    // A backup of a single vault always lands as "primary/", whatever its uuid. With several
    // entries each keeps its own uuid as folder name, so one of them has to be "primary" for the
    // trial unlock in restoreAll to find it.
    if (info.size() == 1) {
        const std::string uuid = info.at(0).value("vault_uuid", std::string());
        return VaultManager::isValidVaultUuid(uuid, true) &&
               Utility::copyDirectory(tempPath + uuid + "/", target + "primary/", false);
    }
    for (const auto& element : info) {
        const std::string uuid = element.value("vault_uuid", std::string());
        // A uuid becomes a folder name: only vault uuids are taken.
        if (!VaultManager::isValidVaultUuid(uuid, true))
            return false;
        // Folders copied before a failure stay in the target; restoreAll deletes the whole staging
        // folder then.
        if (!Utility::copyDirectory(tempPath + uuid + "/", target + uuid + "/", false))
            return false;
    }
    return true;
}

// The source folder of a take-over goes once it is restored. It may lie below
// the data root or below the program's own temporary folder, where the
// restore screens download a vault from a cloud account; nothing else is
// deleted.
bool deleteRestoredSource(const std::string& path)
{
    // Each guarded deletion refuses a path that is not strictly below its root.
    const std::string temp = Config::getInstance().getTempPath();
    return (!temp.empty() && Utility::deleteDirAtPath(path, temp)) || Utility::deleteDirAtPath(path);
}

// Closes the secondary vaults, then the primary one, each under its own lock, and the secure
// settings last. VaultSwap calls this before it renames or deletes their files, so that no
// registered vault is open on a path that moves.
void closeRegisteredVaults()
{
    auto& manager = VaultManager::instance();
    std::vector<std::shared_ptr<Vault>> vaults = manager.getSecondaryVaults();
    if (auto primary = manager.getPrimaryVault())
        vaults.push_back(primary);
    for (const auto& vault : vaults) {
        auto guard = vault->lock();
        vault->close();
    }
    manager.closeSecureSettings();
}

// A source that does not exist counts as success, because a first restore may have no vaults
// folder or secure settings to set aside. An existing file at the target is replaced, while a
// folder with content there makes the rename fail.
bool renamePath(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!std::filesystem::exists(from, ec))
        return true;
    std::filesystem::rename(from, to, ec);
    if (ec) {
        KLOG(LogDebug, kTag) << "rename failed" << from << to << ec.message();
    }
    return !ec;
}

// Puts the staged vaults in place of the current ones. The current vaults
// and secure settings are only set aside; `commit` deletes them, `rollBack`
// puts them back.
class VaultSwap {
public:
    explicit VaultSwap(const std::string& staged)
        : staged_(withoutSlash(staged)), vaults_(withoutSlash(Config::getInstance().getVaultsPath())),
          settings_(Config::getInstance().getSecureSettingsPath()), aside_(vaults_ + ".previous-" + newUuidString()),
          settingsAside_(settings_ + ".previous")
    {
    }
    // Sets the vaults aside first, then the settings, then moves the staged folder in. If the
    // first rename fails nothing has moved, so there is nothing to roll back. A later failure
    // undoes the earlier renames, with swapped_ still false.
    bool swap()
    {
        closeRegisteredVaults();
        if (!renamePath(vaults_, aside_))
            return false;
        if (!renamePath(settings_, settingsAside_) || !renamePath(staged_, vaults_)) {
            rollBack();
            return false;
        }
        swapped_ = true;
        return true;
    }
    // The point of no return: once the old vaults are deleted, rollBack would have nothing to put
    // back. Call one or the other, not both.
    void commit()
    {
        Utility::deleteDirAtPath(aside_ + "/");
        Utility::deleteFileAtPath(settingsAside_);
    }
    void rollBack()
    {
        closeRegisteredVaults();
        // Only a completed swap has put restored vaults at this path. They must go first, since
        // the old folder cannot be renamed onto one that has content. The backup itself is not
        // lost, as the staging folder was a copy.
        if (swapped_)
            Utility::deleteDirAtPath(vaults_ + "/");
        renamePath(aside_, vaults_);
        renamePath(settingsAside_, settings_);
        // The manager gets the old primary vault back, but it still has to be unlocked; restoreAll
        // tries that when it was replacing vaults.
        VaultManager::instance().loadPrimaryVault(std::string());
    }

private:
    std::string staged_;
    std::string vaults_;
    std::string settings_;
    // Built from vaults_, as settingsAside_ is from settings_. Members are initialised in the
    // order of declaration, so both must stay below the paths they derive from.
    std::string aside_;
    std::string settingsAside_;
    bool swapped_ = false;
};

} // namespace

// Keep this list in step with processRestoreCommand, which tests three of the names and sends
// whatever is left to upgradeDb5. An action added here alone would end up there.
bool VaultProcessor::isRestoreAction(const std::string& action)
{
    return action == "restore_backup" || action == "validate_restore_vault" || action == "validate_restore_vault5" ||
           action == "upgrade_db5";
}

nlohmann::json VaultProcessor::processRestoreCommand(const std::string& action, const std::string& vaultUuid,
                                                     const nlohmann::json& data, const SecureString& secret)
{
    if (action == "restore_backup")
        return restoreBackup(data, vaultUuid, secret);
    if (action == "validate_restore_vault")
        return validateRestoreVault(data, secret);
    if (action == "validate_restore_vault5")
        return validateRestoreVault5(data, secret);
    return upgradeDb5(secret, data);
}

// Modes A and B land the whole backup in the vaults folder. The backup is
// copied to a staging folder first and proven there (it must unlock); only
// then are the current vaults set aside, and they come back when the final
// unlock fails.
nlohmann::json VaultProcessor::restoreAll(const nlohmann::json& info, const std::string& tempPath, bool replacing,
                                          const std::string& name, const std::string& icon, const SecureString& secret,
                                          const SecureMemory::ByteArray* keyFile)
{
    auto& manager = VaultManager::instance();
    if (replacing) {
        // An early check on the backup itself, so that a wrong password is refused before anything
        // is copied.
        const int trial = trialUnlock(tempPath + "primary/", Vault::kPrimaryUuid, secret, keyFile);
        if (trial != OpenResult::Ready) {
            nlohmann::json reply = makeErrorResult(kInvalidCredentials, ErrorCode::kRestoreRejected);
            reply["result"] = trial;
            return reply;
        }
    }
    // Placed below the data root because VaultSwap moves the folder by renaming it, and a rename
    // cannot cross file systems.
    const std::string staging = Config::getInstance().getRootPath() + ".restore-" + newUuidString() + "/";
    const bool copied = copyBackupFolders(info, tempPath, staging);
    // A failed copy skips the unlock and is reported as OpenResult::Failed; the cleanup below then
    // removes whatever was copied.
    const int staged =
        copied ? trialUnlock(staging + "primary/", Vault::kPrimaryUuid, secret, keyFile) : OpenResult::Failed;
    if (staged != OpenResult::Ready) {
        Utility::deleteDirAtPath(staging);
        nlohmann::json reply = makeErrorResult(kInvalidCredentials, ErrorCode::kRestoreRejected);
        reply["result"] = staged;
        return reply;
    }
    // The sync of the vaults being replaced ends while they are still the
    // ones open: cleared later, it would strip the restored vaults (same
    // uuids) of their own sync link, and their managers would run on.
    if (replacing)
        callHook(serviceHooks().clearSyncManagers, "clearSyncManagers");
    VaultSwap swap(staging);
    if (!swap.swap()) {
        // The staged folder is the last one to be moved, so after a failed swap it is still here
        // and has to be removed.
        Utility::deleteDirAtPath(staging);
        manager.loadPrimaryVault(std::string());
        return makeErrorResult("The restored vaults could not be put in place.", ErrorCode::kFailed);
    }
    manager.loadPrimaryVault(std::string());
    // The second proof, this time through the manager and at the final location. Until it succeeds
    // the old vaults are only set aside.
    const int result = manager.unlockPrimaryVault(secret, keyFile);
    if (result != OpenResult::Ready) {
        swap.rollBack();
        // The old vaults are back in place, and the password sent for the backup is tried on them.
        // If it is not theirs they stay locked, and the state has to say so.
        if (replacing && manager.unlockPrimaryVault(secret, keyFile) != OpenResult::Ready)
            setState(StateClosed);
        nlohmann::json reply = makeErrorResult(kInvalidCredentials, ErrorCode::kRestoreRejected);
        reply["result"] = result;
        return reply;
    }
    swap.commit();
    manager.openOrCreateSecureSettings();
    manager.refreshCachesOfOpenVaults(true);
    setState(StateOpen);
    auto primary = manager.getPrimaryVault();
    {
        // The lock covers only the two setters and is gone before the other vaults are refreshed
        // and the events go out.
        auto guard = primary->lock();
        primary->setVaultIcon(icon);
        primary->setVaultName(name);
    }
    for (const auto& vault : manager.getOpenVaults())
        refreshIdentical(vault);
    nlohmann::json reply = {{"success", true}, {"primary_vault", primary->getInfo()}};
    // The context is 4 when existing vaults were replaced and 5 for a restore without any.
    notify("opened", "master", contextData(replacing ? 4 : 5), Vault::kPrimaryUuid);
    notify("vault_restored", "vault", "", Vault::kPrimaryUuid);
    notify("reload", "master", "", Vault::kPrimaryUuid);
    return reply;
}

// Adds one vault from a backup under a fresh uuid, next to the vaults already there. The source is
// unlocked on trial first, then restoreVaultFromDir makes the copy and unlocks it. The state and
// the other vaults are left alone, so this needs no VaultSwap.
nlohmann::json VaultProcessor::restoreOneVault(const std::string& sourceUuid, const std::string& tempPath,
                                               const std::string& targetUuid, const std::string& name,
                                               const std::string& icon, const nlohmann::json& data,
                                               const SecureString& secret, const SecureMemory::ByteArray* keyFile)
{
    // The uuid comes with the command and becomes part of a path, so it is checked before the path
    // is built.
    if (!VaultManager::isValidVaultUuid(sourceUuid, true))
        return makeErrorResult(kInvalidCredentials, ErrorCode::kRestoreRejected);
    const std::string source = tempPath + sourceUuid + "/";
    if (trialUnlock(source, sourceUuid, secret, keyFile) != OpenResult::Ready)
        return makeErrorResult(kInvalidCredentials, ErrorCode::kRestoreRejected);
    auto& manager = VaultManager::instance();
    int result = OpenResult::Failed;
    auto vault = manager.restoreVaultFromDir(source, result, targetUuid, secret, keyFile);
    if (result != OpenResult::Ready) {
        // The copy that did not unlock is not left behind under the fresh uuid.
        if (!manager.getVault(targetUuid))
            Utility::deleteDirAtPath(Config::getInstance().getVaultsPath() + targetUuid + "/");
        return {{"success", false}};
    }
    {
        auto guard = vault->lock();
        vault->setVaultName(name);
        vault->setVaultIcon(icon);
    }
    // A restored database holds items older than any earlier refresh: all rows are derived anew.
    if (Config::getInstance().isDesktopOrChromebook() && vault->loginCache())
        vault->loginCache()->startBackgroundRefresh(true);
    refreshIdentical(vault);
    notify("vault_restored", "vault", "", targetUuid);
    notify("reload", "master", "", targetUuid);
    // The vault is already restored here, so a failure to save its credentials is only logged.
    if (isTrue(data, "save_mp_as_item") &&
        !saveKeyFileAsItem(secret, keyFile, name, targetUuid, textOr(data, "keyfile", ""), false)) {
        KLOG(LogDebug, kTag) << "the restored vault's credentials item was not saved";
    }
    return {{"success", true}};
}

nlohmann::json VaultProcessor::restoreBackup(const nlohmann::json& data, const std::string& vaultUuid,
                                             const SecureString& secret)
{
    if (!data.contains("vault_name"))
        return makeErrorResult("vaultname is required in data.", ErrorCode::kFailed);
    const auto welcomeIt = data.find("welcome");
    // Only an explicit false turns this off; a missing key or a value of another type counts as
    // welcome.
    const bool welcome = !(welcomeIt != data.end() && welcomeIt->is_boolean() && !welcomeIt->get<bool>());
    const bool fromBackups = isTrue(data, "is_restore_from_backups");
    auto& manager = VaultManager::instance();
    // A welcome restore is meant for an empty program, so an existing primary vault stops it.
    // Restoring from backups is exempt, as it replaces that vault on purpose.
    if (!fromBackups && manager.getPrimaryVault() && welcome)
        return makeErrorResult("Primary vault already exists and you are sending request as welcome.",
                               ErrorCode::kFailed);
    const std::string targetUuid = welcome ? std::string(Vault::kPrimaryUuid) : newUuidString();
    const bool primaryDefaults = welcome || fromBackups;
    const std::string name = textOr(data, "vault_name", primaryDefaults ? "Primary" : "Restored Vault");
    const std::string icon = textOr(data, "vault_icon", primaryDefaults ? "vault/v2" : "vault/v3");

    // Without "backup_info" the data goes to restoreLegacy, and none of the checks below apply.
    if (!data.contains("backup_info"))
        return restoreLegacy(data, welcome, targetUuid, name, icon, secret);
    const nlohmann::json& info = data.at("backup_info");
    if (!info.is_array())
        return makeErrorResult("'info' is not an array in data.", ErrorCode::kFailed);
    const auto tempIt = data.find("backup_temp_path");
    if (tempIt == data.end() || !tempIt->is_string())
        return makeErrorResult("temppathJSON not found in data.", ErrorCode::kFailed);
    // Has to end with a slash, because folder names are appended to it directly.
    const std::string tempPath = tempIt->get<std::string>();
    int keyCode = KeyFileCode::kOk;
    const auto keyFile = readKeyFileFromData(data, keyCode);
    if (keyCode != KeyFileCode::kOk)
        return makeErrorResult(CommandText::kKeyFileError, keyCode);

    nlohmann::json reply;
    // Either flag restores the whole backup, and "is_restore_from_backups" alone decides whether
    // current vaults are replaced. Only with that flag unset and welcome false is the single vault
    // named by vaultUuid added under a new uuid.
    if (fromBackups || welcome)
        reply = restoreAll(info, tempPath, fromBackups, name, icon, secret, keyOrNull(keyFile));
    else
        reply = restoreOneVault(vaultUuid, tempPath, targetUuid, name, icon, data, secret, keyOrNull(keyFile));
    if (reply.value("success", false))
        callHook(serviceHooks().queueFavUrlFetch, "queueFavUrlFetch", 6, nlohmann::json::object());
    return reply;
}

// Takes over a vault folder named by "path". The source is unlocked in place, copied in by the
// manager, and deleted only if the copy unlocks and no external attachments are listed. The first
// vault becomes the primary one; a later one gets a new uuid.
nlohmann::json VaultProcessor::validateRestoreVault(const nlohmann::json& data, const SecureString& secret)
{
    const auto pathIt = data.find("path");
    if (pathIt == data.end() || !pathIt->is_string())
        return makeErrorResult("Path not found in data.", ErrorCode::kFailed);
    const std::string path = pathIt->get<std::string>();
    int keyCode = KeyFileCode::kOk;
    const auto keyFile = readKeyFileFromData(data, keyCode);
    if (keyCode != KeyFileCode::kOk)
        return makeErrorResult(CommandText::kKeyFileError, keyCode);
    auto& manager = VaultManager::instance();
    // Read before the restore, which may itself create the primary vault. The later branches need
    // to know how things stood at the start.
    const bool hadPrimary = manager.getPrimaryVault() != nullptr;
    const std::string targetUuid = hadPrimary ? newUuidString() : std::string(Vault::kPrimaryUuid);
    const std::string name = textOr(data, "vault_name", hadPrimary ? "Restored Vault" : "Primary");
    const std::string icon = textOr(data, "vault_icon", hadPrimary ? "vault/v3" : "vault/v2");

    std::vector<std::string> attachments;
    {
        // The block ends the trial, with its lock and its open database, before the same folder is
        // copied below.
        Vault trial(path, "vault", targetUuid);
        auto guard = trial.lock();
        const int result = trial.unlock(secret, keyOrNull(keyFile), -1);
        if (result != OpenResult::Ready)
            return {{"success", false}, {"result", result}};
        // The database names the attachments with files of their own: a
        // folder downloaded from a cloud account holds only the database.
        if (AttachmentManager* records = trial.attachmentManager())
            attachments = records->getExternalAttachmentUuids();
        trial.close();
    }
    int result = OpenResult::Failed;
    auto vault = manager.restoreVaultFromDir(path, result, targetUuid, secret, keyOrNull(keyFile));
    bool sourceDue = false, sourceDeleted = false;
    if (result == OpenResult::Ready && vault) {
        const std::string syncFolder = Config::getInstance().getSyncPathForVault(targetUuid);
        // The sync data is copied before the source can be deleted further down. The path needs
        // its trailing slash here too.
        if (!syncFolder.empty())
            Utility::copyDirectory(path + "sync/", syncFolder, true);
        // The source goes only once its copy is proven, and only when no
        // attachment file of it is still wanted by the caller.
        sourceDue = attachments.empty();
        if (sourceDue) {
            sourceDeleted = deleteRestoredSource(path);
            if (!sourceDeleted) {
                KLOG(LogWarning, kTag) << "the restored source folder was kept:" << path;
            }
        }
    }
    if (vault) {
        auto guard = vault->lock();
        vault->setVaultName(name);
        vault->setVaultIcon(icon);
    }
    if (result == OpenResult::Ready)
        refreshIdentical(vault);
    nlohmann::json reply = {{"attachments", attachments},
                            {"success", result == OpenResult::Ready},
                            {"path", vault ? vault->folderPath() : std::string()},
                            {"result", result},
                            {"vault_uuid", targetUuid}};
    // The key is present only if a deletion was tried. With two external attachments the source
    // stays and the reply lists both uuids without "source_deleted"; with none it holds true or
    // false.
    if (sourceDue)
        reply["source_deleted"] = sourceDeleted;
    setState(StateOpen);
    // Only a restore that began without a primary vault reports one, since the caller has not seen
    // it yet.
    if (!hadPrimary) {
        if (auto primary = manager.getPrimaryVault())
            reply["primary_vault"] = primary->getInfo();
    }
    notify("vault_restored", "vault", "", targetUuid);
    notify("reload", "master", "", Vault::kPrimaryUuid);
    if (hadPrimary) {
        callHook(serviceHooks().queueFavUrlFetch, "queueFavUrlFetch", 6, nlohmann::json::object());
        // Credentials are kept only for a vault that is in place and unlocks.
        if (result == OpenResult::Ready && isTrue(data, "save_mp_as_item") &&
            !saveKeyFileAsItem(secret, keyOrNull(keyFile), name, targetUuid, textOr(data, "keyfile", ""), false)) {
            KLOG(LogDebug, kTag) << "the restored vault's credentials item was not saved";
        }
    }
    return reply;
}

} // namespace Kelvra
