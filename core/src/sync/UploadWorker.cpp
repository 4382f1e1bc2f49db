/*
 * Sends attachment files from a queue held in a database table, so unfinished work outlives the
 * run that queued it. addAttachmentsUpload stores the entries and starts a loop:
 * dequeueNextFromDatabase hands the oldest pending row to a background task, and
 * handleAttachmentUploaded marks the row and asks for the next. The loop ends when nothing is
 * pending or at the first failure other than a missing local file. running_ keeps a second loop
 * from starting beside the first, while uploadFile goes past both table and loop.
 */
#include "sync/UploadWorker.h"

#include "db/Statement.h"
#include "sync/adapter/RemoteAdaptor.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr const char* kTag = "UploadWorker";
// The remote type id that the engine passes to every upload.
constexpr int kUploadRemoteArgument = 2;

} // namespace

bool isFailureReply(const std::string& answer)
{
    // With exceptions turned off, unreadable text gives a discarded value, which is no object and
    // so counts as a failure.
    const nlohmann::json reply = nlohmann::json::parse(answer, nullptr, false);
    if (!reply.is_object())
        return true;
    const auto error = reply.find("error");
    // An "error" that is null is no failure: {"error":null} gives false, {"error_code":404} gives
    // true.
    return (error != reply.end() && !error->is_null()) || reply.contains("error_code");
}

UploadWorker::UploadWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> adaptor)
    : AsyncWorker(std::move(connection), std::move(adaptor))
{
    std::string error;
    // The parameter of the same name hides the method and has already been moved from, so this->
    // is needed.
    if (!db::exec(this->connection(),
                  "CREATE TABLE IF NOT EXISTS upload(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT "
                  "NULL,src_path TEXT,destination_path TEXT,completed INTEGER, UNIQUE(uuid) ON CONFLICT REPLACE);",
                  &error)) {
        KLOG(LogDebug, kTag) << "Error creating upload attachments table." << error;
    }
}

void UploadWorker::addAttachmentsUpload(const std::vector<TransferEntry>& entries, Callback completion,
                                        Callback progress)
{
    // The rows go in before the running test, so a loop already under way picks them up by itself.
    // The callbacks given last then serve the whole queue, rows of earlier calls included.
    addNewUploads(entries);
    completionCallback_ = std::move(completion);
    progressCallback_ = std::move(progress);
    if (!running_)
        dequeueNextFromDatabase();
}

void UploadWorker::addNewUploads(const std::vector<TransferEntry>& entries)
{
    for (const auto& entry : entries) {
        if (entry.uuid.empty())
            break;
        // A row already sent keeps that: a run abandoned before its vault file went up queues the
        // same files again, and starting them all over would never let the queue end.
        db::Statement requeue(connection(), "UPDATE upload set src_path=?,destination_path=?,completed=(case "
                                            "when completed in (1,2) then 2 else 0 end) where uuid=?;");
        // A changed row means that the uuid was known: it keeps its ID and so its place in the
        // order. Its state goes from 1 or 2 to 2, and from 0 or -1 to 0, which gives a file once
        // given up another try. Otherwise a new row is inserted below.
        if (requeue && requeue.bind(1, entry.srcPath) && requeue.bind(2, entry.destinationPath) &&
            requeue.bind(3, entry.uuid) && requeue.run() && db::changes(connection()) > 0)
            continue;
        db::Statement insert(connection(),
                             "INSERT INTO upload(uuid,src_path,destination_path,completed) VALUES(?,?,?,?);");
        if (!insert) {
            KLOG(LogDebug, kTag) << "Error while preparing query of adding upload attachment to sync meta database.."
                                 << insert.errorText();
            continue;
        }
        insert.bind(1, entry.uuid);
        insert.bind(2, entry.srcPath);
        insert.bind(3, entry.destinationPath);
        insert.bind(4, kWaiting);
        if (!insert.run()) {
            KLOG(LogDebug, kTag) << "Error executing query of adding upload attachment to sync meta database."
                                 << insert.errorText();
        }
    }
}

std::vector<TransferEntry> UploadWorker::getPendingUploads()
{
    std::vector<TransferEntry> entries;
    db::Statement select(connection(),
                         "select uuid,src_path,destination_path,completed from upload where completed in (0,2) "
                         "order by ID");
    if (!select) {
        KLOG(LogDebug, kTag) << "Error while preparing query of get pending attachment uploads from sync database."
                             << select.errorText();
        return entries;
    }
    while (select.step() == db::Statement::Step::Row)
        entries.push_back({select.text(0), select.text(1), select.text(2), select.integer(3) == kSentBefore});
    return entries;
}

void UploadWorker::dequeueNextFromDatabase()
{
    // The table is read afresh for each file, so rows added or removed during a transfer are taken
    // into account.
    const std::vector<TransferEntry> pending = getPendingUploads();
    if (pending.empty()) {
        // Cleared before the callback, so that the callback can queue more files and start the
        // loop again.
        running_ = false;
        if (completionCallback_)
            completionCallback_(std::string());
        return;
    }
    running_ = true;
    const TransferEntry entry = pending.front();
    std::shared_ptr<RemoteAdaptor> remote = adaptor();
    // The task holds its own copies of the entry and the adaptor pointer, because it can outlast
    // this method's locals.
    runAsync(
        [remote, entry]() -> std::string {
            nlohmann::json answer;
            // A file sent before whose metadata can still be read is not sent again: the empty
            // object stands for success.
            if (remote && entry.sentBefore &&
                !isFailureReply(remote->getFileMeta(remote->getRemoteType(), entry.destinationPath)))
                answer = nlohmann::json::object();
            else if (remote)
                answer = nlohmann::json::parse(
                    remote->upload(kUploadRemoteArgument, entry.destinationPath, entry.srcPath), nullptr, false);
            // Covers a missing adaptor and an unreadable answer. A null left as it is would turn
            // into an object on the next assignment and pass for a successful upload.
            if (!answer.is_object())
                answer = nlohmann::json::parse(taskFailureReply("the upload answer is no JSON object"));
            // The handler gets nothing but this text, so the uuid has to travel in it.
            answer["uuid"] = entry.uuid;
            return compactJson(answer);
        },
        bound(&UploadWorker::handleAttachmentUploaded));
}

void UploadWorker::handleAttachmentUploaded(const std::string& result)
{
    const nlohmann::json reply = nlohmann::json::parse(result, nullptr, false);
    const std::string uuid = reply.is_object() ? reply.value("uuid", "") : std::string();
    if (!isFailureReply(result)) {
        // The row must leave the pending states before the next dequeue, or the same file would
        // come up again.
        markRow(uuid, kSent);
        if (progressCallback_)
            progressCallback_(uuid);
        dequeueNextFromDatabase();
        return;
    }
    const auto code = reply.is_object() ? reply.find("error_code") : reply.end();
    const int errorCode = reply.is_object() && code != reply.end() && code->is_number_integer() ? code->get<int>() : 0;
    // State -1 is not selected as pending, so one missing file does not hold up the rest.
    if (errorCode == Kelvra::kLocalFileMissing) {
        // Nothing can be sent for a file that does not exist; the row is set aside, not marked sent.
        markRow(uuid, kGivenUp);
        if (progressCallback_)
            progressCallback_(uuid);
        dequeueNextFromDatabase();
        return;
    }
    // The row stays pending, and a later addAttachmentsUpload starts again from it.
    running_ = false;
    if (completionCallback_)
        completionCallback_(result);
}

void UploadWorker::markRow(const std::string& uuid, int completed)
{
    db::Statement update(connection(), "UPDATE upload set completed=? where uuid=?;");
    if (!update) {
        KLOG(LogDebug, kTag) << "Error preparing query of completing upload attachment" << update.errorText();
        return;
    }
    if (!update.bind(1, completed) || !update.bind(2, uuid) || !update.run()) {
        KLOG(LogDebug, kTag) << "Error executing query of completing upload attachment to sync meta database.";
    }
}

// The caller gets the adaptor's answer as it came. Note the order: the local path comes first
// here, the remote path first in the adaptor's upload.
void UploadWorker::uploadFile(const std::string& localPath, const std::string& remotePath, Callback callback)
{
    std::shared_ptr<RemoteAdaptor> remote = adaptor();
    runAsync(
        [remote, localPath, remotePath]() -> std::string {
            if (!remote)
                return taskFailureReply("no remote");
            return remote->upload(kUploadRemoteArgument, remotePath, localPath);
        },
        std::move(callback));
}

// A transfer under way is not stopped. If it succeeds, its handler finds no row to mark and an
// empty queue, and reports completion.
void UploadWorker::removeAllUploads()
{
    std::string error;
    if (!db::exec(connection(), "delete from upload", &error)) {
        KLOG(LogDebug, kTag) << error;
    }
}

} // namespace Kelvra
