#include "utils/ThreadHandler_desktop.h"

#include "utils/PublicSuffix.h"

#include <QString>
#include <QUrl>

namespace Kelvra {

std::string ThreadHandler_desktop::domainForUrl(const std::string& url, bool withPort)
{
    std::string text = url;
    if (text.find("://") == std::string::npos)
        text = "https://" + text;
    const QUrl parsed(QString::fromStdString(text), QUrl::TolerantMode);
    if (parsed.isEmpty())
        return {};
    const std::string host = parsed.host(QUrl::FullyEncoded).toStdString();
    if (withPort) {
        const int port = parsed.port();
        return port >= 1 ? host + ":" + std::to_string(port) : host;
    }
    // The suffix is looked up on the encoded host, so an international top-level domain
    // yields a consistent ASCII-compatible result.
    return registrableDomain(host);
}

} // namespace Kelvra
