/*
 * Drives the sync of one vault as a state machine. A timer calls startSync, the cloud manager
 * answers through the handle methods, and these finish the run, report an error or pass control to
 * the installed SyncRunSteps. scheduleSync and requestAbort may be called from other threads and
 * post their work to the application thread. A run is not cut off in the middle: an abort sets a
 * flag that abortIfRequired reads when the next result arrives. Runs are numbered so that results
 * of an abandoned one cannot finish a later one.
 */
#include "sync/SyncManager.h"

#include "sync/AppThread.h"
#include "sync/CloudManager.h"
#include "sync/SyncErrorCode.h"
#include "sync/SyncRunSteps.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/AppExiting.h"
#include "utils/Clock.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Timer.h"
#include "utils/Utility.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <climits>
#include <cstdlib>

namespace Kelvra {

namespace {

constexpr const char* kTag = "SyncManager";
constexpr int kDefaultDelay = 600;
constexpr int kMobileDelay = 15;
constexpr int kMaxConflictsInARow = 5;

// Atomic because the limit may be set on one thread while armWatchdog reads it on another. A new
// value counts from the next arming; a timer already set keeps the old one.
std::atomic<int>& stallSeconds()
{
    static std::atomic<int> seconds{1800};
    return seconds;
}

std::mutex& stepsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SyncRunSteps>& installedSteps()
{
    static std::shared_ptr<SyncRunSteps> steps;
    return steps;
}

} // namespace

void setSyncRunSteps(std::shared_ptr<SyncRunSteps> steps)
{
    std::lock_guard<std::mutex> lock(stepsMutex());
    installedSteps() = std::move(steps);
}

// Returns a shared pointer by value, so steps in use stay alive if setSyncRunSteps replaces them
// meanwhile.
std::shared_ptr<SyncRunSteps> syncRunSteps()
{
    std::lock_guard<std::mutex> lock(stepsMutex());
    return installedSteps();
}

// Idle means that a new run may start, so error and aborted states belong here too. A state that
// is not listed counts as running: a new final state must be added, or startSync would refuse to
// leave it.
bool isIdleSyncState(int state)
{
    switch (state) {
    case SyncIdle:
    case SyncCloudEmpty:
    case SyncVaultsDiffer:
    case SyncAborted:
    case SyncError:
    case SyncCompleting:
        return true;
    default:
        return false;
    }
}

void SyncManager::setStallSeconds(int seconds) { stallSeconds() = seconds; }

std::shared_ptr<SyncManager> SyncManager::create(const std::string& vaultUuid, const std::string& vaultFolder,
                                                 std::shared_ptr<RemoteAdaptor> remote)
{
    // Deleted on the application thread, so that no handler of it is running meanwhile.
    return std::shared_ptr<SyncManager>(new SyncManager(vaultUuid, vaultFolder, std::move(remote)),
                                        [](SyncManager* manager) { runOnAppThread([manager] { delete manager; }); });
}

SyncManager::SyncManager(const std::string& vaultUuid, const std::string& vaultFolder,
                         std::shared_ptr<RemoteAdaptor> remote)
    : vaultUuid_(vaultUuid), abortRequestTime_(currentTimeSeconds())
{
    const std::string syncFolder = Config::getInstance().getSyncPathForVault(vaultUuid_);
    cloudManager_ = std::make_shared<CloudManager>(vaultFolder, syncFolder, std::move(remote), this);
}

// The timer callbacks hold only weak pointers, so one that fires late does nothing; cancelling
// just removes the waiting entries.
SyncManager::~SyncManager()
{
    Timer::get_shared_instance().invalidateCallForKey(timerKey_);
    Timer::get_shared_instance().invalidateCallForKey(watchdogKey_);
}

bool SyncManager::isRunning() const { return !isIdleSyncState(state_); }

bool SyncManager::isError() const
{
    // Read once, so that the three comparisons see the same value even if the state changes
    // meanwhile.
    const int s = state_;
    return s == SyncCloudEmpty || s == SyncVaultsDiffer || s == SyncError;
}

std::string SyncManager::syncErrorInfo() const
{
    // The text is copied under the lock, since setErrorInfo may replace it while another thread
    // asks.
    std::lock_guard<std::mutex> lock(infoMutex_);
    return syncErrorInfo_;
}

void SyncManager::setErrorInfo(const std::string& info)
{
    std::lock_guard<std::mutex> lock(infoMutex_);
    syncErrorInfo_ = info;
}

int SyncManager::getRemoteType() const { return cloudManager_ ? cloudManager_->getRemoteType() : 0; }

int64_t SyncManager::lastDoneTime() const
{
    return cloudManager_ ? cloudManager_->getMetaInt("sync_last_done_time", 0) : 0;
}

int64_t SyncManager::lastAttemptTime() const
{
    return cloudManager_ ? cloudManager_->getMetaInt("sync_last_attempt_time", 0) : 0;
}

// Posts the request with a weak pointer, so a manager released before it runs is not kept alive by
// it.
void SyncManager::scheduleSync(int seconds)
{
    std::weak_ptr<SyncManager> weak = weakSelf();
    runOnAppThread([weak, seconds] {
        if (auto self = weak.lock())
            self->scheduleSyncNow(seconds);
    });
}

void SyncManager::scheduleSyncNow(int seconds)
{
    // -1 stands for the default delay: 15 seconds on mobile, 600 elsewhere.
    if (seconds == -1)
        seconds = Config::getInstance().isMobile() ? kMobileDelay : kDefaultDelay;
    Timer& timer = Timer::get_shared_instance();
    // The waiting timer goes first, so at most one start is pending and the last call wins, even
    // if it asks for a later time. The early returns below therefore leave nothing scheduled.
    timer.invalidateCallForKey(timerKey_);
    timerKey_.clear();
    if (disabled_)
        return;
    // Vaults that differ wait for the user's answer; until setMergeRequested has been called, no
    // run is scheduled.
    if (state_ == SyncVaultsDiffer && !mergeRequested_)
        return;
    // While a run goes on no timer is set. The request becomes an abort that remembers the delay,
    // and abortIfRequired schedules the new run once the old one has stopped.
    if (requestAbortNow(seconds))
        return;
    std::weak_ptr<SyncManager> weak = weakSelf();
    timerKey_ = timer.callFunctionAfter(
        [weak](const std::string&) {
            if (auto self = weak.lock())
                self->startSync();
        },
        seconds, std::string());
}

bool SyncManager::requestAbort(int seconds)
{
    if (onAppThread())
        return requestAbortNow(seconds);
    // Off the application thread the request is carried out later, so the answer is worked out
    // from the state at this moment.
    const bool answer = abortRequested_ || !isIdleSyncState(state_);
    std::weak_ptr<SyncManager> weak = weakSelf();
    runOnAppThread([weak, seconds] {
        if (auto self = weak.lock())
            self->requestAbortNow(seconds);
    });
    return answer;
}

// With no run to stop, the answer only tells whether an earlier request is still waiting. During a
// run the newest request replaces the time and delay of the one before.
bool SyncManager::requestAbortNow(int seconds)
{
    if (isIdleSyncState(state_))
        return abortRequested_;
    abortRequested_ = true;
    abortRequestTime_ = currentTimeSeconds();
    abortDelay_ = seconds;
    return true;
}

// Result handlers call this first and must return at once on true, because the run is then over
// for them. On app exit the run is reported as aborted and no further one is scheduled.
bool SyncManager::abortIfRequired()
{
    if (isAppExiting()) {
        KLOG(LogDebug, kTag) << "!!!ABORTING THREAD DUE TO APP EXIT!!!"
                             << "sync aborted";
        abortRequested_ = false;
        emitSyncAbored();
        return true;
    }
    // A disabled manager stops silently: nothing is emitted or scheduled, and the request flag
    // stays set.
    if (disabled_)
        return true;
    if (!abortRequested_) {
        KLOG(LogDebug, kTag) << "------------>  no need to abort continuee";
        return false;
    }
    // Must be cleared before scheduleSyncNow below. In an idle state requestAbortNow returns this
    // flag, and on true no timer would be set.
    abortRequested_ = false;
    emitSyncAbored();
    // The delay counts from the request, not from now: 60 seconds asked for 20 seconds ago leave
    // 40, and a delay already past leaves 0. Taking the absolute value keeps the wait within the
    // delay even if the clock was set back.
    const int64_t elapsed = std::llabs(currentTimeSeconds() - abortRequestTime_);
    const int64_t remaining = std::max<int64_t>(0, abortDelay_ - elapsed);
    KLOG(LogDebug, kTag) << "------------> foundtime" << remaining;
    scheduleSyncNow(static_cast<int>(std::min<int64_t>(remaining, INT_MAX)));
    return true;
}

void SyncManager::startSync()
{
    if (!isIdleSyncState(state_) || disabled_)
        return;
    auto vault = VaultManager::instance().getVault(vaultUuid_);
    // A closed or missing vault is no error; the sync is tried again after the default delay.
    if (!vault || !vault->isOpen()) {
        setState(SyncIdle);
        scheduleSyncNow(-1);
        return;
    }
    beginRun();
    emitSyncStarted();
    setState(SyncRequestingLatest);
    // Drops the precondition that the first upload of an earlier run may have left, see
    // handleLatestRequestFileNotFound.
    cloudManager_->setUploadPrecondition(std::nullopt);
    cloudManager_->requestLatest();
}

// Comes before the first request of a run, so that the cloud manager already has the new number
// when results arrive.
uint64_t SyncManager::beginRun()
{
    mergedWithRequest_ = false;
    cloudManager_->setRun(++run_);
    // Failed attempts count as attempts too.
    cloudManager_->setMetaInt("sync_last_attempt_time", currentTimeSeconds());
    return run_;
}

void SyncManager::setState(int state)
{
    state_ = state;
    // Raised before arming, because armWatchdog captures the value. A timer set for the earlier
    // state then no longer matches.
    ++progress_;
    armWatchdog();
}

// A long attachment queue stays in one state for as long as it takes; each file it finishes
// shows that the run is alive.
void SyncManager::handleTransferProgress()
{
    ++progress_;
    armWatchdog();
}

// While a run goes on, each change of state (or finished transfer) restarts the watch; a run
// that makes no progress for the stall time has lost a result and would block every later run.
void SyncManager::armWatchdog()
{
    Timer& timer = Timer::get_shared_instance();
    timer.invalidateCallForKey(watchdogKey_);
    watchdogKey_.clear();
    if (isIdleSyncState(state_))
        return;
    std::weak_ptr<SyncManager> weak = weakSelf();
    const uint64_t generation = progress_;
    watchdogKey_ = timer.callFunctionAfter(
        [weak, generation](const std::string&) {
            if (auto self = weak.lock())
                self->onWatchdog(generation);
        },
        stallSeconds(), std::string());
}

void SyncManager::onWatchdog(uint64_t generation)
{
    // A timer armed at progress 7 acts only if progress is still 7; after any change of state or
    // finished transfer it is out of date.
    if (generation != progress_ || isIdleSyncState(state_) || disabled_)
        return;
    KLOG(LogDebug, kTag) << "the sync run made no progress in state" << state_.load() << "and is abandoned";
    abandonRun();
    scheduleSyncNow(-1);
}

void SyncManager::abandonRun()
{
    // A late result of the abandoned run, such as the end of its upload chain, must not finish a later run.
    cloudManager_->setRun(++run_);
    cloudManager_->cancelPendingResults();
    // A waiting request has no later result to serve it, and left set it would keep the following
    // scheduleSyncNow from setting a timer.
    abortRequested_ = false;
    emitSyncAbored();
}

// The answer holds only for the revision merged at this time. It is stored before the flag goes
// up, since mergeRequestedFor compares it as soon as the flag is set.
void SyncManager::setMergeRequested()
{
    {
        std::lock_guard<std::mutex> lock(infoMutex_);
        mergeRequestRevision_ = cloudManager_->mergedRevision();
    }
    mergeRequested_ = true;
}

// An answer given at revision "r5" is true for "r5" only. Asked about "r6", it is dropped for
// good, and a new answer is needed.
bool SyncManager::mergeRequestedFor(const std::string& revision)
{
    if (!mergeRequested_)
        return false;
    std::lock_guard<std::mutex> lock(infoMutex_);
    if (revision == mergeRequestRevision_)
        return true;
    KLOG(LogDebug, kTag) << "the merge-anyway answer was given for another copy of the remote and is dropped";
    mergeRequested_ = false;
    return false;
}

// changed is true after an upload and false if there was nothing to do. It decides whether the
// time of the last completed sync moves.
void SyncManager::finishSync(bool changed)
{
    setState(SyncCompleting);
    setErrorInfo(std::string());
    if (auto vault = VaultManager::instance().getVault(vaultUuid_)) {
        auto lock = vault->lock();
        vault->markDirty(DirtyClean, false);
    }
    cloudManager_->setCloudDirty(false);
    cloudManager_->setMetaString("sync_error_code_new", "0");
    const int64_t now = currentTimeSeconds();
    cloudManager_->setMetaInt("sync_last_attempt_time", now);
    int64_t done = now;
    if (changed) {
        cloudManager_->setMetaInt("sync_last_done_time", now);
    } else {
        // Without a change the old time stays: with 1000 stored and now 5000, the attempt is
        // reported as 5000 and done as 1000. If nothing was stored yet, both are 5000.
        done = cloudManager_->getMetaInt("sync_last_done_time", 0);
        if (done == 0) {
            done = now;
            cloudManager_->setMetaInt("sync_last_done_time", now);
        }
    }
    conflictsInARow_ = 0;
    // Only a run that merged with the answer uses it up; one given but not yet used stays for the
    // next run.
    if (mergedWithRequest_)
        mergeRequested_ = false;
    mergedWithRequest_ = false;
    emitSyncDone(now, done);
    scheduleSyncNow(-1);
}

void SyncManager::setLastResult(nlohmann::json result) { lastResult_ = std::move(result); }

// Ends sync for good, where stop only halts the work: it also clears the cloud manager and takes
// the sync info out of the vault. disabled_ goes up first, so that a timer or result arriving
// meanwhile does nothing.
void SyncManager::disable()
{
    disabled_ = true;
    abortRequested_ = true;
    cloudManager_->clear();
    if (auto vault = VaultManager::instance().getVault(vaultUuid_)) {
        auto lock = vault->lock();
        if (vault->isOpen())
            vault->removeSyncVaultInfo();
    }
}

void SyncManager::stop()
{
    disabled_ = true;
    abortRequested_ = true;
    cloudManager_->stop();
    std::weak_ptr<SyncManager> weak = weakSelf();
    // The timer keys are changed by the scheduling code on the application thread, so they are
    // read there as well.
    runOnAppThread([weak] {
        if (auto self = weak.lock()) {
            Timer::get_shared_instance().invalidateCallForKey(self->timerKey_);
            Timer::get_shared_instance().invalidateCallForKey(self->watchdogKey_);
        }
    });
}

bool SyncManager::clearCloudData()
{
    std::weak_ptr<SyncManager> weak = weakSelf();
    runOnAppThread([weak] {
        if (auto self = weak.lock()) {
            Timer::get_shared_instance().invalidateCallForKey(self->timerKey_);
            self->timerKey_.clear();
            // This state is not idle, so isRunning is true during the clearing and startSync
            // refuses to begin a run.
            self->setState(SyncClearingCloud);
        }
    });
    return cloudManager_->clearAllDataFromAdaptor();
}

bool SyncManager::updateAuthentication(const std::string& authJson)
{
    // Another account may hold another vault: its file is checked for relation again, merged
    // without the copy agreed with the old account, and a run under way for the old one stops
    // at its next hand-off.
    mergeRequested_ = false;
    cloudCopyRekeyed_ = false;
    cloudManager_->dropMergeBase();
    // With delay 0 the next run follows as soon as the current one has stopped. If none is under
    // way, this starts nothing, and the caller has to schedule.
    requestAbort(0);
    if (!cloudManager_->remote())
        return false;
    cloudManager_->remote()->setAuthentication(authJson);
    return true;
}

int SyncManager::attachmentDownloadStatus(const std::string& attachmentUuid)
{
    return cloudManager_->checkIfAttachmentIsInDownloadQueue(attachmentUuid);
}

// Like the next method and startMerge, answers false without doing anything if no run steps are
// installed.
bool SyncManager::overwriteCloudWithLocal()
{
    auto steps = syncRunSteps();
    return steps && steps->overwriteCloudWithLocal(*this);
}

bool SyncManager::resumeSyncFromCopyLocalToCloud()
{
    auto steps = syncRunSteps();
    return steps && steps->resumeSyncFromCopyLocalToCloud(*this);
}

// Begun outside a run, the upload's result would belong to whichever run started next and be
// dropped by it.
bool SyncManager::uploadLocalCopyToCloud()
{
    // A run under way or a disabled manager is refused before the run number or state changes.
    if (!isIdleSyncState(state_) || disabled_)
        return false;
    beginRun();
    emitSyncStarted();
    setState(SyncOverwritingCloud);
    cloudManager_->setUploadPrecondition(std::nullopt);
    return resumeSyncFromCopyLocalToCloud();
}

bool SyncManager::startMerge()
{
    auto steps = syncRunSteps();
    return steps && steps->startMerge(*this);
}

void SyncManager::handleLatestRequestDone(const std::string& reply)
{
    // The state test also drops an answer that arrives after the run has moved on.
    if (abortIfRequired() || state_ != SyncRequestingLatest)
        return;
    auto vault = VaultManager::instance().getVault(vaultUuid_);
    if (!vault)
        return;
    int32_t dirty = 0;
    {
        // The mask is copied so that the vault is not locked while the merge runs.
        auto lock = vault->lock();
        dirty = vault->dirtyMask();
    }
    // Neither side has changes, so the run ends without a merge or upload and keeps the last done
    // time.
    if (dirty == DirtyClean && !cloudManager_->isCloudDirty()) {
        finishSync(false);
        return;
    }
    auto steps = syncRunSteps();
    if (!steps) {
        KLOG(LogDebug, kTag) << "the vault needs a merge and none is installed";
        emitSyncErrorWithCode(kSyncMergeFailed);
        return;
    }
    steps->mergeAndContinue(*this, reply);
}

void SyncManager::handleLatestRequestFailed(const std::string& reply)
{
    if (abortIfRequired())
        return;
    emitSyncError(reply);
    scheduleSyncNow(-1);
}

void SyncManager::handleLatestRequestFileNotFound()
{
    if (abortIfRequired())
        return;
    // A stored revision shows that the file was there before, so its absence is reported as an
    // emptied cloud and not filled again. Without a revision this is the first sync, and the local
    // copy is uploaded.
    if (!cloudManager_->getMetaString("revision").empty()) {
        emitSyncCloudIsEmpty();
        return;
    }
    // The first upload must not replace a file that another device puts there meanwhile.
    cloudManager_->setUploadPrecondition(std::string());
    auto steps = syncRunSteps();
    if (!steps) {
        KLOG(LogDebug, kTag) << "the first upload needs the run steps of the merge and none are installed";
        emitSyncErrorWithCode(kSyncMergeFailed);
        return;
    }
    steps->resumeSyncFromCopyLocalToCloud(*this);
}

void SyncManager::handleUploadReqestDone(const std::string& reply)
{
    if (abortIfRequired())
        return;
    // Comes before the new revision is stored, as the file in the sync folder must be the one that
    // revision names.
    if (!Utility::copyFile(cloudManager_->uploadFilePath(), cloudManager_->syncFilePath(), false)) {
        // The sync folder would hold an older file under the uploaded revision.
        KLOG(LogDebug, kTag) << "the uploaded vault file cannot be kept in the sync folder";
        cloudManager_->forgetUploadedRevision();
        emitSyncErrorWithCode(kSyncLocalVaultMissing);
        scheduleSyncNow(-1);
        return;
    }
    setState(SyncUploaded);
    cloudCopyRekeyed_ = false;
    cloudManager_->keepMergeBase();
    const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
    const auto revision = parsed.is_object() ? parsed.find("revision") : parsed.end();
    // A reply without a text revision stores an empty one, so that the old revision is not kept
    // for the new file.
    cloudManager_->setMetaString("revision", parsed.is_object() && revision != parsed.end() && revision->is_string()
                                                 ? revision->get<std::string>()
                                                 : std::string());
    finishSync(true);
}

void SyncManager::handleUploadRequestFailed(const std::string& reply)
{
    if (abortIfRequired())
        return;
    emitSyncError(reply);
    scheduleSyncNow(-1);
}

// Another device uploaded between this run's revision check and its upload: the run starts over,
// downloads that file and merges again. The vault's dirty mask is still as it was.
void SyncManager::handleUploadConflict()
{
    if (abortIfRequired())
        return;
    // The count carries over from run to run until finishSync resets it. Conflicts one to five
    // start over at once; the sixth in a row is reported as an error and waits for the default
    // delay.
    if (++conflictsInARow_ > kMaxConflictsInARow) {
        conflictsInARow_ = 0;
        emitSyncErrorWithCode(kSyncRemoteChanged);
        scheduleSyncNow(-1);
        return;
    }
    // startSync refuses any state that is not idle, so the state goes back first. The new run then
    // gets its own number.
    setState(SyncIdle);
    startSync();
}

} // namespace Kelvra
