/*
 * Takes commands as JSON text, finds a handler by type and action, and answers with JSON text; it
 * also keeps the sync managers by vault UUID. A handler has to be installed before the first
 * command that needs it. The command mutex is held while most handlers run, whereas the handler
 * and registry mutexes cover only lookups and changes, so handlers and managers are called with
 * those two released.
 */
#include "sync/CloudCommandProcessor.h"

#include "settings/SecureSettings.h"
#include "sync/RestoreWorker.h"
#include "sync/SyncManager.h"
#include "sync/SyncUtils.h"
#include "utils/FormatString.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <climits>
#include <utility>

namespace Kelvra {

namespace {

constexpr const char* kTag = "CloudCommandProcessor";
// In seconds.
constexpr int kScheduleDelay = 5;

// These two get through even while another command holds the mutex, so a stop need not wait for a
// long-running handler.
bool runsOutsideTheMutex(const std::string& type, const std::string& action)
{
    return type == "sync" && (action == "stop_polling" || action == "poll_auth_details");
}

} // namespace

CloudCommandProcessor& CloudCommandProcessor::getInstance()
{
    // Leaving out the destructor keeps the object usable for threads that still run while the
    // process exits.
    static CloudCommandProcessor* instance = new CloudCommandProcessor(); // never destroyed
    return *instance;
}

nlohmann::json CloudCommandProcessor::errorReply(const std::string& message, int code)
{
    return {{"error", message}, {"error_code", code}, {"success", false}};
}

void CloudCommandProcessor::setHandler(const std::string& type, const std::string& action, Handler handler)
{
    std::lock_guard<std::mutex> lock(handlersMutex_);
    handlers_[type][action] = std::move(handler);
}

void CloudCommandProcessor::setUnlistedHandler(const std::string& type, Handler handler)
{
    std::lock_guard<std::mutex> lock(handlersMutex_);
    unlistedHandlers_[type] = std::move(handler);
}

CloudCommandProcessor::Handler CloudCommandProcessor::handlerFor(const std::string& type,
                                                                 const std::string& action) const
{
    // An exact action wins over the type's unlisted handler: "common" with "get_auth_url" finds
    // its own, "common" with "foo" falls through to the unlisted one. The result is a copy, so it
    // runs after this mutex is released and stays valid if the entry is replaced meanwhile.
    std::lock_guard<std::mutex> lock(handlersMutex_);
    const auto forType = handlers_.find(type);
    if (forType != handlers_.end()) {
        const auto found = forType->second.find(action);
        if (found != forType->second.end())
            return found->second;
    }
    const auto unlisted = unlistedHandlers_.find(type);
    return unlisted == unlistedHandlers_.end() ? nullptr : unlisted->second;
}

std::string CloudCommandProcessor::processCommand(const std::string& command)
{
    try {
        const nlohmann::json parsed = nlohmann::json::parse(command);
        // A missing key, or a command that is no object, reads as null, so the checks below can
        // answer it without an exception.
        const auto field = [&](const char* key) {
            return parsed.is_object() && parsed.contains(key) ? parsed[key] : nlohmann::json();
        };
        const nlohmann::json action = field("action");
        const nlohmann::json type = field("type");
        const nlohmann::json data = field("data");
        if (!type.is_null() && !action.is_null() && data.is_object()) {
            // A type or action that is not text, such as 5, throws here and is answered by the
            // catch below.
            const nlohmann::json reply = dispatch(type.get<std::string>(), action.get<std::string>(), data);
            // A handler without an answer replies with an empty text.
            return reply.is_null() ? std::string() : compactJson(reply);
        }
        // The data decides which complaint is given: {"type":"sync"} lacks both action and data,
        // and is answered with the one about data.
        if (data.is_object())
            return compactJson(
                errorReply(formatString("Input must include -%s- and -%s- keys.", "action", "type"), -1));
        return compactJson(errorReply("Data is not valid object", -1));
    } catch (const std::exception& e) {
        return compactJson(errorReply(e.what(), -1));
    }
}

nlohmann::json CloudCommandProcessor::dispatch(const std::string& type, const std::string& action,
                                               const nlohmann::json& data)
{
    // Locking is deferred so that the exempt actions skip it. For the others the mutex is held
    // until the handler returns, so a handler must not send a command that needs it through
    // processCommand: it would wait for itself.
    std::unique_lock<std::mutex> lock(commandMutex_, std::defer_lock);
    if (!runsOutsideTheMutex(type, action))
        lock.lock();
    // Checked before the lookup, so a handler installed for any other type is never reached.
    if (type != "sync" && type != "common" && type != "restore")
        return errorReply(formatString("Unknown Value:'%s' for key -%s-.", type.c_str(), "type"), -1);
    const Handler handler = handlerFor(type, action);
    if (!handler)
        return errorReply(formatString("Unknown Value:'%s' for key -%s-.", action.c_str(), "action"), -1);
    return handler(*this, data);
}

void CloudCommandProcessor::setRestoreWorker(std::shared_ptr<RestoreWorker> worker)
{
    // Outlives the locked block, so that if this was the last reference, the old worker is
    // destroyed after the mutex is released and its destructor may use this object.
    std::shared_ptr<RestoreWorker> previous;
    {
        std::lock_guard<std::mutex> lock(restoreMutex_);
        previous = std::exchange(restoreWorker_, std::move(worker));
    }
}

std::shared_ptr<RestoreWorker> CloudCommandProcessor::restoreWorker() const
{
    std::lock_guard<std::mutex> lock(restoreMutex_);
    return restoreWorker_;
}

void CloudCommandProcessor::setRestoreWorker5(std::shared_ptr<RestoreWorker5> worker)
{
    std::shared_ptr<RestoreWorker5> previous;
    {
        std::lock_guard<std::mutex> lock(restoreMutex_);
        previous = std::exchange(restoreWorker5_, std::move(worker));
    }
}

std::shared_ptr<SyncManager> CloudCommandProcessor::getSyncManager(const std::string& vaultUuid) const
{
    std::lock_guard<std::mutex> lock(registryMutex_);
    const auto found = syncManagers_.find(vaultUuid);
    return found == syncManagers_.end() ? nullptr : found->second;
}

bool CloudCommandProcessor::addSyncManager(const std::string& vaultUuid, std::shared_ptr<SyncManager> manager)
{
    std::lock_guard<std::mutex> lock(registryMutex_);
    // An entry already there is kept and false returned; the caller then has to stop the manager
    // it made, as initSyncManagers does.
    return syncManagers_.emplace(vaultUuid, std::move(manager)).second;
}

std::shared_ptr<SyncManager> CloudCommandProcessor::removeSyncManager(const std::string& vaultUuid)
{
    std::lock_guard<std::mutex> lock(registryMutex_);
    const auto found = syncManagers_.find(vaultUuid);
    if (found == syncManagers_.end())
        return nullptr;
    // The manager is handed over without being stopped; that is left to the caller.
    std::shared_ptr<SyncManager> manager = std::move(found->second);
    syncManagers_.erase(found);
    return manager;
}

std::vector<std::shared_ptr<SyncManager>> CloudCommandProcessor::syncManagers() const
{
    std::lock_guard<std::mutex> lock(registryMutex_);
    // A copy of the list lets callers go through it without the registry mutex, and holds a
    // reference to each manager meanwhile.
    std::vector<std::shared_ptr<SyncManager>> managers;
    for (const auto& entry : syncManagers_)
        if (entry.second)
            managers.push_back(entry.second);
    return managers;
}

void CloudCommandProcessor::initSyncManagers()
{
    if (!VaultManager::instance().getPrimaryVault())
        return;
    // Two runs cannot overlap: the second waits, then finds the flag set and only reschedules.
    std::lock_guard<std::mutex> once(initMutex_);
    bool initialised = false;
    {
        // Released again at once, because getSyncManager and addSyncManager take the same mutex.
        std::lock_guard<std::mutex> lock(registryMutex_);
        initialised = managersInitialised_;
    }
    SecureSettings& settings = SecureSettings::instance();
    for (const auto& vault : VaultManager::instance().getOpenVaults()) {
        const std::string uuid = vault->getUUID();
        // Once the flag is set, existing managers are rescheduled and none are created until
        // resetSyncManagers clears it.
        if (initialised) {
            if (auto manager = getSyncManager(uuid))
                manager->scheduleSync(kScheduleDelay);
            continue;
        }
        if (!vault->isOpen() || getSyncManager(uuid))
            continue;
        const int type = settings.intForKey("sync_enabled", 0, uuid);
        // Without a stored value the default 0 applies and the vault is skipped; 2 is the lowest
        // value that goes on.
        if (type <= 1)
            continue;
        const auto account = settings.getVaultUserInfo(uuid);
        const std::string authentication = account ? std::string(account->data(), account->size()) : std::string();
        std::shared_ptr<RemoteAdaptor> remote = SyncUtils::createRemote(type, authentication);
        if (!remote) {
            // An id that names a service whose adaptor this build lacks keeps its account.
            if (SyncUtils::namesAdaptor(type)) {
                KLOG(LogDebug, kTag) << "no adaptor in this build for remote type" << type;
                continue;
            }
            // With the setting back at 0, later runs skip this vault at the check above.
            settings.setIntForKey("sync_enabled", 0, uuid);
            settings.removeVaultUserInfo(uuid);
            continue;
        }
        auto manager = SyncManager::create(uuid, vault->folderPath(), std::move(remote));
        // Another thread may have added a manager since the check above. The first one stays, and
        // this one is stopped.
        if (addSyncManager(uuid, manager))
            manager->scheduleSync(kScheduleDelay);
        else
            manager->stop();
    }
    std::lock_guard<std::mutex> lock(registryMutex_);
    managersInitialised_ = true;
}

bool CloudCommandProcessor::resetSyncManagers()
{
    std::unordered_map<std::string, std::shared_ptr<SyncManager>> taken;
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        // Emptied under the mutex but stopped outside it, so that a manager may call back into the
        // registry while it stops. Clearing the flag lets the next initSyncManagers build managers
        // again.
        taken.swap(syncManagers_);
        managersInitialised_ = false;
    }
    for (auto& entry : taken)
        if (entry.second)
            entry.second->stop();
    return true;
}

void CloudCommandProcessor::clearSyncManagers()
{
    std::unordered_map<std::string, std::shared_ptr<SyncManager>> taken;
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        // The flag is left as it is, unlike in resetSyncManagers, so once set it keeps
        // initSyncManagers from building the managers anew.
        taken.swap(syncManagers_);
    }
    for (auto& entry : taken) {
        if (!entry.second)
            continue;
        entry.second->disable();
        // INT_MAX seconds is about 68 years, so in practice this asks for no further sync.
        entry.second->scheduleSync(INT_MAX);
    }
}

void CloudCommandProcessor::scheduleSyncForAllVaults(int seconds)
{
    for (const auto& manager : syncManagers())
        manager->scheduleSync(seconds);
}

void CloudCommandProcessor::scheduleSyncForVault(const std::string& vaultUuid)
{
    if (auto manager = getSyncManager(vaultUuid))
        manager->scheduleSync(kScheduleDelay);
}

} // namespace Kelvra
