#pragma once

#include "sync/AsyncWorker.h"
#include "sync/TransferEntry.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Kelvra {

// The persistent attachment download queue (table "download" of syncmeta.db): one transfer at a
// time, each written beside its place as "<path>.copy" and moved there when the remote confirmed
// it. Rows left by an earlier run of the program are resumed. Also single downloads for callers
// that want the answer themselves.
class DownloadWorker : public AsyncWorker {
public:
    DownloadWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> adaptor);

    // Resumes the rows left by an earlier run; call once the worker is held by a shared pointer.
    void start();
    void addAttachmentsDownload(const std::vector<TransferEntry>& entries, Callback progress, Callback completion);
    // The row's completed value (1 downloaded, 0 waiting or unknown, -1 given up); anything but 1
    // asks for the row in the current run. Callable from any thread.
    int checkIfAttachmentIsInDownloadQueue(const std::string& uuid);
    void downloadFile(const std::string& remotePath, const std::string& localPath, Callback callback);
    void removeAllDownloads();

    std::vector<TransferEntry> getPendingDownloads();
    bool isRunning() const { return running_; }

private:
    void createTable();
    void upgradeTableIfRequired();
    void addNewDownload(const std::vector<TransferEntry>& entries);
    void dequeueNextFromDatabase(const std::string& lastResult);
    void handleAttachmentDownloaded(const std::string& result);
    void markRow(const std::string& uuid, int completed);

    std::atomic<bool> running_{false};
    int64_t startTime_ = 0;
    Callback progressCallback_;
    Callback completionCallback_;
};

} // namespace Kelvra
