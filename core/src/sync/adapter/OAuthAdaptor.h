#pragma once

#include "sync/adapter/RemoteAdaptor.h"
#include "utils/SecureString.h"

#include <mutex>
#include <string>

namespace Kelvra {

class HttpRequest;

// The base of the services that sign in with OAuth 2.0: the bearer token of the account, the
// service's client settings and the builder of authorised requests. The members are read by
// every request and replaced by a sign-in record or a refresh, possibly from another task at
// the same time, so each access takes the lock and hands out a copy. The token itself is kept
// in wiped memory.
class OAuthAdaptor : public RemoteAdaptor {
public:
    // The token marker of requests that identify the client instead of the account.
    static constexpr const char* kNoAccessToken = "access_token_not_required";

    std::string getAccessToken() const;
    void setAccessToken(const std::string& token);

    // Asks the service to revoke the current token; a result text of the revoke operation.
    virtual std::string revokeAuthentication() = 0;

protected:
    OAuthAdaptor() { accessToken_.reserve(kSecureStringReserve); }

    struct ClientSettings {
        std::string clientId, clientSecret, redirectLink;
    };

    ClientSettings clientSettings() const;
    void setClientSettings(const ClientSettings& settings);

    // "Authorization: Bearer <token>" (the adaptor's own token for an empty one, none for
    // kNoAccessToken), the content type and the Dropbox argument header when given, and the body.
    HttpRequest prepareRequest(const std::string& url, const std::string& body, const std::string& contentType,
                               const std::string& token = std::string(),
                               const std::string& dropboxArgument = std::string()) const;

private:
    mutable std::mutex mutex_;
    SecureString accessToken_;
    ClientSettings client_;
};

} // namespace Kelvra
