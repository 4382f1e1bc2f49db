#pragma once

#include "sync/adapter/OAuthAdaptorTokenRefresher.h"

#include <nlohmann/json_fwd.hpp>

#include <mutex>
#include <string>

namespace Kelvra {

class HttpResponse;

// A vault's remote copy in a Box account (API 2.0): every file of the program lies in the folder
// "Kelvra" of the account's root, found (or made) on the first file operation and addressed by
// name inside it. Tokens expire and are refreshed ahead of time.
class BoxAdaptor : public OAuthAdaptorTokenRefresher {
public:
    BoxAdaptor();

    std::string download(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string upload(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string remove(int remoteType, const std::string& remotePath) override;
    // Makes a folder of that name in the account's root.
    std::string createFolder(int remoteType, const std::string& name) override;
    std::string getFileMeta(int remoteType, const std::string& remotePath) override;
    // Lists the folder with that Box id ("0" is the root), every page of it.
    std::string getFolderMeta(int remoteType, const std::string& folderId) override;
    bool clearAllDataFromAdaptor() override;
    int getRemoteType() const override { return RemoteBox; }
    std::string getRemoteName() const override { return "box"; }
    std::string revokeAuthentication() override;

    static std::string getAuthLink(const nlohmann::json& clientSettings);
    static std::string getUserInformation(const std::string& request);
    static std::string getToken(const std::string& code, const std::string& clientId, const std::string& clientSecret);
    static std::string getUserInfo(const std::string& accessToken);

    static std::string responseParse(const HttpResponse& response, int operation);

protected:
    std::string tokenEndpoint() const override;
    std::string refreshRecord(const HttpResponse& response) const override;

private:
    struct Lookup;
    std::string checkandCreateKelvraFolder();
    Lookup lookupFile(const std::string& remotePath);
    std::string sendUpload(const std::string& remotePath, const std::string& fileId, const std::string& localPath);
    std::string deleteFolder(const std::string& folderId);
    std::string appFolderId() const;
    void setAppFolderId(const std::string& id);

    mutable std::mutex folderMutex_;
    std::string appFolderId_;
};

} // namespace Kelvra
