/*
 * Carries a restore through a chain of result handlers: the remote is asked for the sync file's
 * metadata, the file is downloaded, split in the sync folder, and its two parts are copied to the
 * restore path. A failed step publishes restore_db_download_fail and ends the chain. Attachments
 * are a second phase, begun by a separate call and run through the download queue. When that queue
 * reports completion, the restore deletes its own files, the copied vault included, so the vault
 * must have been taken from the restore path by then.
 */
#include "sync/RestoreWorker.h"

#include "db/Connection.h"
#include "notify/NotificationManager.h"
#include "sync/CloudMetaDb.h"
#include "sync/DownloadWorker.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/FileUtils.h"
#include "utils/FormatString.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "utils/UuidText.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace Kelvra {

namespace {

constexpr const char* kTag = "RestoreWorker";

void publish(const char* name, const std::string& data)
{
    NotificationManager::instance().notify(name, "cloud", data, "primary");
}

bool hasErrorCode(const std::string& text)
{
    // Text that is no JSON object counts as an error too; only an object without error_code
    // passes.
    const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    return !reply.is_object() || reply.contains("error_code");
}

std::shared_ptr<sqlite3> openMetaDatabase(const std::string& syncFolder)
{
    Utility::createDirAtPath(syncFolder, false);
    std::string error;
    db::ConnectionPtr opened = db::openConnection(syncFolder + "syncmeta.db", &error, true);
    if (!opened) {
        KLOG(LogDebug, kTag) << "the restore's sync meta db could not be opened." << error;
        return nullptr;
    }
    // Ownership moves to a shared pointer whose deleter closes the connection once the last holder
    // lets go: this worker, its queue or its metadata store.
    return std::shared_ptr<sqlite3>(opened.release(), db::ConnectionCloser());
}

// Never recursive: a folder that still holds anything stays.
void removeIfEmpty(const std::string& folder)
{
    // remove() fails on a folder that is not empty. The error_code overload reports that without
    // throwing, and the result is deliberately dropped.
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(folder), error);
}

} // namespace

std::shared_ptr<RestoreWorker> RestoreWorker::create(std::shared_ptr<RemoteAdaptor> remote,
                                                     const std::string& restorePath)
{
    // restorePath has to end with a slash: "/r/" gives "/r/sync/", while "/r" would give
    // "/rsync/".
    auto connection = openMetaDatabase(restorePath + "sync" + "/");
    std::shared_ptr<RestoreWorker> worker(new RestoreWorker(connection, std::move(remote), restorePath));
    // Rows left in this folder's syncmeta.db are resumed here. The queue has no callbacks yet, so
    // they are fetched without events until downloadAttachmentsForUUIDsOnPath() sets them.
    if (worker->downloads_)
        worker->downloads_->start();
    return worker;
}

RestoreWorker::RestoreWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> remote,
                             const std::string& restorePath)
    : AsyncWorker(connection, remote), restorePath_(restorePath), syncFolder_(restorePath + "sync" + "/")
{
    // downloads_ and meta_ are set together or both stay null, which is why isUsable() needs to
    // test only one of them.
    if (!connection)
        return;
    downloads_ = std::make_shared<DownloadWorker>(connection, remote);
    meta_ = std::make_shared<CloudMetaDb>(connection);
}

// Pending results of its steps die with it (the base cancels them); the queue's go with the queue.
RestoreWorker::~RestoreWorker()
{
    if (downloads_)
        downloads_->cancelPendingResults();
}

std::string RestoreWorker::partPath(const char* extension) const
{
    // The remote's name prefixes the work files: "x" gives "x.kelvradbsync" in the sync folder.
    // Without an adaptor only the extension remains.
    const std::string name = adaptor() ? adaptor()->getRemoteName() : std::string();
    return syncFolder_ + name + extension;
}

void RestoreWorker::start()
{
    if (!isUsable()) {
        // Without its metadata database the restore could neither queue nor resume a transfer.
        publish("restore_db_download_fail", compactJson({{"error", "the restore folder cannot be used"}}));
        return;
    }
    std::shared_ptr<RemoteAdaptor> remote = adaptor();
    runAsync(
        [remote]() -> std::string {
            KLOG(LogDebug, kTag) << "looking for" << kRemoteFile;
            return remote ? remote->getFileMeta(2, kRemoteFile) : taskFailureReply("no remote");
        },
        bound<RestoreWorker>(&RestoreWorker::handleFileMetaData));
}

void RestoreWorker::handleFileMetaData(const std::string& meta)
{
    if (hasErrorCode(meta)) {
        publish("restore_db_download_fail", meta);
        return;
    }
    // Goes past the queue's table, so the sync file never counts in the attachment progress.
    // start() got this far only with a usable worker, so downloads_ is set.
    downloads_->downloadFile(kRemoteFile, partPath(".kelvradbsync"),
                             bound<RestoreWorker>(&RestoreWorker::handleFileDownload));
}

void RestoreWorker::handleFileDownload(const std::string& result)
{
    // A standard exception from the steps below still ends in a failure event, so listeners are
    // not left waiting.
    try {
        const nlohmann::json reply = nlohmann::json::parse(result, nullptr, false);
        if (!reply.is_object() || reply.contains("error_code")) {
            publish("restore_db_download_fail", result);
            return;
        }
        const auto revision = reply.find("revision");
        KLOG(LogDebug, kTag) << "Saving revision to db ";
        // A missing or non-text revision is no failure; empty text is stored in its place.
        meta_->setString("revision", revision != reply.end() && revision->is_string() ? revision->get<std::string>()
                                                                                      : std::string());
        // The split happens on the work files in the sync folder, so a file that cannot be split
        // never touches the vault files in the restore path.
        if (!Utility::splitHeaderFile(partPath(".kelvradbsync"), partPath(".kelvradb"), partPath(".json"))) {
            publish("restore_db_download_fail", result);
            return;
        }
        const std::string database = restorePath_ + "vault.kelvradb";
        const std::string metaFile = restorePath_ + "vault.json";
        // A restore folder without its database is no restored vault.
        if (!Utility::copyFile(partPath(".kelvradb"), database, false) ||
            !Utility::copyFile(partPath(".json"), metaFile, false)) {
            KLOG(LogDebug, kTag) << "the restored vault cannot be copied into" << restorePath_;
            publish("restore_db_download_fail", result);
            return;
        }
        // Read back from the copied file, so the success event carries what really stands in the
        // restore path. An empty record counts as a failure, though the copied files then stay
        // where they are.
        const nlohmann::json vaultMeta = FileUtils::readJSONFromFilePath(metaFile);
        if (vaultMeta.is_null() || vaultMeta.empty()) {
            KLOG(LogDebug, kTag) << "file stream cout not be opened:" << metaFile;
            publish("restore_db_download_fail", result);
            return;
        }
        publish("restore_db_downloaded", compactJson(vaultMeta));
    } catch (const std::exception& e) {
        KLOG(LogDebug, kTag) << "the restore's download failed:" << e.what();
        publish("restore_db_download_fail", "{}");
    }
}

void RestoreWorker::downloadAttachmentsForUUIDsOnPath(const std::vector<std::string>& uuids, const std::string& path)
{
    // Returns without an event; start() is what reports an unusable worker.
    if (!isUsable())
        return;
    attachmentPath_ = path;
    std::vector<TransferEntry> entries;
    for (const auto& uuid : uuids) {
        // Only a uuid becomes a file name: nothing is written outside the chosen folder.
        if (!isLowerCaseUuid(uuid))
            continue;
        // The local path is joined without a separator, so path has to end with a slash: "/a/"
        // gives "/a/<uuid>.kelvraattach". The remote path brings its own leading slash.
        entries.push_back({uuid, formatString("/%s.kelvraattach", uuid.c_str()),
                           formatString("%s%s.kelvraattach", path.c_str(), uuid.c_str())});
    }
    // Called even when no uuid passed the check: an idle queue with nothing pending then reports
    // completion at once, and the cleanup still runs.
    downloads_->addAttachmentsDownload(entries, bound<RestoreWorker>(&RestoreWorker::handleAttachmentsProgress),
                                       bound<RestoreWorker>(&RestoreWorker::handleAttachmentsDownload));
}

void RestoreWorker::handleAttachmentsProgress(const std::string& progress)
{
    publish("restore_att_progress", progress);
}

void RestoreWorker::handleAttachmentsDownload(const std::string& result)
{
    // The queue reports here after a fatal error as well as when it is empty, and the files go in
    // both cases. From now on meta_ is null, so handleFileDownload() must not run again on this
    // worker.
    meta_.reset();
    removeOwnFiles();
    publish("restore_att_downloaded", result);
}

// The restore path is the caller's: only the files this restore wrote there go, and a folder
// only once nothing else is left in it (fetched attachments, anything the caller keeps there).
void RestoreWorker::removeOwnFiles()
{
    for (const char* extension : {".kelvradbsync", ".kelvradb", ".json"})
        Utility::deleteFileAtPath(partPath(extension));
    // SQLite names its journal, WAL and shared-memory files after the database. One left behind
    // would keep the sync folder from being removed.
    for (const char* name : {"syncmeta.db", "syncmeta.db-journal", "syncmeta.db-wal", "syncmeta.db-shm"})
        Utility::deleteFileAtPath(syncFolder_ + name);
    // The inner folder goes first, since the restore path cannot be empty while sync/ is still in
    // it.
    removeIfEmpty(syncFolder_);
    Utility::deleteFileAtPath(restorePath_ + "vault.kelvradb");
    Utility::deleteFileAtPath(restorePath_ + "vault.json");
    removeIfEmpty(restorePath_);
}

} // namespace Kelvra
