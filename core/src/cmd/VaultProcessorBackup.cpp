// The "backup" commands: archives written on threads of their own, their
// outcome published as events, and the description of an existing archive.
#include "cmd/VaultProcessor.h"

#include "backup/Backup.h"
#include "backup/Restore.h"
#include "codec/ErrorResult.h"
#include "notify/NotificationManager.h"
#include "notify/ServiceHooks.h"
#include "utils/Config.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <climits>
#include <exception>
#include <mutex>
#include <thread>

namespace Kelvra {

namespace {

constexpr const char* kTag = "Backup";

// Syncs stay held while any backup of all vaults runs; the last one to end
// releases them, so one finishing early cannot let a merge rewrite a database
// that another is still copying.
class SyncHold {
public:
    static SyncHold& instance()
    {
        static SyncHold* hold = new SyncHold();
        return *hold;
    }
    void acquire()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++running_;
        callHook(serviceHooks().scheduleSyncForAllVaults, "scheduleSyncForAllVaults", INT_MAX);
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ > 0 && --running_ == 0)
            callHook(serviceHooks().scheduleSyncForAllVaults, "scheduleSyncForAllVaults", 0);
    }

private:
    std::mutex mutex_;
    int running_ = 0;
};

void runSingleBackup(std::shared_ptr<Vault> vault, std::string path)
{
    bool ok = false;
    try {
        ok = Backup::makeBackupOfVault(vault, path, Config::getInstance().getTempPath());
    } catch (const std::exception& error) {
        KLOG(LogDebug, kTag) << error.what();
    }
    NotificationManager::instance().notify("notification_backup_single_vault", "backup",
                                           compactJson(nlohmann::json{{"success", ok}}), vault->getUUID());
}

// The hold was taken by the command before this thread started.
void runAllBackup(std::string path, std::string action, nlohmann::json data)
{
    bool ok = false;
    try {
        auto& manager = VaultManager::instance();
        ok = Backup::makeBackupOfVaults(path, Config::getInstance().getTempPath(), manager.getPrimaryVault(),
                                        manager.getSecondaryVaults());
    } catch (const std::exception& error) {
        KLOG(LogDebug, kTag) << error.what();
    }
    nlohmann::json event{{"success", ok}};
    const bool automatic = action == "autobackup_all_vault";
    if (automatic) {
        const auto meta = data.find("meta");
        event["meta"] = meta == data.end() ? nlohmann::json() : *meta;
    }
    // Released before the outcome is heard, so a sync the listener starts is not held back.
    SyncHold::instance().release();
    NotificationManager::instance().notify(
        automatic ? "notification_autobackup_all_vaults" : "notification_backup_all_vaults", "backup",
        compactJson(event), "all");
}

} // namespace

nlohmann::json VaultProcessor::processBackupCommand(const std::string& action, const nlohmann::json& data,
                                                    const std::string& vaultUuid)
{
    const auto path = data.find("path");
    if (path == data.end() || !path->is_string())
        return makeErrorResult("Path not found in data.", ErrorCode::kFailed);
    const std::string target = path->get<std::string>();
    if (action == "backup_vault") {
        auto vault = VaultManager::instance().getVault(vaultUuid);
        if (!vault)
            return makeErrorResult("Vault not found for given uuid.", ErrorCode::kFailed);
        std::thread(runSingleBackup, std::move(vault), target).detach();
        return {{"success", true}};
    }
    if (action == "backup_all_vault" || action == "autobackup_all_vault") {
        // Held before the answer: no sync may start once the backup was asked for.
        SyncHold::instance().acquire();
        std::thread(runAllBackup, target, action, data).detach();
        return {{"success", true}};
    }
    if (action == "get_backupinfo")
        return Restore::getBackupInfoFromFilePath(target, Config::getInstance().getTempPath());
    return nlohmann::json::object();
}

} // namespace Kelvra
