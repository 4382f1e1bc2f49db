#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kelvra {

class RestoreWorker;
class RestoreWorker5;
class SyncManager;

// The process-wide entry of the cloud commands ("sync", "common", "restore") and the registry of
// the sync managers, one per vault whose sync is enabled. Commands are serialised on a mutex of
// their own; the registry has its own lock and calls the managers outside it.
class CloudCommandProcessor {
public:
    // A command handler: the command's "data" to the reply object.
    using Handler = std::function<nlohmann::json(CloudCommandProcessor&, const nlohmann::json& data)>;

    static CloudCommandProcessor& getInstance();

    std::string processCommand(const std::string& command);
    // Opens the downloaded cloud copy of a vault with the password the user typed and brings both
    // copies to one password; the merge that stopped on the mismatch then resumes.
    std::string validateCloudMasterPassword(const std::string& command, const SecureString& password);
    // The handlers of a command type; the sync, account and restore commands install theirs.
    void setHandler(const std::string& type, const std::string& action, Handler handler);
    // What a command type answers to an action it has no handler for.
    void setUnlistedHandler(const std::string& type, Handler handler);

    void initSyncManagers();
    // Stops and drops every manager and clears the initialised flag; their sync data stays.
    bool resetSyncManagers();
    // Disables and drops every manager, removing their sync data.
    void clearSyncManagers();
    void scheduleSyncForAllVaults(int seconds);
    void scheduleSyncForVault(const std::string& vaultUuid);

    std::shared_ptr<SyncManager> getSyncManager(const std::string& vaultUuid) const;
    // False when the vault has one already.
    bool addSyncManager(const std::string& vaultUuid, std::shared_ptr<SyncManager> manager);
    std::shared_ptr<SyncManager> removeSyncManager(const std::string& vaultUuid);
    std::vector<std::shared_ptr<SyncManager>> syncManagers() const;

    static nlohmann::json errorReply(const std::string& message, int code);

    // The restore in progress (one of each kind); a new one replaces and releases the previous.
    void setRestoreWorker(std::shared_ptr<RestoreWorker> worker);
    std::shared_ptr<RestoreWorker> restoreWorker() const;
    void setRestoreWorker5(std::shared_ptr<RestoreWorker5> worker);

private:
    CloudCommandProcessor() = default;
    nlohmann::json dispatch(const std::string& type, const std::string& action, const nlohmann::json& data);
    Handler handlerFor(const std::string& type, const std::string& action) const;

    std::mutex commandMutex_;
    std::mutex initMutex_;
    mutable std::mutex handlersMutex_;
    std::map<std::string, std::map<std::string, Handler>> handlers_;
    std::map<std::string, Handler> unlistedHandlers_;
    mutable std::mutex registryMutex_;
    std::unordered_map<std::string, std::shared_ptr<SyncManager>> syncManagers_;
    bool managersInitialised_ = false;
    mutable std::mutex restoreMutex_;
    std::shared_ptr<RestoreWorker> restoreWorker_;
    std::shared_ptr<RestoreWorker5> restoreWorker5_;
};

} // namespace Kelvra
