#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

class CloudAuthStore;
class CloudManagerOwner;
class CloudMetaDb;
class CloudWorker;
class DownloadWorker;
class RemoteAdaptor;
class UploadWorker;

// The side of a vault's sync that talks to the remote: the sync folder with syncmeta.db, the
// revision check and transfer of the vault file, the attachment queues and the token refresh.
// Outcomes go to the owner; results and handlers run on the application thread.
class CloudManager {
public:
    static constexpr const char* kRemoteVaultFile = "/vault.kelvradbsync";

    CloudManager(const std::string& vaultFolder, const std::string& syncFolder, std::shared_ptr<RemoteAdaptor> remote,
                 CloudManagerOwner* owner);
    ~CloudManager();
    CloudManager(const CloudManager&) = delete;
    CloudManager& operator=(const CloudManager&) = delete;

    // False when syncmeta.db did not open: nothing can then be transferred.
    bool isUsable() const;

    void requestLatest();
    // With a precondition set, the vault file goes up only while the remote still holds the
    // revision the merge started from; otherwise the owner hears handleUploadConflict.
    void uploadLatest();
    // nullopt: upload whatever the remote holds; "": only while it holds no vault file.
    void setUploadPrecondition(std::optional<std::string> revision);
    // The remote's revision of the vault file at the last check; "" when it had none.
    std::string checkedRevision() const;
    // The revision the cloud copy in the sync folder came from; "" when unknown.
    std::string mergedRevision();
    void downloadAttachmentsForUUIDs(const std::vector<std::string>& uuids);
    void uploadAttachmentsForUUIDs(const std::vector<std::string>& uuids);
    bool unpackSyncFile();
    void adoptDownloadedRevision();

    // Callable from the merge task's thread too.
    void setCloudDirty(bool dirty);
    bool isCloudDirty() const { return cloudDirty_; }
    std::string getMetaString(const std::string& key, const std::string& defaultValue = {});
    int64_t getMetaInt(const std::string& key, int64_t defaultValue = 0);
    bool setMetaString(const std::string& key, const std::string& value);
    bool setMetaInt(const std::string& key, int64_t value);

    std::string cloudMetaPath() const;
    std::string cloudDatabasePath() const;
    std::string syncFilePath() const;
    std::string uploadFilePath() const;
    // The copy of the vault that this device and the remote last agreed on, kept for the next
    // merge; replaced after every upload and every run that took the remote's copy as it was.
    std::string mergeBaseName() const;
    void keepMergeBase();
    // Another account: the copy agreed with the old one is no base for the new one.
    void dropMergeBase();
    // The upload's copy could not be kept: the stored revision goes back to the one before the
    // upload, so that the next run fetches the uploaded file instead of trusting a stale copy.
    void forgetUploadedRevision();
    const std::string& syncFolder() const { return syncFolder_; }
    const std::string& vaultFolder() const { return vaultFolder_; }
    int getRemoteType() const;
    std::string getRemoteName() const;
    const std::shared_ptr<RemoteAdaptor>& remote() const { return remote_; }

    // Synchronous on the caller's thread.
    bool clearAllDataFromAdaptor();
    int checkIfAttachmentIsInDownloadQueue(const std::string& uuid);
    // Withdraws the results of the workers' single calls (an abandoned run); the queues go on.
    void cancelPendingResults();
    // The number of the owner's current run: results of calls made for another run are dropped.
    void setRun(uint64_t run) { run_ = run; }
    uint64_t run() const { return run_; }
    // Stops the delivery of every worker result.
    void stop();
    // Stops result delivery, empties the three tables and deletes the sync folder.
    void clear();
    bool isStopped() const { return stopped_; }

    void handleMetaData(const std::string& reply);
    void handleFileDownload(const std::string& reply);
    void handleFileUpload(const std::string& reply);
    void handleAttachmentsDownload(const std::string& result);
    void handleAttachmentsDownloadProgress(const std::string& progress);
    void handleAttachmentsUpload(const std::string& result);
    void handleAttachmentUploaded(const std::string& uuid);

private:
    // A callback that runs `handler` only while the run it was made for is still current.
    std::function<void(const std::string&)> forThisRun(void (CloudManager::*handler)(const std::string&));
    void checkPreconditionAndUpload(const std::string& metaReply);
    void startUpload();

    std::shared_ptr<sqlite3> connection_;
    CloudManagerOwner* owner_;
    std::shared_ptr<RemoteAdaptor> remote_;
    std::shared_ptr<UploadWorker> uploadWorker_;
    std::shared_ptr<DownloadWorker> downloadWorker_;
    std::shared_ptr<CloudWorker> cloudWorker_;
    std::shared_ptr<CloudMetaDb> metaDb_;
    std::shared_ptr<CloudAuthStore> authStore_;
    const std::string vaultFolder_;
    const std::string syncFolder_;
    std::atomic<bool> cloudDirty_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<uint64_t> run_{0};
    mutable std::mutex revisionMutex_;
    std::string checkedRevision_;
    std::optional<std::string> uploadPrecondition_;
    std::string revisionBeforeUpload_;
};

} // namespace Kelvra
