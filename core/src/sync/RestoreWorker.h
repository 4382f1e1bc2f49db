#pragma once

#include "sync/AsyncWorker.h"

#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class CloudMetaDb;
class DownloadWorker;

// One restore of a vault from a cloud account: finds the vault's sync file on the remote,
// downloads it into <restore path>sync/, splits it into its meta record and database, copies both
// to the restore path, and later downloads the vault's attachment files. Every step reports
// through events of type "cloud"; results of a worker that was replaced are never delivered.
class RestoreWorker : public AsyncWorker {
public:
    static constexpr const char* kRemoteFile = "/vault.kelvradbsync";

    static std::shared_ptr<RestoreWorker> create(std::shared_ptr<RemoteAdaptor> remote, const std::string& restorePath);
    ~RestoreWorker() override;

    void start();
    void downloadAttachmentsForUUIDsOnPath(const std::vector<std::string>& uuids, const std::string& path);

    void handleFileMetaData(const std::string& meta);
    void handleFileDownload(const std::string& result);
    void handleAttachmentsProgress(const std::string& progress);
    void handleAttachmentsDownload(const std::string& result);

    // False when the restore's metadata database did not open: nothing can be fetched then.
    bool isUsable() const { return downloads_ != nullptr; }

private:
    RestoreWorker(std::shared_ptr<sqlite3> connection, std::shared_ptr<RemoteAdaptor> remote,
                  const std::string& restorePath);
    std::string partPath(const char* extension) const;
    void removeOwnFiles();

    std::shared_ptr<DownloadWorker> downloads_;
    std::shared_ptr<CloudMetaDb> meta_;
    const std::string restorePath_;
    const std::string syncFolder_;
    std::string attachmentPath_;
};

} // namespace Kelvra
