#pragma once

#include "assistant/bridge/SecureJson.h"
#include "shell/bridge/ItemRow.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

class CommandProcessorUI;

// Which logins belong to a page: its site domain, the core's query for the
// logins of one domain, and the merge of exact with similar matches.
namespace SiteDomain {

// The host with its port while host matching is on, else the registrable domain.
QString siteDomain(const QString& url, bool matchHostname);
// The label before the host's public suffix, with the suffix; the host itself without a listed suffix.
QString registrableDomain(const QString& url);

// One synchronous core query; a leading "www." (lower case, once) is not sent.
ItemRows fetchMatchingLogins(const CommandProcessorUI& bridge, const QString& domain, bool matchHostname,
                             const QString& vaultUuid);

// The exact rows of `site`, then (with host matching on) the rows of the
// page's registrable domain that are not among them, marked "isSimilar".
ItemRows matchLoginsForSite(const CommandProcessorUI& bridge, const QString& site, const QString& pageUrl,
                            const QString& vaultUuid, bool matchHostname);

SecureJson variantMapToSecureJson(const QVariantMap& map);

} // namespace SiteDomain
