#pragma once

#include "sync/adapter/OAuthAdaptor.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Kelvra {

class HttpResponse;

// A vault's remote copy in a Dropbox account (API version 2), below the root that the service
// grants the application. One access token; no refresh.
class DropboxAdaptor : public OAuthAdaptor {
public:
    void setAuthentication(const std::string& record) override;
    std::string download(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string upload(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string remove(int remoteType, const std::string& remotePath) override;
    std::string createFolder(int remoteType, const std::string& remotePath) override;
    std::string getFileMeta(int remoteType, const std::string& remotePath) override;
    std::string getFolderMeta(int remoteType, const std::string& remotePath) override;
    bool clearAllDataFromAdaptor() override;
    int getRemoteType() const override { return RemoteDropbox; }
    std::string getRemoteName() const override { return "dropbox"; }
    void setAuthRefreshCallback(AuthRefreshCallback) override {}
    std::string revokeAuthentication() override;

    // The sign-in page address for the browser; each call starts a new pending sign-in.
    static std::string getAuthLink(const nlohmann::json& clientSettings);
    // The sign-in record for the redirect address of a request.
    static std::string getUserInformation(const std::string& request);
    // Code exchange (operation 0) and account details (operation 3), as result texts.
    static std::string getToken(const std::string& clientSecret, const std::string& clientId, const std::string& code,
                                const std::string& redirectLink, const std::string& codeVerifier);
    static std::string getUserInfo(const std::string& accessToken);

    static std::string responseParse(const HttpResponse& response, int operation);

private:
    std::string requestMetadata(const std::string& path, int operation);
    std::string listingWithEveryPage(const HttpResponse& first);
};

} // namespace Kelvra
