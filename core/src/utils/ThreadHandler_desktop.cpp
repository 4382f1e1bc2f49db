/*
 * Answers questions about URLs with Qt: which system proxies apply, and which domain or host a URL
 * belongs to. The proxy list is built once as structs, and the JSON form is made from that same
 * list. The domain lookup is independent of both and reads only its arguments.
 */
#include "utils/ThreadHandler_desktop.h"

#include "utils/PublicSuffix.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace Kelvra {

// This setting is process-wide, not tied to this object; the first call to instance() applies it.
ThreadHandler_desktop::ThreadHandler_desktop() { QNetworkProxyFactory::setUseSystemConfiguration(true); }

ThreadHandler_desktop& ThreadHandler_desktop::instance()
{
    static ThreadHandler_desktop handler;
    return handler;
}

std::vector<SystemProxyEntry> ThreadHandler_desktop::systemProxiesForUrl(const std::string& url) const
{
    const QUrl address(QString::fromStdString(url), QUrl::TolerantMode);
    const QNetworkProxyQuery query(address, QNetworkProxyQuery::UrlRequest);
    std::vector<SystemProxyEntry> entries;
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::systemProxyForQuery(query)) {
        // An entry for a direct connection has no host name, so the list comes back empty when no
        // proxy is needed.
        if (proxy.hostName().isEmpty())
            continue;
        entries.push_back(
            {proxy.hostName().toStdString(), proxy.user().toStdString(), proxy.password().toStdString(), proxy.port()});
    }
    return entries;
}

std::string ThreadHandler_desktop::systemProxyForUrl(const std::string& url) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SystemProxyEntry& entry : systemProxiesForUrl(url)) {
        list.push_back({{"hostname", entry.hostname},
                        {"port", entry.port},
                        {"username", entry.username},
                        {"password", entry.password}});
    }
    // The replace handler substitutes U+FFFD for invalid UTF-8, where the default handler would
    // throw.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ThreadHandler_desktop::domainForUrl(const std::string& url, bool withPort)
{
    std::string text = url;
    // Without a scheme, the host in host:8080 could itself be read as the scheme.
    if (text.find("://") == std::string::npos)
        text = "https://" + text;
    const QUrl parsed(QString::fromStdString(text), QUrl::TolerantMode);
    if (parsed.isEmpty())
        return {};
    const std::string host = parsed.host(QUrl::FullyEncoded).toStdString();
    if (withPort) {
        // port() is -1 when the URL names none, so a default port is not added. This branch
        // returns the full host, not the registrable domain.
        const int port = parsed.port();
        return port >= 1 ? host + ":" + std::to_string(port) : host;
    }
    // The suffix is looked up on the encoded host, so an international top-level domain
    // yields a consistent ASCII-compatible result.
    return registrableDomain(host);
}

} // namespace Kelvra
