/*
 * Checks, fetches and uploads one vault's file through asynchronous workers; each reply either
 * starts the next step or ends in a call on the owner. A check compares the remote's revision with
 * two stored ones: "revision", the state last synced, and "download_revision", which belongs to
 * the file last fetched into the sync folder. An upload run begins with the attachment queue,
 * whose empty result starts the packing and sending of the vault file. Vault file steps and
 * attachment uploads are bound to the current run, so late results of a replaced run are ignored.
 * The workers share one database connection and stay null if it did not open, which is why the
 * request methods test them.
 */
#include "sync/CloudManager.h"

#include "db/Connection.h"
#include "notify/NotificationManager.h"
#include "sync/CloudAuthStore.h"
#include "sync/CloudManagerOwner.h"
#include "sync/CloudMetaDb.h"
#include "sync/CloudWorker.h"
#include "sync/DownloadWorker.h"
#include "sync/SyncErrorCode.h"
#include "sync/UploadWorker.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/FormatString.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "utils/UuidText.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr const char* kTag = "CloudManager";

// Adds "sync_error_code_new" to a failed reply; false when its error keys are no numbers.
bool addSyncErrorCode(nlohmann::json& reply, int remoteType)
{
    // The caller must have made sure that "error_code" is present, because the iterator is
    // dereferenced without a test. A null or textual code gives false and leaves the reply
    // unchanged, so the caller can still pass on the raw text.
    const auto code = reply.find("error_code");
    const auto state = reply.find("error_state");
    if (!code->is_number_integer() || (state != reply.end() && !state->is_number_integer()))
        return false;
    // A reply without "error_state" is filed under step 4; one with "error_state" 2 is filed under
    // step 2.
    const int step = state == reply.end() ? 4 : state->get<int>();
    reply["sync_error_code_new"] = makeSyncErrorCode(remoteType, step, code->get<int>());
    return true;
}

// A null "error_code" counts as no error, so such a reply goes on down the success path.
bool hasErrorCode(const nlohmann::json& reply)
{
    const auto code = reply.find("error_code");
    return code != reply.end() && !code->is_null();
}

// Call it only after addSyncErrorCode returned true: get<int>() throws on a value that is not a
// number, and the key has to exist.
bool isRemoteFileMissing(const nlohmann::json& reply)
{
    const int code = reply["error_code"].get<int>();
    return code == 404 || code == 409;
}

// Gives "" both for an absent key and for a value of another type, so a reply without a usable
// revision reads as an empty revision.
std::string textOr(const nlohmann::json& reply, const char* key)
{
    const auto value = reply.find(key);
    return value != reply.end() && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

// Both folder paths must end in a separator, since file names are appended to them directly. The
// owner is asked for its vault uuid in here, so it must be able to answer before this constructor
// returns.
CloudManager::CloudManager(const std::string& vaultFolder, const std::string& syncFolder,
                           std::shared_ptr<RemoteAdaptor> remote, CloudManagerOwner* owner)
    : owner_(owner), remote_(std::move(remote)), vaultFolder_(vaultFolder), syncFolder_(syncFolder)
{
    Utility::createDirAtPath(syncFolder_, true);
    std::string error;
    db::ConnectionPtr opened = db::openConnection(syncFolder_ + "syncmeta.db", &error, true);
    if (!opened) {
        KLOG(LogDebug, kTag) << "sync meta db could not be opened. " << error;
        // Leaves the connection, the workers and the meta store null, which is the state
        // isUsable() reports as false.
        return;
    }
    connection_ = std::shared_ptr<sqlite3>(opened.release(), db::ConnectionCloser());
    downloadWorker_ = std::make_shared<DownloadWorker>(connection_, remote_);
    uploadWorker_ = std::make_shared<UploadWorker>(connection_, remote_);
    cloudWorker_ = std::make_shared<CloudWorker>(connection_, remote_);
    metaDb_ = std::make_shared<CloudMetaDb>(connection_);
    if (remote_) {
        // The store outlives this manager while an adaptor call that may refresh still runs.
        authStore_ = std::make_shared<CloudAuthStore>(owner_->vaultUuid(), remote_->getRemoteType());
        // The adaptor's callback holds the store weakly: lock() keeps it alive for the length of
        // one refresh, and a refresh that comes after the store is gone does nothing.
        std::weak_ptr<CloudAuthStore> store = authStore_;
        remote_->setAuthRefreshCallback([store](const std::string& newAuth) {
            if (auto alive = store.lock())
                alive->onRefreshAuth(newAuth);
        });
    }
    downloadWorker_->start();
    KLOG(LogDebug, kTag) << "sync meta db has been opened." << vaultFolder_;
}

CloudManager::~CloudManager()
{
    // The adaptor is shared and can outlive this manager, so it must not keep a callback made for
    // it.
    if (remote_)
        remote_->setAuthRefreshCallback(nullptr);
}

bool CloudManager::isUsable() const { return connection_ != nullptr; }

std::string CloudManager::cloudMetaPath() const { return syncFolder_ + getRemoteName() + ".json"; }
std::string CloudManager::cloudDatabasePath() const { return syncFolder_ + getRemoteName() + ".kelvradb"; }
std::string CloudManager::syncFilePath() const { return syncFolder_ + getRemoteName() + ".kelvradbsync"; }
std::string CloudManager::uploadFilePath() const { return syncFolder_ + getRemoteName() + ".kelvradbupload"; }
std::string CloudManager::mergeBaseName() const { return getRemoteName() + "-agreed"; }

void CloudManager::keepMergeBase()
{
    const std::string database = syncFolder_ + mergeBaseName() + ".kelvradb";
    const std::string meta = syncFolder_ + mergeBaseName() + ".json";
    // A base that is not the agreed copy would make old values look like new edits: none is better.
    if (!Utility::copyFile(cloudDatabasePath(), database, false) || !Utility::copyFile(cloudMetaPath(), meta, false)) {
        // Both files go even if only one copy failed, because a database beside the header of
        // another revision is no usable pair.
        Utility::deleteFileAtPath(database);
        Utility::deleteFileAtPath(meta);
    }
}

void CloudManager::dropMergeBase()
{
    Utility::deleteFileAtPath(syncFolder_ + mergeBaseName() + ".kelvradb");
    Utility::deleteFileAtPath(syncFolder_ + mergeBaseName() + ".json");
}

int CloudManager::getRemoteType() const { return remote_ ? remote_->getRemoteType() : RemoteFolderLegacy; }

std::string CloudManager::getRemoteName() const { return remote_ ? remote_->getRemoteName() : std::string(); }

void CloudManager::setCloudDirty(bool dirty)
{
    // The atomic serves quick reads from other threads; the meta table keeps the flag across
    // restarts.
    cloudDirty_ = dirty;
    setMetaString("sync_vault_dirty", dirty ? "1" : "0");
}

// Without an open database the getters return the default and the setters return false, so callers
// need no check of their own.
std::string CloudManager::getMetaString(const std::string& key, const std::string& defaultValue)
{
    return metaDb_ ? metaDb_->getString(key, defaultValue) : defaultValue;
}
int64_t CloudManager::getMetaInt(const std::string& key, int64_t defaultValue)
{
    return metaDb_ ? metaDb_->getInt(key, defaultValue) : defaultValue;
}
bool CloudManager::setMetaString(const std::string& key, const std::string& value)
{
    return metaDb_ && metaDb_->setString(key, value);
}
bool CloudManager::setMetaInt(const std::string& key, int64_t value) { return metaDb_ && metaDb_->setInt(key, value); }

std::function<void(const std::string&)> CloudManager::forThisRun(void (CloudManager::*handler)(const std::string&))
{
    // The run number is copied when the call is made and compared when its result arrives. A
    // callback made in run 3 that fires after setRun(4) finds 3 != 4 and is dropped. It captures
    // this as a raw pointer, so the manager must still exist whenever the callback runs.
    const uint64_t run = run_;
    return [this, run, handler](const std::string& reply) {
        if (run != run_) {
            KLOG(LogDebug, kTag) << "a result of an abandoned run is dropped";
            return;
        }
        (this->*handler)(reply);
    };
}

void CloudManager::setUploadPrecondition(std::optional<std::string> revision)
{
    std::lock_guard<std::mutex> lock(revisionMutex_);
    uploadPrecondition_ = std::move(revision);
}

std::string CloudManager::checkedRevision() const
{
    std::lock_guard<std::mutex> lock(revisionMutex_);
    return checkedRevision_;
}

std::string CloudManager::mergedRevision()
{
    // checkedRevision_ lives in memory only and is empty before the first check and after one that
    // found no file; the stored "download_revision" then stands in for it.
    const std::string checked = checkedRevision();
    return checked.empty() ? getMetaString("download_revision") : checked;
}

void CloudManager::requestLatest()
{
    if (!cloudWorker_) {
        owner_->handleLatestRequestFailed(compactJson({{"error", "sync meta db could not be opened"}}));
        return;
    }
    cloudWorker_->getFileMeta(kRemoteVaultFile, forThisRun(&CloudManager::handleMetaData));
}

void CloudManager::handleMetaData(const std::string& text)
{
    if (stopped_)
        return;
    // With exceptions turned off, malformed text parses to a discarded value, which fails
    // is_object() and is reported as raw text. The other handlers rely on the same rule.
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    if (!reply.is_object()) {
        owner_->handleLatestRequestFailed(text);
        return;
    }
    if (!reply.contains("error_code")) {
        const std::string current = textOr(reply, "revision");
        {
            // The lock ends before the owner is called: the owner may ask for checkedRevision(),
            // which takes this same non-recursive mutex.
            std::lock_guard<std::mutex> lock(revisionMutex_);
            checkedRevision_ = current;
        }
        const std::string synced = getMetaString("revision");
        const std::string downloaded = getMetaString("download_revision");
        KLOG(LogDebug, kTag) << "revisions: remote" << current << "synced" << synced << "downloaded" << downloaded;
        // With the remote at "r5", a synced "r5" means there is nothing to merge. A synced "r4"
        // with a downloaded "r5" means the sync folder already holds the new file, so it is dirty
        // but needs no transfer. With both at "r4" the file is fetched first.
        if (current == synced) {
            cloudDirty_ = false;
            owner_->handleLatestRequestDone(text);
            return;
        }
        cloudDirty_ = true;
        if (current == downloaded) {
            owner_->handleLatestRequestDone(text);
            return;
        }
        setMetaString("sync_vault_dirty", "1");
        downloadWorker_->downloadFile(kRemoteVaultFile, syncFilePath(), forThisRun(&CloudManager::handleFileDownload));
        return;
    }
    if (!addSyncErrorCode(reply, getRemoteType())) {
        owner_->handleLatestRequestFailed(text);
        return;
    }
    if (isRemoteFileMissing(reply)) {
        {
            std::lock_guard<std::mutex> lock(revisionMutex_);
            checkedRevision_.clear();
        }
        // A missing vault file is reported apart from the failures, because a remote that has
        // never been synced to answers in the same way.
        owner_->handleLatestRequestFileNotFound();
    } else
        owner_->handleLatestRequestFailed(compactJson(reply));
}

void CloudManager::handleFileDownload(const std::string& text)
{
    if (stopped_)
        return;
    cloudDirty_ = true;
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    if (!reply.is_object()) {
        owner_->handleLatestRequestFailed(text);
        return;
    }
    if (hasErrorCode(reply)) {
        if (!addSyncErrorCode(reply, getRemoteType()))
            owner_->handleLatestRequestFailed(text);
        else if (isRemoteFileMissing(reply))
            owner_->handleLatestRequestFileNotFound();
        else
            owner_->handleLatestRequestFailed(compactJson(reply));
        return;
    }
    const std::string revision = textOr(reply, "revision");
    // Stored only after a transfer without error, so a failed one leaves the old value and the
    // next check downloads again. "revision" stays untouched until adoptDownloadedRevision() is
    // called, which keeps the vault marked as unsynced if the merge does not finish.
    setMetaString("download_revision", revision);
    KLOG(LogDebug, kTag) << "Saving revision to db" << revision;
    owner_->handleLatestRequestDone(text);
}

void CloudManager::uploadLatest()
{
    // Packs the database and its header into one file, the reverse of unpackSyncFile(). If that
    // fails nothing is sent.
    if (!uploadWorker_ || !Utility::joinHeaderFile(cloudDatabasePath(), cloudMetaPath(), uploadFilePath())) {
        owner_->handleUploadRequestFailed(compactJson({{"error_code", kSyncPackFailed}}));
        return;
    }
    bool conditional = false;
    {
        std::lock_guard<std::mutex> lock(revisionMutex_);
        // An empty string is a set precondition too and leads to the check; only nullopt skips it.
        conditional = uploadPrecondition_.has_value();
    }
    // The adaptors have no conditional write, so the revision is asked for just before the upload.
    if (conditional && cloudWorker_)
        cloudWorker_->getFileMeta(kRemoteVaultFile, forThisRun(&CloudManager::checkPreconditionAndUpload));
    else
        startUpload();
}

void CloudManager::checkPreconditionAndUpload(const std::string& text)
{
    if (stopped_)
        return;
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    if (!reply.is_object()) {
        owner_->handleUploadRequestFailed(text);
        return;
    }
    std::optional<std::string> expected;
    {
        // Copied under the lock, so that the comparisons and owner calls below run without holding
        // it.
        std::lock_guard<std::mutex> lock(revisionMutex_);
        expected = uploadPrecondition_;
    }
    if (hasErrorCode(reply)) {
        if (!addSyncErrorCode(reply, getRemoteType())) {
            owner_->handleUploadRequestFailed(text);
            return;
        }
        if (!isRemoteFileMissing(reply)) {
            owner_->handleUploadRequestFailed(compactJson(reply));
            return;
        }
        // An expected "" means that the merge began with no vault file on the remote, so finding
        // none is the agreed state. If "r4" was expected, the file has been removed meanwhile and
        // the upload is called off as a conflict.
        if (expected && expected->empty()) {
            startUpload();
            return;
        }
        KLOG(LogDebug, kTag) << "the vault file went away since the merge began";
        owner_->handleUploadConflict();
        return;
    }
    const std::string current = textOr(reply, "revision");
    // This also covers a file that appeared meanwhile: with "" expected and "r1" found, the two
    // differ and nothing is sent.
    if (expected && current != *expected) {
        KLOG(LogDebug, kTag) << "the remote changed since the merge began" << *expected << current;
        owner_->handleUploadConflict();
        return;
    }
    startUpload();
}

void CloudManager::startUpload()
{
    uploadWorker_->uploadFile(uploadFilePath(), kRemoteVaultFile, forThisRun(&CloudManager::handleFileUpload));
}

void CloudManager::handleFileUpload(const std::string& text)
{
    if (stopped_)
        return;
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    if (!reply.is_object()) {
        owner_->handleUploadRequestFailed(text);
        return;
    }
    if (hasErrorCode(reply)) {
        owner_->handleUploadRequestFailed(addSyncErrorCode(reply, getRemoteType()) ? compactJson(reply) : text);
        return;
    }
    const auto revision = reply.find("revision");
    // Without the new revision the next check could not tell this device's own upload from a
    // foreign change, so the upload counts as failed.
    if (revision == reply.end() || !revision->is_string()) {
        owner_->handleUploadRequestFailed(text);
        return;
    }
    // The uploaded file becomes the copy of the remote's revision; without it the revision must not be taken.
    if (!Utility::copyFile(uploadFilePath(), syncFilePath(), false)) {
        KLOG(LogDebug, kTag) << "the uploaded vault file cannot be kept in the sync folder";
        owner_->handleUploadRequestFailed(
            compactJson({{"error_code", kSyncLocalVaultMissing},
                         {"sync_error_code_new", makeSyncErrorCode(getRemoteType(), 8, kSyncLocalVaultMissing)}}));
        return;
    }
    // The old value must be read before the next line overwrites it. If "r4" was stored and the
    // upload gave "r5", forgetUploadedRevision() puts "r4" back, and the next check sees a
    // difference again.
    revisionBeforeUpload_ = getMetaString("revision");
    setMetaString("revision", revision->get<std::string>());
    owner_->handleUploadReqestDone(text);
}

bool CloudManager::unpackSyncFile()
{
    return Utility::splitHeaderFile(syncFilePath(), cloudDatabasePath(), cloudMetaPath());
}

void CloudManager::forgetUploadedRevision() { setMetaString("revision", revisionBeforeUpload_); }

void CloudManager::adoptDownloadedRevision() { setMetaString("revision", getMetaString("download_revision")); }

void CloudManager::downloadAttachmentsForUUIDs(const std::vector<std::string>& uuids)
{
    if (!downloadWorker_)
        return;
    std::vector<TransferEntry> entries;
    for (const auto& uuid : uuids) {
        // Only a uuid can become a file name of the vault folder.
        if (!isLowerCaseUuid(uuid))
            continue;
        KLOG(LogDebug, kTag) << "UUID: " << uuid;
        entries.push_back({uuid, formatString("/%s.kelvraattach", uuid.c_str()),
                           formatString("%s%s.kelvraattach", vaultFolder_.c_str(), uuid.c_str())});
    }
    // These callbacks are not tied to a run, unlike those of the uploads: a download queue may
    // span several runs and still report its end.
    downloadWorker_->addAttachmentsDownload(
        entries, [this](const std::string& p) { handleAttachmentsDownloadProgress(p); },
        [this](const std::string& r) { handleAttachmentsDownload(r); });
}

void CloudManager::handleAttachmentsDownloadProgress(const std::string& progress)
{
    NotificationManager::instance().notify("download_att_progress", "cloud", progress, owner_->vaultUuid());
}

void CloudManager::handleAttachmentsDownload(const std::string& result)
{
    KLOG(LogDebug, kTag) << "attachment downloads ended" << result;
    if (stopped_)
        return;
    const nlohmann::json data = {{"sync_last_done_time", static_cast<uint64_t>(owner_->lastDoneTime())},
                                 {"sync_last_attempt_time", static_cast<uint64_t>(owner_->lastAttemptTime())}};
    NotificationManager::instance().notify("download_att_downloaded", "cloud", compactJson(data), owner_->vaultUuid());
}

void CloudManager::uploadAttachmentsForUUIDs(const std::vector<std::string>& uuids)
{
    if (!uploadWorker_) {
        owner_->handleUploadRequestFailed(compactJson({{"error", "sync meta db could not be opened"}}));
        return;
    }
    std::vector<TransferEntry> entries;
    for (const auto& uuid : uuids) {
        if (!isLowerCaseUuid(uuid))
            continue;
        // Source and target are swapped compared with the download: here the local path comes
        // first and the remote path second.
        entries.push_back({uuid, formatString("%s%s.kelvraattach", vaultFolder_.c_str(), uuid.c_str()),
                           formatString("/%s.kelvraattach", uuid.c_str())});
    }
    uploadWorker_->addAttachmentsUpload(entries, forThisRun(&CloudManager::handleAttachmentsUpload),
                                        forThisRun(&CloudManager::handleAttachmentUploaded));
}

void CloudManager::handleAttachmentUploaded(const std::string&)
{
    if (!stopped_)
        owner_->handleTransferProgress();
}

void CloudManager::handleAttachmentsUpload(const std::string& text)
{
    if (stopped_)
        return;
    // An empty text means that the queue ended without a failure. Only then is the vault file
    // sent, so the remote does not get a vault whose attachments failed to go up.
    if (text.empty()) {
        uploadLatest();
        return;
    }
    nlohmann::json result = nlohmann::json::parse(text, nullptr, false);
    if (!result.is_object()) {
        KLOG(LogDebug, kTag) << "the attachment upload result is no JSON object";
        owner_->handleUploadRequestFailed(text);
        return;
    }
    // The queue hands over a text only for a failed upload, also one that names no "error_code".
    if (hasErrorCode(result) && addSyncErrorCode(result, getRemoteType()))
        owner_->handleUploadRequestFailed(compactJson(result));
    else
        owner_->handleUploadRequestFailed(text);
}

bool CloudManager::clearAllDataFromAdaptor() { return remote_ && remote_->clearAllDataFromAdaptor(); }

int CloudManager::checkIfAttachmentIsInDownloadQueue(const std::string& uuid)
{
    return downloadWorker_ ? downloadWorker_->checkIfAttachmentIsInDownloadQueue(uuid) : 0;
}

void CloudManager::cancelPendingResults()
{
    if (cloudWorker_)
        cloudWorker_->cancelPendingResults();
    // A worker with a running queue is left alone, since cancelling would also withdraw the
    // results of that queue. Upload results belonging to the old run are still filtered by
    // forThisRun() once the run number changes.
    if (uploadWorker_ && !uploadWorker_->isRunning())
        uploadWorker_->cancelPendingResults();
    if (downloadWorker_ && !downloadWorker_->isRunning())
        downloadWorker_->cancelPendingResults();
}

void CloudManager::stop()
{
    // Set before the cancels, so that a handler already on its way sees the flag and returns.
    // Nothing sets it back: a stopped manager stays stopped.
    stopped_ = true;
    if (cloudWorker_)
        cloudWorker_->cancelPendingResults();
    if (downloadWorker_)
        downloadWorker_->cancelPendingResults();
    if (uploadWorker_)
        uploadWorker_->cancelPendingResults();
}

void CloudManager::clear()
{
    KLOG(LogDebug, kTag) << "clearing the sync data of" << vaultFolder_;
    // Result delivery ends first, so that no handler writes a revision into the tables while they
    // are being emptied. The rows are deleted through the open connection before the folder goes.
    stop();
    if (metaDb_)
        metaDb_->clear();
    if (downloadWorker_)
        downloadWorker_->removeAllDownloads();
    if (uploadWorker_)
        uploadWorker_->removeAllUploads();
    // The connection closes when its last user lets go; the folder goes now.
    Utility::deleteDirAtPath(syncFolder_);
}

} // namespace Kelvra
