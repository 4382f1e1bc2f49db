#pragma once

#include "sync/adapter/OAuthAdaptorTokenRefresher.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Kelvra {

class HttpRequest;
class HttpResponse;

// A vault's remote copy in the application data folder of a Google Drive (API v3). Drive names
// files by resource id: each operation on a path finds the id by listing the folder (newest
// change first, every page). A request answered 401 is sent once more after a token refresh.
class GoogleDriveAdaptor : public OAuthAdaptorTokenRefresher {
public:
    GoogleDriveAdaptor();

    std::string download(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string upload(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    // A path ("/x") names the file of that name; any other text is taken as a resource id.
    std::string remove(int remoteType, const std::string& pathOrId) override;
    // A folder of that name in the application data folder.
    std::string createFolder(int remoteType, const std::string& name) override;
    std::string getFileMeta(int remoteType, const std::string& remotePath) override;
    // The listing of the folder with that id ("appDataFolder" for the program's own).
    std::string getFolderMeta(int remoteType, const std::string& folderId) override;
    bool clearAllDataFromAdaptor() override;
    int getRemoteType() const override { return RemoteGoogleDrive; }
    std::string getRemoteName() const override { return "googledrive"; }
    std::string revokeAuthentication() override;

    static std::string getAuthLink(const nlohmann::json& clientSettings);
    static std::string getUserInformation(const std::string& request);
    static std::string getToken(const std::string& clientId, const std::string& clientSecret,
                                const std::string& redirectLink, const std::string& code,
                                const std::string& codeVerifier);
    static std::string getUserInfo(const std::string& accessToken);
    // The account key: FNV-1a (32 bits) of the display name followed by the e-mail address.
    static std::uint32_t accountKey(const std::string& name, const std::string& email);

    static std::string responseParse(const HttpResponse& response, int operation);

protected:
    std::string tokenEndpoint() const override;
    std::string refreshRecord(const HttpResponse& response) const override;

private:
    struct ResourceId;
    using Send = std::function<std::unique_ptr<HttpResponse>(const HttpRequest&)>;
    // Sends the request built by `build`; a 401 refreshes the token and sends a new one once.
    std::unique_ptr<HttpResponse> send(const std::function<HttpRequest()>& build, const Send& perform,
                                       const char* operation);
    ResourceId getResourceId(const std::string& remotePath);
    std::string removeById(const std::string& id);
};

} // namespace Kelvra
