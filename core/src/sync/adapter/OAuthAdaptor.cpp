/*
 * Guards the token and client settings with one mutex and builds requests from them. Getters
 * return copies, so callers hold no reference into guarded state after the lock is released.
 */
#include "sync/adapter/OAuthAdaptor.h"

#include "utils/HttpRequest.h"

namespace Kelvra {

std::string OAuthAdaptor::getAccessToken() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::string(accessToken_.data(), accessToken_.size());
}

void OAuthAdaptor::setAccessToken(const std::string& token)
{
    std::lock_guard<std::mutex> lock(mutex_);
    accessToken_.assign(token.data(), token.size());
}

OAuthAdaptor::ClientSettings OAuthAdaptor::clientSettings() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return client_;
}

void OAuthAdaptor::setClientSettings(const ClientSettings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    client_ = settings;
}

HttpRequest OAuthAdaptor::prepareRequest(const std::string& url, const std::string& body,
                                         const std::string& contentType, const std::string& token,
                                         const std::string& dropboxArgument) const
{
    HttpRequest request;
    request.setUrl(url);
    HttpRequest::Headers headers;
    // kNoAccessToken leaves the header out, an empty token falls back to the stored one, and
    // another value is used as given. getAccessToken locks mutex_ itself, so this method must not
    // hold it: one thread cannot lock a std::mutex twice.
    if (token != kNoAccessToken)
        headers["Authorization"] = "Bearer " + (token.empty() ? getAccessToken() : token);
    if (!contentType.empty())
        headers["Content-Type"] = contentType;
    if (!dropboxArgument.empty())
        headers["Dropbox-API-Arg"] = dropboxArgument;
    request.setHeaders(headers);
    request.setBody(body);
    return request;
}

} // namespace Kelvra
