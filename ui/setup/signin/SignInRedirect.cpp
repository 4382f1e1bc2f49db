#include "setup/signin/SignInRedirect.h"

#include "setup/signin/RedirectSettings.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

// CloudKit's web sign-in: its page address comes from the service and brings back only the
// web auth token.
constexpr int kICloud = 3;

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

void SignInRedirect::begin(const QString& authUrl, int remoteType)
{
    state_ = stateOf(authUrl);
    withoutState_ = remoteType == kICloud;
    inFlight_ = true;
}

void SignInRedirect::clear()
{
    state_.clear();
    withoutState_ = false;
    inFlight_ = false;
}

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
    if (!inFlight_ || !hasRedirectPrefix(message))
        return false;
    if (withoutState_)
        return true;
    return !state_.isEmpty() && stateOf(message) == state_;
}
