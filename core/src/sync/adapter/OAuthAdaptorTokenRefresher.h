#pragma once

#include "sync/adapter/OAuthAdaptor.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace Kelvra {

class HttpResponse;

// The OAuth base of the services whose access tokens expire: the refresh token and the expiry,
// the rule that a refresh is due 60 seconds ahead, the installation of a sign-in record (the
// stored one, or the answer of a refresh) that hands its "auth_info" on to the refresh
// callback, and the refresh itself: the refresh grant posted to the service's token endpoint,
// the answer read by the service's parser, the record installed.
class OAuthAdaptorTokenRefresher : public OAuthAdaptor {
public:
    static constexpr std::uint64_t kNeverExpires = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::uint64_t kRefreshAhead = 60;

    // Installs a record whose "result" is true; any other text changes nothing.
    void setAuthentication(const std::string& record) override;
    void setAuthRefreshCallback(AuthRefreshCallback callback) override;

    // Refreshes the access token at the service and installs the answer; a failed refresh
    // changes nothing, so the next request goes with the old token.
    virtual void updateAccessToken();
    // True when the token has expired or expires within the next 60 seconds.
    virtual bool updateTokenIfRequired() const;

    std::string getRefreshToken() const;
    void setRefreshToken(const std::string& token);
    std::uint64_t getEpochExpiresIn() const;
    void setEpochExpiresIn(std::uint64_t expiry);

    // The form body of a refresh ("grant_type", "refresh_token", "client_id", "client_secret"),
    // every value form-encoded.
    static std::string refreshForm(const std::string& refreshToken, const std::string& clientId,
                                   const std::string& clientSecret);

protected:
    struct Rules {
        std::uint64_t initialExpiry = kNeverExpires;
        bool zeroExpiryReplaces = false; // a record without an expiry makes the token due at once
        bool absentClientKeeps = false;  // an absent client setting keeps the member
        const char* logTag = "OAuth";
    };
    explicit OAuthAdaptorTokenRefresher(const Rules& rules);

    // Refreshes first when the token is due; the request goes on whatever the refresh did.
    void refreshIfDue();

    virtual std::string tokenEndpoint() const = 0;
    // The form of the refresh grant; the standard four pairs unless a service adds some.
    virtual std::string refreshBody(const ClientSettings& client) const;
    // The service's reading of the refresh answer: a record with "result" true and "auth_info",
    // or a failure.
    virtual std::string refreshRecord(const HttpResponse& response) const = 0;

private:
    const Rules rules_;
    mutable std::mutex mutex_;
    SecureString refreshToken_;
    std::uint64_t epochExpiresIn_;
    std::shared_ptr<AuthRefreshCallback> callback_;
};

} // namespace Kelvra
