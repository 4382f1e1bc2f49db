#include "setup/signin/SignInRedirect.h"

#include "setup/signin/RedirectSettings.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

QString stateOf(const QString& address)
{
    const QUrl url(address);
    QUrlQuery query(url.query());
    if (!query.hasQueryItem("state"))
        query = QUrlQuery(url.fragment());
    return query.queryItemValue("state", QUrl::FullyDecoded);
}

QStringList redirectPrefixes()
{
    QStringList prefixes{"kelvraauth://"};
    const QString first = QStringLiteral(KELVRA_CLOUDKIT_CONTAINER_FIRST);
    const QString second = QStringLiteral(KELVRA_CLOUDKIT_CONTAINER_SECOND);
    if (!first.isEmpty())
        prefixes << "cloudkit-" + first + "://";
    if (!second.isEmpty())
        prefixes << "cloudkit-" + second;
    const QString page = QStringLiteral(KELVRA_SIGNIN_REDIRECT_PAGE);
    if (!page.isEmpty())
        prefixes << page;
    return prefixes;
}

} // namespace

void SignInRedirect::begin(const QString& authUrl) { state_ = stateOf(authUrl); }

bool SignInRedirect::hasRedirectPrefix(const QString& message)
{
    if (message.isEmpty())
        return false;
    for (const QString& prefix : redirectPrefixes())
        if (message.startsWith(prefix, Qt::CaseSensitive))
            return true;
    return false;
}

bool SignInRedirect::matches(const QString& message) const
{
    if (!hasRedirectPrefix(message))
        return false;
    return state_.isEmpty() || stateOf(message) == state_;
}
