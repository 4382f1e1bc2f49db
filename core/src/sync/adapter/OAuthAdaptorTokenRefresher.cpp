#include "sync/adapter/OAuthAdaptorTokenRefresher.h"

#include "utils/Clock.h"
#include "utils/HttpClient.h"
#include "utils/JsonText.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

std::string textAt(const nlohmann::json& object, const char* key)
{
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

std::uint64_t expiryAt(const nlohmann::json& object)
{
    const auto value = object.find("epoch_expires_in");
    if (value == object.end())
        return 0;
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() > 0)
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    return 0;
}

} // namespace

bool OAuthAdaptorTokenRefresher::updateTokenIfRequired() const
{
    const auto now = static_cast<std::uint64_t>(currentTimeSeconds());
    return getEpochExpiresIn() < now + kRefreshAhead;
}

std::string OAuthAdaptorTokenRefresher::getRefreshToken() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return refreshToken_;
}

void OAuthAdaptorTokenRefresher::setRefreshToken(const std::string& token)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refreshToken_ = token;
}

std::uint64_t OAuthAdaptorTokenRefresher::getEpochExpiresIn() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return epochExpiresIn_;
}

void OAuthAdaptorTokenRefresher::setEpochExpiresIn(std::uint64_t expiry)
{
    std::lock_guard<std::mutex> lock(mutex_);
    epochExpiresIn_ = expiry;
}

std::string OAuthAdaptorTokenRefresher::refreshForm(const std::string& refreshToken, const std::string& clientId,
                                                    const std::string& clientSecret)
{
    return "grant_type=refresh_token&refresh_token=" + urlEscape(refreshToken) + "&client_id=" + urlEscape(clientId) +
           "&client_secret=" + urlEscape(clientSecret);
}

bool OAuthAdaptorTokenRefresher::readRecord(const std::string& record, RecordTokens& tokens) const
{
    const nlohmann::json parsed = nlohmann::json::parse(record, nullptr, false);
    if (!parsed.is_object() || parsed.value("result", nlohmann::json()) != true)
        return false;
    nlohmann::json auth = parsed.value("auth_info", nlohmann::json::object());
    if (!auth.is_object())
        return false;
    tokens.accessToken = textAt(auth, "access_token");
    tokens.refreshToken = textAt(auth, "refresh_token");
    if (tokens.refreshToken.empty()) {
        tokens.refreshToken = getRefreshToken();
        if (!tokens.refreshToken.empty())
            auth["refresh_token"] = tokens.refreshToken;
    }
    tokens.epochExpiresIn = expiryAt(auth);
    tokens.clientId = textAt(auth, "cloud_client_id");
    tokens.clientSecret = textAt(auth, "cloud_client_sceret");
    tokens.redirectLink = textAt(auth, "cloud_redirect_link");
    tokens.authInfo = compactJson(auth);
    return true;
}

} // namespace Kelvra
