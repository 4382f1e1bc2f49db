// The "sync" events of a sync manager, each with the state it leaves the manager in.
#include "sync/CloudManager.h"
#include "sync/SyncErrorCode.h"
#include "sync/SyncManager.h"

#include "notify/NotificationManager.h"
#include "utils/JsonText.h"

namespace Kelvra {

namespace {

// Without a cloud manager the id falls back to 1, so "cloud_id" is present in the events even
// then.
int cloudId(const CloudManager* cloud) { return cloud ? cloud->getRemoteType() : 1; }

} // namespace

void SyncManager::publish(const char* name, const std::string& data)
{
    NotificationManager::instance().notify(name, "sync", data, vaultUuid_);
}

void SyncManager::emitSyncStarted()
{
    // The state changes before the event goes out, so a listener that asks for state() on hearing
    // it finds the new one.
    setState(SyncStarted);
    setErrorInfo(std::string());
    publish("sync_started", compactJson({{"cloud_id", cloudId(cloudManager_.get())}}));
}

void SyncManager::emitSyncAbored()
{
    setState(SyncAborted);
    setErrorInfo(std::string());
    publish("sync_aborted", compactJson({{"cloud_id", cloudId(cloudManager_.get())}}));
}

void SyncManager::emitSyncCloudIsEmpty()
{
    setState(SyncCloudEmpty);
    const int type = cloudId(cloudManager_.get());
    const std::string data = compactJson(
        {{"cloud_id", type}, {"sync_error_code_new", makeSyncErrorCode(type, SyncCloudEmpty, kSyncRemoteFileMissing)}});
    // The stored text and the published one are the same, so a later reader of the error info sees
    // what the listeners got.
    setErrorInfo(data);
    publish("sync_cloud_empty", data);
}

void SyncManager::emitSyncError(const std::string& text)
{
    setState(SyncError);
    // Parsing runs without exceptions: text that is not a JSON object is stored and published as
    // it came, without a "cloud_id".
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    std::string data = text;
    if (parsed.is_object()) {
        parsed["cloud_id"] = cloudId(cloudManager_.get());
        data = compactJson(parsed);
    }
    setErrorInfo(data);
    publish("sync_error", data);
}

void SyncManager::emitSyncErrorWithCode(int code)
{
    setState(SyncError);
    const int type = cloudId(cloudManager_.get());
    const std::string data =
        compactJson({{"cloud_id", type}, {"sync_error_code_new", makeSyncErrorCode(type, SyncError, code)}});
    setErrorInfo(data);
    publish("sync_error", data);
}

void SyncManager::emitSyncOnVaultDiffer(const std::string& text)
{
    setState(SyncVaultsDiffer);
    // No id is added here: the caller has already put "cloud_id" into the text.
    setErrorInfo(text);
    publish("sync_vault_differ", text);
}

// The result of a merge travels with the "sync_done" of the run that applied it only: a later
// run that changed nothing reports its times alone, not the old counters.
void SyncManager::emitSyncDone(int64_t attempt, int64_t done)
{
    nlohmann::json data = lastResult_.is_object() ? std::move(lastResult_) : nlohmann::json::object();
    lastResult_ = nlohmann::json();
    data["sync_last_done_time"] = static_cast<uint64_t>(done);
    data["sync_last_attempt_time"] = static_cast<uint64_t>(attempt);
    // An abort request that came too late to stop this run ends with it; left set, it would still
    // be pending when the next run begins.
    abortRequested_ = false;
    setState(SyncIdle);
    setErrorInfo(std::string());
    publish("sync_done", compactJson(data));
}

} // namespace Kelvra
