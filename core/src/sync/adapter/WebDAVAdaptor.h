#pragma once

#include "sync/adapter/RemoteAdaptor.h"
#include "utils/SecureString.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace Kelvra {

class HttpRequest;
class HttpResponse;
enum class WebDAVRequestKind;

// The HTTP authentication methods a WebDAV server is probed with, in this order; each index's
// text is the decimal libcurl mask (Digest, Bearer, Basic, any but Digest-IE).
namespace WebDAVAuthType {
constexpr int kCount = 4;
std::string text(int index);        // any other index gives the Digest text
int index(const std::string& text); // any other text gives the "any" index
} // namespace WebDAVAuthType

// "url", "username", "password", "bypass_SSL_cert" ("1" or "0"), "type" (an auth type text or
// empty), "headers" (compact JSON object or empty), "pin" (the server's public key, "sha256//"
// and the base64 SHA-256 of its key, or empty); a missing key reads as empty.
using WebDAVConnectionMap = std::map<std::string, std::string>;

// A vault's remote copy on a WebDAV server, in the folder "Kelvra" below the address the user
// gave; remote paths are relative to that folder. Also the base of the Nextcloud adaptor.
// Log lines name the operation and the remote path, never the address (which may carry
// credentials), the account or the answer's body.
class WebDAVAdaptor : public RemoteAdaptor {
public:
    void setAuthentication(const std::string& record) override;
    std::string download(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string upload(int remoteType, const std::string& remotePath, const std::string& localPath) override;
    std::string remove(int remoteType, const std::string& remotePath) override;
    std::string createFolder(int remoteType, const std::string& remotePath) override;
    std::string getFileMeta(int remoteType, const std::string& remotePath) override;
    std::string getFolderMeta(int remoteType, const std::string& remotePath) override;
    bool clearAllDataFromAdaptor() override;
    int getRemoteType() const override { return RemoteWebDAV; }
    std::string getRemoteName() const override { return "webdav"; }
    void setAuthRefreshCallback(AuthRefreshCallback callback) override;

    void init(const WebDAVConnectionMap& connection);
    // The index of the first method the server accepts a listing of the root with; none when it
    // refuses all (lastProbeCode() then holds the last refusal).
    std::optional<int> getHTTPAuthType();
    void setAuthType(int index);
    std::string authType() const;
    int lastProbeCode() const;
    std::string rootUrl() const;

    // The sign-in record of a WebDAV account for the request {"url", "username", "password",
    // "bypass_SSL_cert"}; with "wifisync_pin" every request goes only to the server with that
    // public key, and the record keeps the pin.
    static std::string getUserInformation(const std::string& request);
    // The sign-in verdict (compact JSON) for a connection.
    static std::string checkCredentials(const WebDAVConnectionMap& connection);
    // FNV-1a of the address (without its scheme, ending with "/") and the user name, as decimal text.
    static std::string accountId(const std::string& url, const std::string& userName);
    // Every byte but letters, digits and - . / : _ ~ as %xx.
    static std::string percentEncodeUrl(const std::string& text);

private:
    struct Connection;
    Connection connection() const;
    HttpRequest buildRequest(const Connection& c, const std::string& url, const std::string& authType, bool depth,
                             long long contentLength, bool expect) const;
    std::string fileUrl(const Connection& c, const std::string& path) const;
    std::string uploadAttempt(int remoteType, const std::string& remotePath, const std::string& localPath, bool expect);
    std::string revisionAfterUpload(int remoteType, const std::string& remotePath, const HttpResponse& response);
    void ensureRootFolder(int remoteType);
    void reportConnectionDetails();
    static std::string localFailure(WebDAVRequestKind kind, int code, const std::string& text);

    mutable std::mutex mutex_;
    std::string givenUrl_;
    std::string rootUrl_;
    std::string userName_;
    SecureString password_;
    std::string authType_ = "-17";
    int lastProbeCode_ = 0;
    std::map<std::string, std::string> extraHeaders_;
    bool verifyCertificates_ = false;
    // With a pin the key stands in for the chain check: a host with a certificate of its own is
    // reached, any other key is refused before a byte is sent.
    std::string pin_;
    AuthRefreshCallback callback_;
};

} // namespace Kelvra
