#pragma once

#include <functional>
#include <string>

namespace Kelvra {

// Remote type ids ("cloud_id"). An adaptor made for 1 reports 8, one made for 5 reports 12.
enum RemoteType : int {
    RemoteNone = 0,
    RemoteFolderLegacy = 1,
    RemoteDropbox = 2,
    RemoteICloud = 3,
    RemoteGoogleDrive = 4,
    RemoteOneDriveBusinessLegacy = 5,
    RemoteBox = 6,
    RemoteFolder = 8,
    RemoteWebDAV = 9,
    RemoteWLan = 10,
    RemoteCloudDriveWithoutAdaptor = 11,
    RemoteOneDriveBusiness = 12,
    RemoteNextCloud = 13,
    RemoteWlanClient = 14,
};

// Numbers of the operations, carried as "error_state" by a failed result.
enum RemoteOperation : int {
    OperationAuthorise = 0,
    OperationRefresh = 1,
    OperationRevoke = 2,
    OperationAccount = 3,
    OperationFileMeta = 4,
    OperationFolderMeta = 5,
    OperationCreateFolder = 6,
    OperationDownload = 7,
    OperationUpload = 8,
    OperationRemove = 9,
};

// Local failure codes that several adaptors share (negative "error_code" values).
constexpr int kLocalFileNotWritable = -987;
constexpr int kEmptyFileDownloaded = -978;
constexpr int kLocalFileMissing = -988;

// The place where a vault's remote copy lives. Every transfer and query blocks until it is done
// and answers one JSON object text: a failure carries "error_code" (its presence alone marks it)
// and "error_state"; a success carries no "error_code" and, for files, "revision" (the service's
// name of the stored version) with "modified" (seconds since 1970) where the service gives it; a
// folder listing carries "Contains", a list of entries with "name", "id", "path" and "type"
// ("file" or "folder"). Calls come from pool threads, several at once for one adaptor.
class RemoteAdaptor {
public:
    using AuthRefreshCallback = std::function<void(const std::string& newAuth)>;

    // The stored sign-in record of the vault's account (JSON text).
    virtual void setAuthentication(const std::string& record) = 0;
    // The first argument of the transfers and queries is a remote type id; only the WebDAV family reads it.
    virtual std::string download(int remoteType, const std::string& remotePath, const std::string& localPath) = 0;
    virtual std::string upload(int remoteType, const std::string& remotePath, const std::string& localPath) = 0;
    virtual std::string remove(int remoteType, const std::string& remotePath) = 0;
    virtual std::string createFolder(int remoteType, const std::string& remotePath) = 0;
    virtual std::string getFileMeta(int remoteType, const std::string& remotePath) = 0;
    virtual std::string getFolderMeta(int remoteType, const std::string& remotePath) = 0;
    // True when every remote file of the program was deleted.
    virtual bool clearAllDataFromAdaptor() = 0;
    virtual int getRemoteType() const = 0;
    virtual std::string getRemoteName() const = 0;
    // Adaptors whose credentials change while they work call it with the new details.
    virtual void setAuthRefreshCallback(AuthRefreshCallback callback) = 0;
    // The last slot of the fixed order.
    virtual ~RemoteAdaptor() = default;
};

} // namespace Kelvra
