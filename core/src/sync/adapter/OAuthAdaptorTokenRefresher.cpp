/*
 * Keeps an access token fresh by trading the refresh token for a new one when its expiry comes
 * near. refreshIfDue checks the expiry, updateAccessToken posts the refresh form, and the answer,
 * turned into a record by refreshRecord, goes through setAuthentication just like a sign-in
 * record. That method stores the new values and hands the resulting auth_info to the callback. The
 * mutex here guards refresh token, expiry and callback; access token and client settings are under
 * the base class's own lock.
 */
#include "sync/adapter/OAuthAdaptorTokenRefresher.h"

#include "sync/adapter/JsonFields.h"
#include "utils/Clock.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

using json = nlohmann::json;

namespace {

// 0 stands for no usable expiry. Negative numbers are caught before the cast, which would turn -1
// into a huge time that never falls due.
std::uint64_t expiryOf(const json& auth)
{
    const auto value = auth.find("epoch_expires_in");
    if (value == auth.end())
        return 0;
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>();
    if (value->is_number_integer() && value->get<std::int64_t>() > 0)
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    return 0;
}

} // namespace

OAuthAdaptorTokenRefresher::OAuthAdaptorTokenRefresher(const Rules& rules)
    : rules_(rules), epochExpiresIn_(rules.initialExpiry)
{
    refreshToken_.reserve(kSecureStringReserve);
}

bool OAuthAdaptorTokenRefresher::updateTokenIfRequired() const
{
    const auto now = static_cast<std::uint64_t>(currentTimeSeconds());
    // The margin is added to now instead of taken from the expiry: with expiry 0 an unsigned
    // subtraction would wrap to a huge value, whereas this way 0 is due at once.
    return getEpochExpiresIn() < now + kRefreshAhead;
}

std::string OAuthAdaptorTokenRefresher::getRefreshToken() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::string(refreshToken_.data(), refreshToken_.size());
}

void OAuthAdaptorTokenRefresher::setRefreshToken(const std::string& token)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refreshToken_.assign(token.data(), token.size());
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

void OAuthAdaptorTokenRefresher::setAuthentication(const std::string& record)
{
    const json parsed = json::parse(record, nullptr, false);
    // Only a JSON true passes; a record of a failed refresh thus changes nothing and does not
    // reach the callback.
    if (!parsed.is_object() || parsed.value("result", json()) != true)
        return;
    json auth = JsonFields::child(parsed, "auth_info");
    if (!auth.is_object())
        auth = json::object();

    const std::string accessToken = JsonFields::text(auth, "access_token");
    if (!accessToken.empty())
        setAccessToken(accessToken);
    const std::string refreshToken = JsonFields::text(auth, "refresh_token");
    if (!refreshToken.empty())
        setRefreshToken(refreshToken);
    else if (!getRefreshToken().empty())
        auth["refresh_token"] = getRefreshToken(); // so the stored record keeps the one in use
    const std::uint64_t expiry = expiryOf(auth);
    // A record without an expiry keeps the old one unless the rules let 0 replace it, which makes
    // the next check ask for a refresh.
    if (expiry != 0 || rules_.zeroExpiryReplaces)
        setEpochExpiresIn(expiry);

    ClientSettings client = clientSettings();
    // A key that is present replaces the setting even when its text is empty; an absent one clears
    // it unless absentClientKeeps is set.
    const auto take = [&](const char* key, std::string& member) {
        if (auth.contains(key) || !rules_.absentClientKeeps)
            member = JsonFields::text(auth, key);
    };
    take("cloud_client_id", client.clientId);
    take("cloud_client_sceret", client.clientSecret);
    take("cloud_redirect_link", client.redirectLink);
    setClientSettings(client);

    // Copied under the lock but called outside it: the callback may use getters that take the same
    // mutex, and the shared pointer keeps it alive if it is replaced meanwhile.
    std::shared_ptr<AuthRefreshCallback> callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback = callback_;
    }
    if (callback && *callback)
        (*callback)(compactJson(auth));
}

void OAuthAdaptorTokenRefresher::setAuthRefreshCallback(AuthRefreshCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = std::make_shared<AuthRefreshCallback>(std::move(callback));
}

std::string OAuthAdaptorTokenRefresher::refreshBody(const ClientSettings& client) const
{
    return refreshForm(getRefreshToken(), client.clientId, client.clientSecret);
}

void OAuthAdaptorTokenRefresher::updateAccessToken()
{
    const HttpRequest request = prepareRequest(tokenEndpoint(), refreshBody(clientSettings()),
                                               "application/x-www-form-urlencoded", kNoAccessToken);
    const std::unique_ptr<HttpResponse> response = HttpClient::performPost(request);
    KLOG(LogDebug, rules_.logTag) << "token refresh status" << response->getStatusCode();
    setAuthentication(refreshRecord(*response));
}

void OAuthAdaptorTokenRefresher::refreshIfDue()
{
    if (updateTokenIfRequired())
        updateAccessToken();
}

} // namespace Kelvra
