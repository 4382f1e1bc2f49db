/*
 * Works through the rows of table "download" one at a time. Starting the worker or adding entries
 * picks the first eligible row, a task downloads it to a ".copy" file, and the result handler puts
 * that file in place, marks the row and picks the next, until no row is eligible or a fatal error
 * ends the run. startTime_ bounds a run: rows stamped later than it are left out, which keeps a
 * failed row from being retried at once. running_ keeps a second chain from starting beside the
 * first.
 */
#include "sync/DownloadWorker.h"

#include "db/Statement.h"
#include "sync/AppThread.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Utility.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr const char* kTag = "DownloadWorker";

// What the remote answers for an attachment that is not there.
bool isMissingFile(int code, int remoteType)
{
    // These codes give up one row and let the queue go on; other errors end the whole run. 405
    // counts as missing for RemoteBox alone.
    return code == 400 || code == 404 || code == 409 || (remoteType == RemoteBox && code == 405);
}

nlohmann::json parsedObject(const std::string& text)
{
    // With exceptions turned off, malformed text parses to a discarded value. That is no object,
    // so it comes back as null like any other non-object.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json();
}

} // namespace

DownloadWorker::DownloadWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> adaptor)
    : AsyncWorker(std::move(connection), std::move(adaptor))
{
    // The table has to exist before its columns are inspected. One made by createTable() already
    // has updated_at, so the upgrade alters only an older table that lacks it.
    createTable();
    upgradeTableIfRequired();
    startTime_ = currentTimeSeconds();
}

void DownloadWorker::start() { dequeueNextFromDatabase(std::string()); }

void DownloadWorker::createTable()
{
    std::string error;
    // ON CONFLICT REPLACE makes a second insert of the same uuid replace the old row, so the
    // attachment is queued afresh with a new ID.
    if (!db::exec(connection(),
                  "CREATE TABLE IF NOT EXISTS download(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT "
                  "NULL,src_path TEXT,destination_path TEXT,completed INTEGER,updated_at INTEGER, UNIQUE(uuid) ON "
                  "CONFLICT REPLACE);",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error creating download attachments table." << error;
    }
}

void DownloadWorker::upgradeTableIfRequired()
{
    bool found = false;
    db::Statement columns(connection(), "PRAGMA table_info(download);");
    if (!columns) {
        KLOG(LogDebug, kTag) << columns.errorText();
    }
    while (columns && columns.step() == db::Statement::Step::Row)
        found = found || columns.text(1) == "updated_at";
    if (found)
        return;
    std::string error;
    // The default 0 makes rows already in the table eligible at once, ahead of rows stamped with a
    // real time.
    if (!db::exec(connection(), "alter table download ADD COLUMN updated_at INTEGER DEFAULT 0", &error)) {
        KLOG(LogDebug, kTag) << "Error adding update time column in  download attachments table." << error;
    }
}

void DownloadWorker::addAttachmentsDownload(const std::vector<TransferEntry>& entries, Callback progress,
                                            Callback completion)
{
    // The rows are stamped before startTime_ is read below, so an idle worker finds them eligible.
    // The callbacks are replaced even while a run is going, and the later caller then receives the
    // rest of that run's reports.
    addNewDownload(entries);
    progressCallback_ = std::move(progress);
    completionCallback_ = std::move(completion);
    if (!running_) {
        startTime_ = currentTimeSeconds();
        dequeueNextFromDatabase(std::string());
    }
}

void DownloadWorker::addNewDownload(const std::vector<TransferEntry>& entries)
{
    for (const auto& entry : entries) {
        if (entry.uuid.empty())
            break;
        db::Statement insert(connection(), "INSERT INTO download(uuid,src_path,destination_path,completed,updated_at) "
                                           "VALUES(?,?,?,?,?);");
        if (!insert) {
            KLOG(LogDebug, kTag) << insert.errorText();
            continue;
        }
        insert.bind(1, entry.uuid);
        insert.bind(2, entry.srcPath);
        insert.bind(3, entry.destinationPath);
        insert.bind(4, 0);
        insert.bind(5, currentTimeSeconds());
        if (!insert.run()) {
            KLOG(LogDebug, kTag) << "Error executing query of adding download_att attachment to sync meta database."
                                 << insert.errorText();
        }
    }
}

std::vector<TransferEntry> DownloadWorker::getPendingDownloads()
{
    std::vector<TransferEntry> entries;
    // Waiting rows (0) and given-up rows (-1) both count as pending, so a later run retries the
    // latter. With startTime_ 1000, rows stamped 0 and 1000 are taken and one stamped 1001 is not.
    // ID keeps rows of the same second in insertion order.
    db::Statement select(connection(), "select uuid,src_path,destination_path from download where completed<=0 and "
                                       "updated_at <= ? order by updated_at, ID");
    if (!select) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get pending attachment downloads from sync database."
                             << select.errorText();
        return entries;
    }
    select.bind(1, startTime_);
    while (select.step() == db::Statement::Step::Row)
        entries.push_back({select.text(0), select.text(1), select.text(2)});
    return entries;
}

void DownloadWorker::dequeueNextFromDatabase(const std::string& lastResult)
{
    // The table is read again for every transfer, so a row raised in the meantime is found. When
    // nothing is eligible, the completion callback gets the result of the last transfer, or empty
    // text if the run had nothing to do.
    const std::vector<TransferEntry> pending = getPendingDownloads();
    if (pending.empty()) {
        running_ = false;
        if (completionCallback_)
            completionCallback_(lastResult);
        return;
    }
    running_ = true;
    const TransferEntry entry = pending.front();
    std::shared_ptr<RemoteAdaptor> remote = adaptor();
    runAsync(
        [remote, entry]() -> std::string {
            const std::string copyPath = entry.destinationPath + ".copy";
            nlohmann::json answer;
            if (remote)
                answer = parsedObject(remote->download(remote->getRemoteType(), entry.srcPath, copyPath));
            if (!answer.is_object())
                answer = parsedObject(taskFailureReply("the download answer is no JSON object"));
            // The handler keeps no record of the current row, so the uuid and both paths travel
            // inside the answer, also when the download failed.
            answer["uuid"] = entry.uuid;
            answer["copy_path"] = copyPath;
            answer["path"] = entry.destinationPath;
            return compactJson(answer);
        },
        bound(&DownloadWorker::handleAttachmentDownloaded));
    // The count includes the row just handed over: three eligible rows report 3, 2 and 1.
    if (progressCallback_)
        progressCallback_(compactJson({{"pending", pending.size()}}));
}

void DownloadWorker::handleAttachmentDownloaded(const std::string& result)
{
    const nlohmann::json reply = parsedObject(result);
    const std::string uuid = reply.is_object() ? reply.value("uuid", "") : std::string();
    const std::string copyPath = reply.is_object() ? reply.value("copy_path", "") : std::string();
    // An error without an integer error_code leaves errorCode at 0, which isMissingFile() does not
    // accept, so it ends the run.
    const bool failed = !reply.is_object() || reply.contains("error") || reply.contains("error_code");
    const auto code = reply.is_object() ? reply.find("error_code") : reply.end();
    const int errorCode = reply.is_object() && code != reply.end() && code->is_number_integer() ? code->get<int>() : 0;

    if (failed && !isMissingFile(errorCode, adaptorType())) {
        KLOG(LogDebug, kTag) << "Fatal error, stopping downloading attachments completely";
        // The partial copy goes but the row is left unmarked, so it stays eligible for the next
        // run.
        Utility::deleteFileAtPath(copyPath);
        // The run ends here; the next hand-off of attachments starts a new one.
        running_ = false;
        if (completionCallback_)
            completionCallback_(result);
        return;
    }
    if (failed) {
        KLOG(LogDebug, kTag) << "attachment not found going to next";
        Utility::deleteFileAtPath(copyPath);
        markRow(uuid, -1);
    } else {
        KLOG(LogDebug, kTag) << "going to next";
        // A file that arrived but cannot be put in place is treated like a missing one: its copy
        // is deleted, the row gets -1 and the queue goes on.
        const bool moved = Utility::copyFile(copyPath, reply.value("path", ""), true);
        if (!moved)
            Utility::deleteFileAtPath(copyPath);
        markRow(uuid, moved ? 1 : -1);
    }
    dequeueNextFromDatabase(result);
}

// A row given up within the second its run started would be eligible again at once; it waits for
// the next second instead of being retried in a tight loop.
void DownloadWorker::markRow(const std::string& uuid, int completed)
{
    // With startTime_ 1000 and the clock still at 1000, a given-up row is stamped 1001 and falls
    // outside this run's query. At 1005 the real time already keeps it out.
    int64_t time = currentTimeSeconds();
    if (completed < 0 && time <= startTime_)
        time = startTime_ + 1;
    db::Statement update(connection(), "UPDATE download set completed=?,updated_at=? where uuid=?;");
    if (!update || !update.bind(1, completed) || !update.bind(2, time) || !update.bind(3, uuid) || !update.run()) {
        KLOG(LogDebug, kTag) << update.errorText();
    }
}

int DownloadWorker::checkIfAttachmentIsInDownloadQueue(const std::string& uuid)
{
    int completed = 0;
    {
        // The inner scope ends the SELECT before the UPDATE is prepared on the same connection. A
        // uuid without a row leaves completed at 0, and the UPDATE then changes nothing.
        db::Statement select(connection(), "select completed from download where uuid=?");
        if (!select) {
            KLOG(LogDebug, kTag) << "Error while preparing query of checkIfAttachmentIsInDownloadQueue from sync "
                                    "database."
                                 << select.errorText();
        }
        if (select && select.bind(1, uuid) && select.step() == db::Statement::Step::Row)
            completed = select.integer(0);
    }
    if (completed == 1)
        return 1;
    // Stamp 0 lies below any start time and sorts first, so even a row given up in this run,
    // stamped after startTime_, is tried again.
    db::Statement update(connection(), "UPDATE download set updated_at=0 where uuid=?;");
    if (!update) {
        KLOG(LogDebug, kTag) << "Error preparing query of setting updatetime to 0 in" << update.errorText();
    } else if (!update.bind(1, uuid) || !update.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of setting updatetime to 0 in sync meta database.";
    }
    // The queue's flags belong to the application thread.
    std::weak_ptr<AsyncWorker> weak = weak_from_this();
    // If the worker is gone by the time the call runs, lock() gives null and nothing happens. A
    // going run finds the raised row at its next dequeue, so only an idle worker needs a start.
    runOnAppThread([weak] {
        auto self = std::static_pointer_cast<DownloadWorker>(weak.lock());
        if (self && !self->running_)
            self->dequeueNextFromDatabase(std::string());
    });
    return completed;
}

void DownloadWorker::downloadFile(const std::string& remotePath, const std::string& localPath, Callback callback)
{
    // Bypasses the queue: no row, no ".copy" step and no change to running_. What a failed
    // download leaves at localPath is the caller's to handle.
    std::shared_ptr<RemoteAdaptor> remote = adaptor();
    runAsync(
        [remote, remotePath, localPath]() -> std::string {
            if (!remote)
                return taskFailureReply("no remote");
            return remote->download(remote->getRemoteType(), remotePath, localPath);
        },
        std::move(callback));
}

void DownloadWorker::removeAllDownloads()
{
    std::string error;
    // A transfer under way is not stopped; when it ends, markRow() matches no row and the queue
    // goes on with what the table then holds.
    if (!db::exec(connection(), "delete from download", &error)) {
        KLOG(LogDebug, kTag) << "Error deleting all rows from TABLE_DOWNLOAD_ATTACHMENTS." << error;
    }
}

} // namespace Kelvra
