#pragma once

#include "sync/adapter/RemoteAdaptor.h"
#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

class HttpRequest;
class HttpResponse;

// A vault's remote copy in the private database of a CloudKit container: one record of type
// "KelvraRecord" per remote file, named by the remote path, whose asset field "TarnovaFile"
// holds the bytes. CloudKit may hand out a new web auth token with any answer; the adaptor
// takes it at once and passes it to the refresh callback.
class ICloudAdaptor : public RemoteAdaptor {
public:
    ICloudAdaptor() { webAuthToken_.reserve(kSecureStringReserve); }
    void setAuthentication(const std::string& record) override;
    std::string download(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string upload(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string remove(int remoteType, const std::string& remotePath) override;
    // CloudKit keeps no folders here: nothing to do, nothing to list.
    std::string createFolder(int remoteType, const std::string& remotePath) override;
    std::string getFolderMeta(int remoteType, const std::string& remotePath) override;
    std::string getFileMeta(int remoteType, const std::string& remotePath) override;
    bool clearAllDataFromAdaptor() override;
    int getRemoteType() const override { return RemoteICloud; }
    std::string getRemoteName() const override { return "icloud"; }
    void setAuthRefreshCallback(AuthRefreshCallback callback) override;

    static std::string getAuthLink(const nlohmann::json& data);
    static std::string getUserInformation(const std::string& request);
    static std::string getUserInfo(const std::string& sessionToken, const std::string& apiToken,
                                   const std::string& container);

    static std::string privateDatabaseUrl(const std::string& container);
    static std::string responseParse(const std::string& body, int status, int operation);

private:
    std::string requestUrl(const std::string& operationPath) const;
    static HttpRequest prepareRequest(const std::string& address, const std::string& body,
                                      const std::string& contentType = std::string());
    std::unique_ptr<HttpResponse> post(const std::string& operationPath, const nlohmann::json& body);
    std::unique_ptr<HttpResponse> fetchRecordForFilename(const std::string& name);
    std::unique_ptr<HttpResponse> createRecordForFilename(const std::string& name);
    std::unique_ptr<HttpResponse> getAssetUrlForUpload(const std::string& name);
    std::unique_ptr<HttpResponse> uploadAssetToUrl(const std::string& address, const std::string& localPath) const;
    std::unique_ptr<HttpResponse> updateUploadedAssetInRecord(const std::string& name, const nlohmann::json& asset,
                                                              const std::string& changeTag);
    std::unique_ptr<HttpResponse> deleteRecordsForFilenames(const std::vector<std::string>& names);
    void takeNewWebAuthToken(const HttpResponse& response);
    void saveNewWebAuthTokenFromResponse(const std::string& token);

    mutable std::mutex mutex_;
    SecureString webAuthToken_; // the user's token, in wiped memory
    std::string apiToken_;
    std::string container_;
    std::shared_ptr<AuthRefreshCallback> callback_;
};

} // namespace Kelvra
