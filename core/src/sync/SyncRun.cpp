/*
 * Carries a sync run from the downloaded cloud copy to its end: it merges, installs the merged
 * copy in the vault, and uploads what the remote lacks. The merge runs as a background task on a
 * snapshot of the manager's values and comes back through a registered callback, which drops
 * results of earlier runs. The result handler then decides between finishing, installing and
 * uploading. Two further paths skip the merge and put the local copy in the cloud copy's place.
 * The state must be SyncMerging before a merge task starts, or its result is ignored.
 */
#include "sync/SyncRun.h"

#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/AttachmentManager.h"
#include "sync/CloudManager.h"
#include "sync/SyncErrorCode.h"
#include "sync/SyncManager.h"
#include "sync/SyncMergeTask.h"
#include "sync/SyncTasks.h"
#include "utils/CallbackRegistry.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr const char* kTag = "SyncManager";

// Tolerant reading: a missing key or a value that is not an array gives an empty list, and entries
// that are not strings are skipped, so ["a", 5, "b"] gives a and b.
std::vector<std::string> textList(const nlohmann::json& result, const char* key)
{
    std::vector<std::string> list;
    const auto found = result.find(key);
    if (found == result.end() || !found->is_array())
        return list;
    for (const auto& entry : *found)
        if (entry.is_string())
            list.push_back(entry.get<std::string>());
    return list;
}

// Reads a flag and takes it out of the result, so that it does not travel on with the published
// events. A missing or non-boolean value counts as false.
bool flag(nlohmann::json& result, const char* key)
{
    const auto found = result.find(key);
    const bool value = found != result.end() && found->is_boolean() && found->get<bool>();
    result.erase(key);
    return value;
}

// The vault file goes up after the attachment files it refers to.
void uploadMergedCopy(SyncManager& manager, const nlohmann::json& result)
{
    CloudManager* cloud = manager.cloudManager();
    const auto uploads = textList(result, "attachment_upload");
    if (!uploads.empty()) {
        manager.setState(SyncUploadingAttachments);
        cloud->uploadAttachmentsForUUIDs(uploads);
    } else {
        cloud->uploadLatest();
    }
}

// The revision that the cloud copy in the sync folder came from.
std::optional<std::string> mergedRevision(CloudManager& cloud)
{
    // An empty revision means none is known, and the upload then gets no precondition instead of
    // an empty one.
    const std::string revision = cloud.mergedRevision();
    if (!revision.empty())
        return revision;
    return std::nullopt;
}

// A fresh copy of the vault in its sync folder that opens and passes the integrity check.
int freshSoundCopy(Vault& vault, const std::string& syncFolder)
{
    if (!vault.copyToSyncFolder())
        return kSyncLocalVaultMissing;
    auto primary = VaultManager::instance().getPrimaryVault();
    std::unique_ptr<SecureMemory::ByteArray> key;
    if (primary) {
        auto lock = primary->lock();
        key = primary->getVaultInfoKey(vault.getUUID());
    }
    if (!key)
        return kSyncPrimaryHasNoKey;
    // The copy is opened through a vault object of its own, so the check covers the file that will
    // be uploaded and not the live vault.
    Vault copy(syncFolder, "vault", vault.getUUID());
    if (copy.open(*key) != OpenResult::Ready)
        return kSyncLocalCopyDoesNotOpen;
    const int integrity = copy.checkIntegrity();
    // Closed before returning, as the caller goes on to copy this file.
    copy.close();
    return integrity == 2 ? 0 : kSyncLocalCopyCorrupt;
}

} // namespace

void setDefaultSyncRunSteps() { setSyncRunSteps(std::make_shared<MergeRunSteps>()); }

void MergeRunSteps::mergeAndContinue(SyncManager& manager, const std::string&)
{
    CloudManager* cloud = manager.cloudManager();
    if (!cloud->unpackSyncFile()) {
        manager.emitSyncErrorWithCode(kSyncUnpackFailed);
        return;
    }
    // Ties the later upload to the revision this run has checked, so that a remote that changed in
    // the meantime is not silently overwritten.
    cloud->setUploadPrecondition(cloud->checkedRevision());
    // Set before the task starts: runAsync copies the state into the input, and the result handler
    // accepts a result only in this state.
    manager.setState(SyncMerging);
    runAsync(manager);
}

void MergeRunSteps::runAsync(SyncManager& manager)
{
    // Everything the task needs is copied here on the application thread, because the task itself
    // must not touch the manager.
    MergeTaskInput input;
    input.vaultUuid = manager.vaultUuid();
    input.cloud = manager.sharedCloudManager();
    input.syncFolder = input.cloud->syncFolder();
    input.remoteName = input.cloud->getRemoteName();
    input.remoteType = input.cloud->getRemoteType();
    input.state = manager.state();
    input.mergeRequested = manager.mergeRequestedFor(input.cloud->mergedRevision());
    input.lastDoneTime = manager.lastDoneTime();
    input.baseName = input.cloud->mergeBaseName();

    // The callback holds the manager weakly and remembers the run number. If run 4 is abandoned
    // and run 5 has begun when the result of run 4 arrives, the numbers differ and it is dropped.
    std::weak_ptr<SyncManager> weak = manager.weak_from_this();
    const uint64_t run = manager.currentRun();
    const std::string key =
        CallbackRegistry::instance().registerCallback(&manager, [weak, run](const std::string& result) {
            auto self = weak.lock();
            if (!self || self->currentRun() != run)
                return;
            handleRealSyncResult(*self, result);
        });
    startSyncTask([input, key] {
        std::string result;
        // An exception becomes an error result. If it escaped, no result would be posted and the
        // run would stay in SyncMerging.
        try {
            result = runMergeTask(input);
        } catch (const std::exception& e) {
            KLOG(LogDebug, kTag) << "the merge task failed:" << e.what();
            result = compactJson(
                {{"sync_error_code_new", makeSyncErrorCode(input.remoteType, SyncMerging, kSyncTaskFailed)}});
        }
        CallbackRegistry::instance().postResult(key, result);
    });
}

// Decides how the run goes on after the merge: error, another attempt, nothing to do, install,
// upload, or install followed by upload.
void MergeRunSteps::handleRealSyncResult(SyncManager& manager, const std::string& text)
{
    // An abort request takes effect at this hand-off, before anything of the merge is installed or
    // uploaded.
    if (manager.abortIfRequired() || manager.state() != SyncMerging)
        return;
    nlohmann::json result = nlohmann::json::parse(text, nullptr, false);
    if (!result.is_object() || result.empty()) {
        // The vault was locked or gone when the task began.
        manager.setState(SyncIdle);
        manager.scheduleSync(-1);
        return;
    }
    CloudManager* cloud = manager.cloudManager();
    result["isFirstSync"] = cloud->getMetaString("revision").empty();
    result["cloud_id"] = cloud->getRemoteType();
    const bool localChanged = flag(result, "local_copy_changed");
    // The flag is read first on purpose: with the operands swapped, a re-keyed copy would skip the
    // call and leave the flag in the published result.
    const bool cloudChanged = flag(result, "cloud_copy_changed") || manager.cloudCopyRekeyed();
    const auto error = result.find("sync_error_code_new");
    if (error != result.end()) {
        // The last three digits carry the code. The remainder keeps the sign, so -9991 gives -991,
        // and the absolute value 991 then selects the vaults-differ event.
        const int code = error->is_number_integer() ? error->get<int>() % 1000 : 0;
        if (std::abs(code) == 991)
            manager.emitSyncOnVaultDiffer(compactJson(result));
        else
            manager.emitSyncError(compactJson(result));
        return;
    }
    auto vault = VaultManager::instance().getVault(manager.vaultUuid());
    if (!vault) {
        manager.setState(SyncIdle);
        manager.scheduleSync(-1);
        return;
    }
    // Noted before any path below can finish the run, because a run that ends well is what spends
    // the user's answer.
    manager.noteMergedWithRequest();
    int32_t dirty = DirtyClean;
    {
        auto lock = vault->lock();
        dirty = vault->dirtyMask();
    }
    const bool vaultDirty = dirty != DirtyClean;
    const bool cloudDirty = cloud->isCloudDirty();
    // The merged local copy replaces the vault when the remote brought something; the merged
    // cloud copy goes up when this device has changes or the merge wrote rows the remote lacks.
    const bool install = cloudDirty || localChanged;
    // With only localChanged set, the run installs and ends without an upload. With only
    // vaultDirty set, it uploads and leaves the vault file alone. With both set, it installs first
    // and then uploads.
    const bool upload = vaultDirty || cloudChanged;
    if (!install && !upload) {
        manager.finishSync(false);
        return;
    }
    // Kept for the "sync_done" event, which may come much later, once the upload is through. The
    // path above that changes nothing stores no result, so its event carries the times alone.
    manager.setLastResult(result);
    const auto downloads = textList(result, "attachment_download");
    if (!downloads.empty())
        cloud->downloadAttachmentsForUUIDs(downloads);
    if (install) {
        bool installed = false;
        {
            // The lock ends with this block, before applyMergedVaultMeta takes it again.
            auto lock = vault->lock();
            installed = vault->replaceWithSyncCopy();
        }
        // Stopping here keeps the merged cloud copy from going up while this device still has the
        // old vault.
        if (!installed) {
            manager.emitSyncErrorWithCode(kSyncInstallFailed);
            return;
        }
        applyMergedVaultMeta(manager, result);
        if (!upload) {
            // The merge left the remote's copy as it was: both sides now agree on it.
            cloud->keepMergeBase();
            cloud->adoptDownloadedRevision();
            manager.finishSync(true);
            return;
        }
    }
    uploadMergedCopy(manager, result);
}

// Puts the merged modification time and device on the installed vault, then tells the listeners. A
// missing or mistyped value falls back to the current time or this device's name.
void MergeRunSteps::applyMergedVaultMeta(SyncManager& manager, const nlohmann::json& result)
{
    auto vault = VaultManager::instance().getVault(manager.vaultUuid());
    if (!vault)
        return;
    const auto time = result.find("last_modified_time");
    const auto device = result.find("last_modified_device");
    {
        auto lock = vault->lock();
        vault->setLastModifiedMeta(
            time != result.end() && time->is_number() ? time->get<int64_t>() : currentTimeSeconds(),
            device != result.end() && device->is_string() ? device->get<std::string>()
                                                          : Config::getInstance().getDeviceName());
    }
    // Sent after the lock is released, so a listener that reads the vault does not have to wait
    // for this method.
    NotificationManager::instance().notify("reload", "master", manager.vaultUuid(), Vault::kPrimaryUuid);
    // Items that arrived get their site icons looked up.
    notifyLocalVaultChanged(manager.vaultUuid());
}

// Allowed only after a run stopped with differing vaults or an error. A true result means the
// upload was started, not that it is complete.
bool MergeRunSteps::overwriteCloudWithLocal(SyncManager& manager)
{
    const int state = manager.state();
    if (state != SyncVaultsDiffer && state != SyncError) {
        KLOG(LogDebug, kTag) << "overwrite failed because current state is:" << state;
        return false;
    }
    auto vault = VaultManager::instance().getVault(manager.vaultUuid());
    CloudManager* cloud = manager.cloudManager();
    // The new run number comes first, so late results of the stopped run are dropped and cannot
    // disturb this one.
    manager.beginRun();
    manager.emitSyncStarted();
    // Has to follow emitSyncStarted, which sets the state to SyncStarted.
    manager.setState(SyncOverwritingCloud);
    if (!vault) {
        manager.emitSyncErrorWithCode(kSyncLocalVaultMissing);
        return false;
    }
    // The copy of the last run may be stale or the very copy that failed its check.
    if (const int failure = freshSoundCopy(*vault, cloud->syncFolder())) {
        manager.emitSyncErrorWithCode(failure);
        return false;
    }
    // The old cloud files are removed only now that the fresh local copy has passed its check; a
    // failure before this point leaves them in place.
    Utility::deleteFileAtPath(cloud->cloudDatabasePath());
    Utility::deleteFileAtPath(cloud->cloudMetaPath());
    std::string syncCopy;
    std::string meta;
    {
        auto lock = vault->lock();
        syncCopy = vault->getSyncDatabasePath();
        meta = vault->getMetaFilePath();
    }
    if (!Utility::copyFile(syncCopy, cloud->cloudDatabasePath(), false) ||
        !Utility::copyFile(meta, cloud->cloudMetaPath(), false)) {
        KLOG(LogDebug, kTag) << "################## Sync Error #################### ";
        manager.emitSyncErrorWithCode(kSyncLocalVaultMissing);
        return false;
    }
    // No revision is required of the remote: the local copy is meant to replace whatever is there.
    cloud->setUploadPrecondition(std::nullopt);
    std::vector<std::string> uuids;
    {
        auto lock = vault->lock();
        if (vault->attachmentManager())
            uuids = vault->attachmentManager()->getExternalAttachmentUuids();
    }
    if (uuids.empty())
        cloud->uploadLatest();
    else
        cloud->uploadAttachmentsForUUIDs(uuids);
    return true;
}

// Continues a run that is already under way, so it takes no new run number and sends no start
// event. Each false return follows an error event.
bool MergeRunSteps::resumeSyncFromCopyLocalToCloud(SyncManager& manager)
{
    CloudManager* cloud = manager.cloudManager();
    auto vault = VaultManager::instance().getVault(manager.vaultUuid());
    if (!vault) {
        KLOG(LogDebug, kTag) << " Error: No localvault found with given:" << manager.vaultUuid() << " uuid.";
        manager.emitSyncErrorWithCode(kSyncLocalVaultMissing);
        return false;
    }
    if (!vault->copyToSyncFolder()) {
        manager.emitSyncErrorWithCode(kSyncLocalVaultMissing);
        return false;
    }
    std::string syncCopy;
    std::string meta;
    {
        auto lock = vault->lock();
        syncCopy = vault->getSyncDatabasePath();
        meta = vault->getMetaFilePath();
    }
    if (!Utility::copyFile(syncCopy, cloud->cloudDatabasePath(), false) ||
        !Utility::copyFile(meta, cloud->cloudMetaPath(), false)) {
        KLOG(LogDebug, kTag) << "################## Sync Error #################### ";
        manager.emitSyncErrorWithCode(kSyncLocalVaultMissing);
        return false;
    }
    std::vector<std::string> uuids;
    {
        // The lock covers the reading of the credentials, their storing and the attachment list,
        // so all of them come from the same state of the vault.
        auto lock = vault->lock();
        const std::string uuid = vault->getUUID();
        auto password = vault->getVaultInfoPassword(uuid);
        if (!password) {
            manager.emitSyncErrorWithCode(kSyncNoMasterPassword);
            return false;
        }
        auto keyFile = vault->getVaultInfoKeyfile(uuid);
        auto key = vault->getVaultInfoKey(uuid);
        if (!key) {
            manager.emitSyncErrorWithCode(kSyncNoKey);
            return false;
        }
        // The cloud copy is a byte copy of the vault, so the vault's own credentials open it.
        if (!vault->addSyncVaultInfo(*password, *key, keyFile.get())) {
            manager.emitSyncErrorWithCode(kSyncStoreCloudCredentialsFailed);
            return false;
        }
        if (vault->attachmentManager())
            uuids = vault->attachmentManager()->getExternalAttachmentUuids();
    }
    if (uuids.empty()) {
        cloud->uploadLatest();
    } else {
        manager.setState(SyncUploadingAttachments);
        cloud->uploadAttachmentsForUUIDs(uuids);
    }
    return true;
}

// Merges the cloud copy that already lies in the sync folder, without unpacking a download. The
// upload is therefore tied to the revision that copy came from.
bool MergeRunSteps::startMerge(SyncManager& manager)
{
    CloudManager* cloud = manager.cloudManager();
    manager.beginRun();
    manager.emitSyncStarted();
    cloud->setUploadPrecondition(mergedRevision(*cloud));
    manager.setState(SyncMerging);
    runAsync(manager);
    // True means only that the task was started; the outcome arrives through the callback.
    return true;
}

} // namespace Kelvra
