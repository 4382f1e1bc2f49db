#pragma once

#include "sync/adapter/OAuthAdaptor.h"
#include "sync/adapter/OAuthAdaptorTokenRefresher.h"

#include <memory>
#include <mutex>
#include <string>

namespace Kelvra {

class HttpResponse;

// The services whose access tokens expire: a sign-in record (the stored one, or a refresh's)
// installs tokens, expiry and client settings and is handed on to the refresh callback; a
// refresh posts the refresh grant to the service's token endpoint and installs the answer.
class TokenRefreshingAdaptor : public OAuthAdaptor, public OAuthAdaptorTokenRefresher {
public:
    // Installs a record whose "result" is true; any other text changes nothing.
    void setAuthentication(const std::string& record) override;
    void setAuthRefreshCallback(AuthRefreshCallback callback) override;
    // A failed refresh changes nothing: the next request goes with the old token.
    void updateAccessToken() override;

protected:
    struct Rules {
        std::uint64_t initialExpiry = kNeverExpires;
        bool zeroExpiryReplaces = false; // a record without an expiry makes the token due at once
        bool absentClientKeeps = false;  // an absent client setting keeps the member
        const char* logTag = "OAuth";
    };
    explicit TokenRefreshingAdaptor(const Rules& rules);

    // Refreshes first when the token is due; the request goes on whatever the refresh did.
    void refreshIfDue();

    virtual std::string tokenEndpoint() const = 0;
    // The form of the refresh grant; the standard four pairs unless a service adds some.
    virtual std::string refreshBody(const ClientSettings& client) const;
    // The service's reading of the refresh answer: a record with "result" true and "auth_info",
    // or a failure.
    virtual std::string refreshRecord(const HttpResponse& response) const = 0;

private:
    Rules rules_;
    mutable std::mutex callbackMutex_;
    std::shared_ptr<AuthRefreshCallback> callback_;
};

} // namespace Kelvra
