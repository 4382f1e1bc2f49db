#pragma once

#include "sync/CloudManagerOwner.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Kelvra {

class CloudManager;
class RemoteAdaptor;

// SyncState values.
enum SyncState : int {
    SyncIdle = 0,
    SyncStarted = 1,
    SyncCloudEmpty = 2,
    SyncRequestingLatest = 3,
    SyncOverwritingCloud = 6,
    SyncUploadingAttachments = 7,
    SyncUploaded = 8,
    SyncMerging = 9,
    SyncVaultsDiffer = 11,
    SyncAborted = 14,
    SyncError = 15,
    SyncCompleting = 16,
    SyncClearingCloud = 17,
};

// The sync of one vault: at most one run at a time through its states, scheduled on the core's
// Timer, stoppable at its next hand-off, every outcome published as a "sync" event.
//
// Threads: the state, the timers and the cloud manager's handlers belong to the application
// thread; calls from other threads are queued there in order. A run that makes no progress for
// the stall time is abandoned and scheduled again. The manager is deleted on the application
// thread, whoever lets go of it last.
class SyncManager : public CloudManagerOwner, public std::enable_shared_from_this<SyncManager> {
public:
    static std::shared_ptr<SyncManager> create(const std::string& vaultUuid, const std::string& vaultFolder,
                                               std::shared_ptr<RemoteAdaptor> remote);
    ~SyncManager() override;

    // Any thread. -1 is the default delay (600 s, 15 s on a mobile device).
    void scheduleSync(int seconds);
    bool requestAbort(int seconds);
    // Stops for good and removes the vault's sync data; stop() keeps the data.
    void disable();
    void stop();
    bool clearCloudData();
    bool updateAuthentication(const std::string& authJson);
    int attachmentDownloadStatus(const std::string& attachmentUuid);
    bool overwriteCloudWithLocal();
    bool resumeSyncFromCopyLocalToCloud();
    // The local copy replaces the cloud's, as a run of its own; false while another run goes on.
    bool uploadLocalCopyToCloud();
    bool startMerge();

    bool isRunning() const;
    bool isError() const;
    int state() const { return state_; }
    std::string syncErrorInfo() const;
    bool mergeRequested() const { return mergeRequested_; }
    // The answer holds for the cloud copy the user was shown: the revision it came from.
    void setMergeRequested();
    // Whether a merge of the copy from `revision` may skip the relation check; an answer given
    // for another copy (the remote changed since) is dropped.
    bool mergeRequestedFor(const std::string& revision);
    // The one-time "merge anyway" answer is spent when a run that merged with it ends well; a
    // run that failed, or that had nothing to merge, leaves it for the next one.
    void clearMergeRequested() { mergeRequested_ = false; }
    void noteMergedWithRequest() { mergedWithRequest_ = mergeRequested_; }
    // The cloud copy was given this device's password outside a merge: it must go up. The mark
    // stays until an upload of the vault file went through.
    void setCloudCopyRekeyed() { cloudCopyRekeyed_ = true; }
    bool cloudCopyRekeyed() const { return cloudCopyRekeyed_; }
    std::shared_ptr<CloudManager> sharedCloudManager() const { return cloudManager_; }
    int getRemoteType() const;
    bool isDisabled() const { return disabled_; }
    CloudManager* cloudManager() const { return cloudManager_.get(); }

    std::string vaultUuid() const override { return vaultUuid_; }
    int64_t lastDoneTime() const override;
    int64_t lastAttemptTime() const override;

    // Outcomes of the cloud manager (application thread).
    void handleLatestRequestDone(const std::string& reply) override;
    void handleLatestRequestFailed(const std::string& reply) override;
    void handleLatestRequestFileNotFound() override;
    void handleUploadReqestDone(const std::string& reply) override;
    void handleUploadRequestFailed(const std::string& reply) override;
    void handleUploadConflict() override;
    void handleTransferProgress() override;

    // Steps of a run (application thread), for the run steps of the merge.
    // Every run gets a number; results that arrive for an earlier run are dropped.
    uint64_t beginRun();
    uint64_t currentRun() const { return run_; }
    void setState(int state);
    bool abortIfRequired();
    void finishSync(bool changed);
    void setLastResult(nlohmann::json result);
    void emitSyncStarted();
    void emitSyncAbored();
    void emitSyncCloudIsEmpty();
    void emitSyncError(const std::string& text);
    void emitSyncErrorWithCode(int code);
    void emitSyncOnVaultDiffer(const std::string& text);
    void emitSyncDone(int64_t attempt, int64_t done);

    // Seconds without progress after which a run is abandoned (default 1800).
    static void setStallSeconds(int seconds);

private:
    SyncManager(const std::string& vaultUuid, const std::string& vaultFolder, std::shared_ptr<RemoteAdaptor> remote);

    void scheduleSyncNow(int seconds);
    void abandonRun();
    bool requestAbortNow(int seconds);
    void startSync();
    void armWatchdog();
    void onWatchdog(uint64_t generation);
    void publish(const char* name, const std::string& data);
    void setErrorInfo(const std::string& info);
    std::weak_ptr<SyncManager> weakSelf() { return weak_from_this(); }

    const std::string vaultUuid_;
    std::shared_ptr<CloudManager> cloudManager_;
    // Application thread only.
    int64_t abortRequestTime_;
    int abortDelay_ = 0;
    std::string timerKey_;
    std::string watchdogKey_;
    uint64_t progress_ = 0;
    uint64_t run_ = 0;
    int conflictsInARow_ = 0;
    bool mergedWithRequest_ = false;
    nlohmann::json lastResult_;
    // Read from any thread.
    std::atomic<int> state_{SyncIdle};
    std::atomic<bool> abortRequested_{false};
    std::atomic<bool> disabled_{false};
    std::atomic<bool> mergeRequested_{false};
    std::atomic<bool> cloudCopyRekeyed_{false};
    mutable std::mutex infoMutex_;
    std::string syncErrorInfo_;
    std::string mergeRequestRevision_;
};

bool isIdleSyncState(int state);

} // namespace Kelvra
