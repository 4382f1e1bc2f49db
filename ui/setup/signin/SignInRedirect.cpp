/*
 * Decides whether an incoming message is the redirect that ends the browser sign-in in flight.
 * `begin` stores the state value of the opened address, `matches` compares a message with it, and
 * `clear` forgets it, after which nothing matches until the next `begin`.
 */
#include "setup/signin/SignInRedirect.h"

#include "setup/signin/RedirectSettings.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

namespace {

// CloudKit's web sign-in: its page address comes from the service and brings back only the
// web auth token.
constexpr int kICloud = 3;

QString stateOf(const QString& address)
{
    const QUrl url(address);
    QUrlQuery query(url.query());
    // The state may come as "?state=ab" or as "#state=ab"; the fragment is read only when the
    // query has none.
    if (!query.hasQueryItem("state"))
        query = QUrlQuery(url.fragment());
    return query.queryItemValue("state", QUrl::FullyDecoded);
}

QStringList redirectPrefixes()
{
    QStringList prefixes{"kelvraauth://"};
    prefixes << SignInRedirect::buildCloudKitPrefixes();
    // An empty prefix would match every message, so an unset page is left out.
    const QString page = QStringLiteral(KELVRA_SIGNIN_REDIRECT_PAGE);
    if (!page.isEmpty())
        prefixes << page;
    return prefixes;
}

bool startsWithOneOf(const QString& message, const QStringList& prefixes)
{
    for (const QString& prefix : prefixes)
        if (message.startsWith(prefix, Qt::CaseSensitive))
            return true;
    return false;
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

// The cloud-container schemes of this build: the only ones iCloud's sign-in page redirects to.
QStringList SignInRedirect::buildCloudKitPrefixes()
{
    QStringList prefixes;
    for (const QString& container :
         {QStringLiteral(KELVRA_CLOUDKIT_CONTAINER_FIRST), QStringLiteral(KELVRA_CLOUDKIT_CONTAINER_SECOND)})
        if (!container.isEmpty())
            prefixes << "cloudkit-" + container + "://";
    return prefixes;
}

SignInRedirect::SignInRedirect() : cloudKitPrefixes_(buildCloudKitPrefixes()) {}

SignInRedirect::SignInRedirect(QStringList cloudKitPrefixes) : cloudKitPrefixes_(std::move(cloudKitPrefixes)) {}

bool SignInRedirect::hasRedirectPrefix(const QString& message)
{
    return !message.isEmpty() && startsWithOneOf(message, redirectPrefixes());
}

bool SignInRedirect::matches(const QString& message) const
{
    if (!inFlight_ || message.isEmpty())
        return false;
    if (withoutState_)
        return startsWithOneOf(message, cloudKitPrefixes_);
    // An address without a state leaves `state_` empty; without the empty test, a redirect that
    // also lacks one would compare equal and be taken.
    return hasRedirectPrefix(message) && !state_.isEmpty() && stateOf(message) == state_;
}
