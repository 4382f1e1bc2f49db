#pragma once

#include "sync/adapter/RemoteAdaptor.h"

#include <mutex>

namespace Kelvra {

// A folder of the file system as the remote: plain file copies below <chosen folder>/Kelvra/,
// the file's modification time (decimal seconds) and a digest of its bytes as its revision. No network. Every copy is
// written under a temporary name in the target's folder and renamed over the target once
// complete, so another device reading the folder never finds half a vault.
class FolderAdaptor : public RemoteAdaptor {
public:
    void setAuthentication(const std::string& record) override;
    std::string download(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string upload(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string remove(int remoteType, const std::string& remotePath) override;
    std::string createFolder(int remoteType, const std::string& remotePath) override;
    std::string getFileMeta(int remoteType, const std::string& remotePath) override;
    std::string getFolderMeta(int remoteType, const std::string& remotePath) override;
    bool clearAllDataFromAdaptor() override;
    int getRemoteType() const override { return RemoteFolder; }
    std::string getRemoteName() const override { return "folder"; }
    void setAuthRefreshCallback(AuthRefreshCallback) override {}

    // Ends with "/"; empty until a record named a folder.
    std::string rootPath() const;

private:
    std::string pathFor(const std::string& remotePath) const;

    mutable std::mutex mutex_;
    std::string rootPath_;
};

// The remote of local-network sync: a folder of this device, like FolderAdaptor.
class WLANAdaptor : public FolderAdaptor {
public:
    int getRemoteType() const override { return RemoteWLan; }
    std::string getRemoteName() const override { return "WLan"; }
};

} // namespace Kelvra
