/*
 * Finds the logins that belong to a web page by asking the core for the items that match a domain.
 * With host matching off, one query gives the answer; with it on, a second, wider query adds the
 * similar logins after the exact ones. The domain functions cut a page address down to what these
 * queries compare.
 */
#include "assistant/domain/SiteDomain.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace SiteDomain {

QString siteDomain(const QString& url, bool matchHostname) { return hostFromUrlText(url, matchHostname); }

QString registrableDomain(const QString& url) { return hostFromUrlText(url, false); }

ItemRows fetchMatchingLogins(const CommandProcessorUI& bridge, const QString& domain, bool matchHostname,
                             const QString& vaultUuid)
{
    const QString sent = domain.startsWith(QLatin1String("www.")) ? domain.mid(4) : domain;
    const QJsonObject data{
        {"filter", "match_url"}, {"match_url", sent}, {"SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL", matchHostname}};
    return bridge.fetchItemsListNow("list_native", data, vaultUuid);
}

ItemRows matchLoginsForSite(const CommandProcessorUI& bridge, const QString& site, const QString& pageUrl,
                            const QString& vaultUuid, bool matchHostname)
{
    ItemRows rows = fetchMatchingLogins(bridge, site, matchHostname, vaultUuid);
    if (!matchHostname)
        return rows;
    QSet<QString> exact;
    for (const ItemRow& row : rows)
        exact.insert(row->uuid);
    // Every wide row that the exact query missed is a similar match, however
    // the two lists compare in length.
    const ItemRows wide = fetchMatchingLogins(bridge, registrableDomain(pageUrl), false, vaultUuid);
    // With exact rows a and b and wide rows b, c and d, the result is a, b, c, d, where c and d
    // carry the mark.
    for (ItemRow row : wide) {
        if (exact.contains(row->uuid))
            continue;
        row.insert(QStringLiteral("isSimilar"), true);
        rows.append(row);
    }
    return rows;
}

SecureJson variantMapToSecureJson(const QVariantMap& map)
{
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
    return SecureJsonText::parse(text.toStdString());
}

} // namespace SiteDomain
