#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>

namespace Kelvra {

// What the services whose access tokens expire add to OAuthAdaptor: the refresh token, the
// expiry, the rule that a refresh is due 60 seconds ahead, and the installation of a sign-in
// record (the stored one, or the answer of a refresh) that hands the new details on.
class OAuthAdaptorTokenRefresher {
public:
    static constexpr std::uint64_t kNeverExpires = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::uint64_t kRefreshAhead = 60;

    virtual ~OAuthAdaptorTokenRefresher() = default;

    // Refreshes the access token at the service and installs the answer.
    virtual void updateAccessToken() = 0;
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
    explicit OAuthAdaptorTokenRefresher(std::uint64_t initialExpiry) : epochExpiresIn_(initialExpiry) {}

    struct RecordTokens {
        std::string accessToken, refreshToken, clientId, clientSecret, redirectLink;
        std::uint64_t epochExpiresIn = 0;
        // "auth_info" as compact JSON, with the kept refresh token written in when it had none.
        std::string authInfo;
    };
    // Reads a record whose "result" is true; false (and nothing read) otherwise. An empty
    // refresh token in the record keeps the current one.
    bool readRecord(const std::string& record, RecordTokens& tokens) const;

private:
    mutable std::mutex mutex_;
    std::string refreshToken_;
    std::uint64_t epochExpiresIn_;
};

} // namespace Kelvra
