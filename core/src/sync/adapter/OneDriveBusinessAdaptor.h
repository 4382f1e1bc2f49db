#pragma once

#include "sync/adapter/OAuthAdaptorTokenRefresher.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <string>

namespace Kelvra {

class HttpResponse;

// A vault's remote copy in the application folder of a OneDrive for Business drive (Microsoft
// Graph v1.0), files addressed by path below "special/approot". Uploads go through an upload
// session in fragments that the service accepts.
class OneDriveBusinessAdaptor : public OAuthAdaptorTokenRefresher {
public:
    OneDriveBusinessAdaptor();

    std::string download(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string upload(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string remove(int remoteType, const std::string& remotePath) override;
    // Makes the last piece of the path a folder directly in the application folder.
    std::string createFolder(int remoteType, const std::string& path) override;
    std::string getFileMeta(int remoteType, const std::string& remotePath) override;
    // Lists the application folder, every page of it, whatever the path.
    std::string getFolderMeta(int remoteType, const std::string& path) override;
    bool clearAllDataFromAdaptor() override;
    int getRemoteType() const override { return RemoteOneDriveBusiness; }
    std::string getRemoteName() const override { return "onedrivebusiness"; }
    // The service offers no revocation of these tokens: nothing to send.
    std::string revokeAuthentication() override { return "{}"; }

    static std::string getAuthLink(const nlohmann::json& clientSettings);
    static std::string getUserInformation(const std::string& request);
    static std::string getToken(const std::string& clientId, const std::string& clientSecret,
                                const std::string& redirectLink, const std::string& code,
                                const std::string& codeVerifier);
    static std::string getUserInfo(const std::string& accessToken);

    static std::string responseParse(const HttpResponse& response, int operation);

    // Bytes of one upload fragment: a multiple of 320 KiB below the service's limit.
    static constexpr long long kFragmentSize = 32LL * 320 * 1024;

protected:
    std::string tokenEndpoint() const override;
    std::string refreshBody(const ClientSettings& client) const override;
    std::string refreshRecord(const HttpResponse& response) const override;

private:
    void ensureAppFolder();
    std::string putFragments(const std::string& uploadUrl, const std::string& remotePath, const std::string& localPath);

    std::atomic<bool> appFolderChecked_{false};
};

} // namespace Kelvra
