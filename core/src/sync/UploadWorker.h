#pragma once

#include "sync/AsyncWorker.h"
#include "sync/TransferEntry.h"

#include <vector>

namespace Kelvra {

// The persistent attachment upload queue (table "upload" of syncmeta.db): files go up one at a
// time in the order they were queued; a row stays waiting until the remote has taken its file.
// Also single uploads for callers that want the answer themselves.
class UploadWorker : public AsyncWorker {
public:
    UploadWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> adaptor);

    // `completion` gets "" once the queue is drained, else the failing upload's answer;
    // `progress` gets the uuid of each row that is done with.
    void addAttachmentsUpload(const std::vector<TransferEntry>& entries, Callback completion,
                              Callback progress = nullptr);
    void uploadFile(const std::string& localPath, const std::string& remotePath, Callback callback);
    void removeAllUploads();

    std::vector<TransferEntry> getPendingUploads();
    bool isRunning() const { return running_; }

    // Row states: waiting, sent, given up because the local file does not exist, and queued
    // again after it was sent (the remote is asked first).
    static constexpr int kWaiting = 0;
    static constexpr int kSent = 1;
    static constexpr int kGivenUp = -1;
    static constexpr int kSentBefore = 2;

private:
    void addNewUploads(const std::vector<TransferEntry>& entries);
    void dequeueNextFromDatabase();
    void handleAttachmentUploaded(const std::string& result);
    void markRow(const std::string& uuid, int completed);

    bool running_ = false;
    Callback completionCallback_;
    Callback progressCallback_;
};

// An adaptor's answer is a failure when it names an error or carries an error code: the WebDAV
// family reports failures with "error_code" alone.
bool isFailureReply(const std::string& answer);

} // namespace Kelvra
