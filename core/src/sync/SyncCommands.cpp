// The commands of type "sync": switching a vault's sync on and off, scheduling, status, the
// user's answers to a stopped sync, clearing the cloud copy and the attachment download status.
#include "sync/CloudCommands.h"

#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "sync/CloudCommandProcessor.h"
#include "sync/CloudManager.h"
#include "sync/SyncManager.h"
#include "sync/SyncUtils.h"
#include "sync/adapter/NextCloudAdaptor.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <mutex>

namespace Kelvra {

namespace {

constexpr const char* kTag = "CloudCommandProcessor";
constexpr const char* kNotEnabled = "Sync is not enabled for this vault.";
constexpr int kSyncAlreadyOn = -980;
constexpr int kAccountInUse = -984;

using Json = nlohmann::json;
using Processor = CloudCommandProcessor;

// Guards installedPoller, which commands read while setAuthPoller may be replacing it. A
// function-local static is built on first use, so the order in which files are initialised does
// not matter.
std::mutex& pollerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Holds the Nextcloud functions until setAuthPoller replaces them. Use the returned reference only
// while pollerMutex is held, and copy the poller out before calling it.
AuthPoller& installedPoller()
{
    static AuthPoller poller{&NextCloudAdaptor::pollForAuthDetails, &NextCloudAdaptor::stopPolling};
    return poller;
}

// Throws a json exception when vault_uuid is missing or is not a string. The handlers do not catch
// it, so it reaches whoever called them.
std::string vaultUuidOf(const Json& data) { return data.at("vault_uuid").get<std::string>(); }

// A vault with no stored account reads as an empty string, which callers test before parsing.
std::string storedUserInfo(const std::string& vaultUuid)
{
    const auto stored = SecureSettings::instance().getVaultUserInfo(vaultUuid);
    return stored ? std::string(stored->data(), stored->size()) : std::string();
}

void storeUserInfo(const std::string& vaultUuid, const std::string& text)
{
    SecureSettings::instance().setVaultUserInfo(SecureString(text.data(), text.size()), vaultUuid);
}

// A missing key, a value that is no string and an object that is no JSON object all give an empty
// string: {"email": 5} reads like an account without an email.
std::string textAt(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Renewing the account of a synced vault: the services whose sign-in expires.
bool renewsAccount(int type)
{
    switch (type) {
    case RemoteDropbox:
    case RemoteICloud:
    case RemoteOneDriveBusinessLegacy:
    case RemoteWebDAV:
    case RemoteOneDriveBusiness:
    case RemoteWlanClient:
        return true;
    default:
        return false;
    }
}

// A handler that needs the vault's sync manager.
Processor::Handler withManager(std::function<Json(SyncManager&, const Json& data)> body)
{
    // The lookup happens on each call, not at registration, so the handler follows managers that
    // come and go. The local pointer keeps the manager alive while body runs, even if another
    // command removes it from the processor.
    return [body](Processor& processor, const Json& data) {
        auto manager = processor.getSyncManager(vaultUuidOf(data));
        if (!manager)
            return Processor::errorReply(kNotEnabled, -1);
        return body(*manager, data);
    };
}

// The reply has sync_enabled, running and success in both branches. The error, time, state and
// userinfo fields are there only if the vault has a manager.
Json getSync(Processor& processor, const Json& data)
{
    const std::string uuid = vaultUuidOf(data);
    Json reply;
    reply["sync_enabled"] = SecureSettings::instance().intForKey("sync_enabled", 0, uuid);
    if (auto manager = processor.getSyncManager(uuid)) {
        reply["running"] = manager->isRunning();
        reply["isError"] = manager->isError();
        reply["sync_error_info"] = manager->syncErrorInfo();
        reply["sync_last_done_time"] = static_cast<uint64_t>(manager->lastDoneTime());
        reply["sync_last_attempt_time"] = static_cast<uint64_t>(manager->lastAttemptTime());
        reply["state"] = manager->state();
        const std::string account = storedUserInfo(uuid);
        // An absent account and one that does not parse both become an empty object, so userinfo
        // is present whenever a manager is.
        Json parsed = account.empty() ? Json::object() : Json::parse(account, nullptr, false);
        reply["userinfo"] = parsed.is_discarded() ? Json::object() : parsed;
    } else {
        reply["running"] = false;
        // The stored setting and the live managers are kept separately, so the setting can be on
        // without a manager. That is logged, and the command still succeeds.
        if (reply["sync_enabled"].get<int>() != 0) {
            KLOG(LogDebug, kTag) << "sync is enabled for" << uuid << "but it has no sync manager";
        }
    }
    reply["success"] = true;
    return reply;
}

// Switches sync on for a vault, or renews the sign-in of one that already syncs. The refusals all
// return before the vault, the processor or the settings are changed. The value stored as
// sync_enabled is the remote type itself, which is how findVaultWithSameAccount later knows the
// service.
Json enableSync(Processor& processor, const Json& data)
{
    const std::string uuid = vaultUuidOf(data);
    auto vault = VaultManager::instance().getVault(uuid);
    if (!vault)
        return Processor::errorReply("Vault not found for given uuid.", -1);
    const auto cloudId = data.find("cloud_id");
    if (cloudId == data.end() || !cloudId->is_number())
        return {{"success", false}, {"error", "Remote id not found in data."}};
    const int type = cloudId->get<int>();
    if (type == RemoteCloudDriveWithoutAdaptor)
        return {{"success", false}, {"error_code", kSyncAlreadyOn}};
    const Json account = data.value("userinfo", Json::object());
    // The result can be this vault's own uuid, if it already syncs with the account.
    const std::string other = findVaultWithSameAccount(account, type);
    auto manager = processor.getSyncManager(uuid);
    const std::string text = compactJson(account);
    // A renewal keeps the existing manager and only swaps its credentials. They are set before the
    // run is scheduled, so that the run signs in with the new ones. sync_enabled is left as it
    // was.
    if (renewsAccount(type) && (other.empty() || other == uuid) && manager) {
        manager->updateAuthentication(text);
        manager->scheduleSync(0);
        storeUserInfo(uuid, text);
        return {{"success", true}};
    }
    // The search may also have found this very vault: enabling it again with the same account on a
    // service that is not renewed ends here, with its own uuid in the reply.
    if (!other.empty())
        return {{"error_code", kAccountInUse}, {"vault_uuid", other}, {"success", false}};
    // Reached when the account matched no vault but this one already syncs, for example with a
    // different account. It has to be disabled first.
    if (SecureSettings::instance().intForKey("sync_enabled", 0, uuid) >= 2)
        return {{"error_code", kSyncAlreadyOn}, {"vault_uuid", ""}, {"success", false}};
    std::shared_ptr<RemoteAdaptor> remote = SyncUtils::createRemote(type, text);
    // A manager without a remote could only fail every run.
    if (!remote)
        return {{"success", false}, {"error", "Remote id not found in data."}};
    {
        // A newly connected vault must count as changed. With a clean mask and a cloud side that
        // is not dirty, handleLatestRequestDone would finish the first run without merging or
        // uploading.
        auto lock = vault->lock();
        vault->markDirty(510, false);
    }
    auto created = SyncManager::create(uuid, vault->folderPath(), std::move(remote));
    // If the processor does not take the new manager, it is stopped and the one registered for the
    // uuid is used, so that two managers do not work on one vault.
    if (!processor.addSyncManager(uuid, created)) {
        created->stop();
        created = processor.getSyncManager(uuid);
    }
    // A forced upload is the first run; a run scheduled now would abort it.
    if (created && !(data.value("sync_force_upload", false) && created->uploadLocalCopyToCloud()))
        created->scheduleSync(1);
    SecureSettings::instance().setIntForKey("sync_enabled", type, uuid);
    storeUserInfo(uuid, text);
    return {{"success", true}};
}

// Serves both disable_sync and clear_data_from_cloud. The registration and both stored settings
// are removed even if no manager exists, which also cleans up a vault whose setting was on without
// one.
Json disableSync(Processor& processor, const Json& data, bool clearCloud)
{
    const std::string uuid = vaultUuidOf(data);
    const std::string dataText = compactJson(data);
    Json reply = Json::object();
    if (auto manager = processor.getSyncManager(uuid)) {
        if (clearCloud) {
            // Listeners hear of the disconnect before the clearing begins; sync_disconnected
            // follows at the end with the same data.
            NotificationManager::instance().notify("sync_disconnecting", "sync", dataText, uuid);
            manager->clearCloudData();
        }
        manager->disable();
        // After disable this starts no run: scheduleSyncNow cancels the waiting timer and then
        // returns because the manager is disabled.
        manager->scheduleSync(INT_MAX);
    } else {
        reply = Processor::errorReply(kNotEnabled, -1);
    }
    processor.removeSyncManager(uuid);
    SecureSettings::instance().deleteKey("sync_enabled", uuid);
    SecureSettings::instance().removeVaultUserInfo(uuid);
    reply["success"] = true;
    NotificationManager::instance().notify("sync_disconnected", "sync", dataText, uuid);
    return reply;
}

Json pollAuthDetails(Processor&, const Json& data)
{
    // This key and vault_uuid are required, and a missing one throws before any polling. The
    // remaining keys have defaults, such as 100 attempts.
    const bool bypass = data.at("bypass_SSL_cert").get<bool>();
    AuthPoller poller;
    {
        // The poller is copied under the lock and called after its release. Holding the lock
        // through a long poll would make stop_polling wait for the very poll it should end.
        std::lock_guard<std::mutex> lock(pollerMutex());
        poller = installedPoller();
    }
    if (!poller.poll)
        return Processor::errorReply("This build has no sign-in poll.", -1);
    poller.poll(data.value("url", std::string()), bypass, data.value("wifisync_pin", std::string()), vaultUuidOf(data),
                data.value("no_of_attempts", 100), data.value("attempt_delay", 1000));
    return {{"success", true}};
}

Json stopPolling(Processor&, const Json&)
{
    AuthPoller poller;
    {
        std::lock_guard<std::mutex> lock(pollerMutex());
        poller = installedPoller();
    }
    // A poller may come without a stop function; the command then succeeds without doing anything.
    if (poller.stop)
        poller.stop();
    return {{"success", true}};
}

} // namespace

// Takes effect for later commands, since a poll already running works on its own copy. A poller
// whose poll is empty makes poll_auth_details answer with an error.
void setAuthPoller(AuthPoller poller)
{
    std::lock_guard<std::mutex> lock(pollerMutex());
    installedPoller() = std::move(poller);
}

// Returns the uuid of an open vault that already syncs with the account, or an empty string. The
// form of the account picks the comparison: user_info first, then auth_result_url, then
// cloud_container. The first form present decides alone; if it finds nothing, the others are not
// tried.
std::string findVaultWithSameAccount(const nlohmann::json& account, int type)
{
    VaultManager& vaults = VaultManager::instance();
    if (!vaults.getPrimaryVault() || !account.is_object())
        return {};
    SecureSettings& settings = SecureSettings::instance();
    try {
        struct Synced {
            std::string uuid;
            int type;
            Json account;
        };
        std::vector<Synced> synced;
        for (const auto& vault : vaults.getOpenVaults()) {
            const std::string uuid = vault->getUUID();
            const int n = settings.intForKey("sync_enabled", 0, uuid);
            // The setting holds the remote type, and 0 and 1 do not count as syncing. This matches
            // the test for 2 and above in enableSync.
            if (n <= 1)
                continue;
            // One unreadable stored account must not hide the readable ones from the search.
            const std::string stored = storedUserInfo(uuid);
            Json parsed = stored.empty() ? Json::object() : Json::parse(stored, nullptr, false);
            if (!parsed.is_discarded())
                synced.push_back({uuid, n, std::move(parsed)});
        }
        const auto userInfo = account.find("user_info");
        if (userInfo != account.end() && !userInfo->is_null()) {
            // An id may be stored as text or as a number. dump writes the number 42 as 42, so it
            // equals the text "42". A missing user_id throws, and the catch below turns that into
            // no match.
            const std::string uid = userInfo->at("user_id").is_string() ? userInfo->at("user_id").get<std::string>()
                                                                        : userInfo->at("user_id").dump();
            const std::string mail = textAt(*userInfo, "email");
            for (const auto& s : synced) {
                // Types 9 and 13 count as one kind here: an account stored under 9 is found when
                // 13 is asked for, and the reverse.
                const bool sameKind = s.type == type || (s.type == 9 && type == 13) || (s.type == 13 && type == 9);
                if (!sameKind || !s.account.contains("user_info") || !s.account["user_info"].is_object())
                    continue;
                const Json& stored = s.account["user_info"];
                const auto storedId = stored.find("user_id");
                if (storedId != stored.end() &&
                    (storedId->is_string() ? storedId->get<std::string>() : storedId->dump()) == uid)
                    return s.uuid;
                // Google Drive accounts also match by email when the ids do not. An empty email is
                // left out, or two accounts without one would look the same.
                if (type == RemoteGoogleDrive && !mail.empty() && textAt(stored, "email") == mail)
                    return s.uuid;
            }
            return {};
        }
        if (account.contains("auth_result_url")) {
            // Here and for containers the type must be equal; the pairing of 9 and 13 applies to
            // user_info only.
            const std::string url = textAt(account, "auth_result_url");
            for (const auto& s : synced)
                if (s.type == type && textAt(s.account, "auth_result_url") == url)
                    return s.uuid;
            return {};
        }
        if (account.contains("cloud_container")) {
            // Such an account names its container only: the same container of the same service is the same account.
            const std::string container = textAt(account, "cloud_container");
            for (const auto& s : synced)
                if (s.type == type && !container.empty() && textAt(s.account, "cloud_container") == container)
                    return s.uuid;
        }
    } catch (const std::exception& e) {
        // An account of unexpected shape ends the search as no match instead of failing the
        // command.
        KLOG(LogDebug, kTag) << "exception:" << e.what();
    }
    return {};
}

// Connects the action names with their handlers. Actions wrapped in withManager get the common
// error reply when the vault has no manager; the others deal with that case themselves.
void installSyncCommands(CloudCommandProcessor& processor)
{
    processor.setHandler("sync", "erase_all", [](Processor& p, const Json&) {
        p.clearSyncManagers();
        return Json(); // replied as an empty text
    });
    processor.setHandler("sync", "sync_now_all", [](Processor& p, const Json&) {
        // The count tells how many managers were asked, not how many runs will follow: a disabled
        // manager, or one waiting for a merge answer, is counted too.
        const auto managers = p.syncManagers();
        for (const auto& manager : managers)
            manager->scheduleSync(0);
        return Json{{"synced_vault_count", managers.size()}};
    });
    processor.setHandler("sync", "check_if_cloud_drive_used", [](Processor& p, const Json&) {
        bool used = false;
        for (const auto& manager : p.syncManagers())
            used = used || manager->getRemoteType() == RemoteCloudDriveWithoutAdaptor;
        return Json{{"used", used}, {"success", true}};
    });
    processor.setHandler("sync", "get_sync", &getSync);
    processor.setHandler("sync", "enable_sync", &enableSync);
    // Shared by sync_now and schedule_sync. Missing or non-numeric seconds mean 0, and -1 selects
    // the default delay in scheduleSyncNow.
    const auto schedule = withManager([](SyncManager& manager, const Json& data) {
        const auto seconds = data.find("seconds");
        manager.scheduleSync(seconds != data.end() && seconds->is_number() ? seconds->get<int>() : 0);
        return Json{{"success", true}};
    });
    processor.setHandler("sync", "sync_now", schedule);
    processor.setHandler("sync", "schedule_sync", schedule);
    processor.setHandler("sync", "disable_sync",
                         [](Processor& p, const Json& data) { return disableSync(p, data, false); });
    processor.setHandler("sync", "clear_data_from_cloud",
                         [](Processor& p, const Json& data) { return disableSync(p, data, true); });
    processor.setHandler("sync", "overwrite_cloud", withManager([](SyncManager& manager, const Json&) {
                             return Json{{"success", manager.overwriteCloudWithLocal()}};
                         }));
    processor.setHandler("sync", "upload_local_copy_to_cloud", withManager([](SyncManager& manager, const Json&) {
                             return Json{{"success", manager.uploadLocalCopyToCloud()}};
                         }));
    processor.setHandler("sync", "initiate_merge_database", withManager([](SyncManager& manager, const Json&) {
                             // The answer is recorded before the merge begins, so that
                             // mergeRequestedFor can already find it when the merge asks.
                             manager.setMergeRequested();
                             manager.startMerge();
                             return Json{{"success", true}};
                         }));
    // Changes nothing, but a vault without a manager still gets the error reply.
    processor.setHandler("sync", "local_pwd_changed", withManager([](SyncManager&, const Json&) {
                             return Json{{"success", true}};
                         }));
    processor.setHandler("sync", "get_attachment_download_status", [](Processor& p, const Json& data) {
        // Looks the manager up itself because the failure reply must carry att_completed as -1.
        // vault_uuid names the vault, uuid the attachment.
        auto manager = p.getSyncManager(vaultUuidOf(data));
        if (!manager)
            return Json{{"att_completed", -1}, {"success", false}};
        return Json{{"att_completed", manager->attachmentDownloadStatus(data.value("uuid", std::string()))},
                    {"success", true}};
    });
    processor.setHandler("sync", "poll_auth_details", &pollAuthDetails);
    processor.setHandler("sync", "stop_polling", &stopPolling);
    // Any other action still needs its vault named; it changes nothing.
    processor.setUnlistedHandler("sync", [](Processor&, const Json& data) {
        // Called only for its exception: data without vault_uuid throws instead of getting the
        // empty reply.
        vaultUuidOf(data);
        return Json::object();
    });
}

} // namespace Kelvra
