/*
 * Switches an item's website icon on or off and reports how fetching it went. useFavicon picks the
 * first URL field with a usable host, records the choice in itemMap_ and asks the core for the
 * icon's address. When no address comes back at once, handleNotification takes the later answer
 * and either shows the icon or hands the error code to showSiteIconFailure. Both routes end in the
 * same two settings, the site icon path and the in-use flag.
 */
#include "items/editor/EditModel.h"

#include "items/models/EditFieldsModel.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

namespace {

// The first two numbers go into the "type" entry of the icon map; kSingleDomainLookup is the
// "reason" a notification must carry to be handled here.
constexpr int kSiteIcon = 3;
constexpr int kSiteIconOff = 4;
constexpr int kSingleDomainLookup = 9;

// The page behind "Learn more" (a setting of the build).
#ifndef KELVRA_FAVICON_HELP_URL
#define KELVRA_FAVICON_HELP_URL ""
#endif

QString learnMoreLink()
{
    return QStringLiteral("<style></style><a href=\"%1\"><span style=\"color:#2a82f8;\">Learn more</span></a>")
        .arg(QStringLiteral(KELVRA_FAVICON_HELP_URL));
}

} // namespace

void EditModel::useFavicon(bool useOrNot)
{
    QVariantMap current = icon();
    if (!useOrNot) {
        // Only the type changes, so a domain stored earlier under "fav" stays in the map.
        current["type"] = kSiteIconOff;
        itemMap_["icon"] = current;
        setItemFavIconPath(QString());
        setFavIconIsInUse(false);
        // The item's own vault: a custom icon of a secondary vault lives there.
        const QString vault = itemMap_.value("vault_uuid").toString();
        setItemIconPath(iconImageUrl(current, vault.isEmpty() ? itemVaultUUID_ : vault));
        return;
    }
    QString url, label, invalidLabel;
    bool sawInvalid = false;
    // Each entry maps the encrypted URL text to its field's label, so the key has to be decrypted
    // before its host can be checked.
    for (const QVariant& entry : fieldsModel_->urlFieldLabels()) {
        const QVariantMap field = entry.toMap();
        // firstKey() and first() need at least one entry in the map.
        if (field.isEmpty())
            continue;
        const QString text = services_.bridge ? services_.bridge->decryptToQString(field.firstKey()) : QString();
        if (text.isEmpty())
            continue;
        // The first field with a host wins, even after bad ones: if the first field has no host
        // and the second has one, the second is used and no error appears.
        if (!hostFromUrlText(text, true).isEmpty()) {
            url = text;
            label = field.first().toString();
            break;
        }
        // Only the first unusable field is remembered, as the error message names a single label.
        if (!sawInvalid) {
            sawInvalid = true;
            invalidLabel = field.first().toString();
        }
    }
    // Leaving here keeps itemMap_ untouched, so the item retains its previous icon when no field
    // has a usable host.
    if (url.isEmpty()) {
        if (sawInvalid)
            emit showFavIconErrorMessageWithTitle(tr("Invalid URL in the field '%1'.").arg(invalidLabel), tr("Error"));
        else
            emit showFavIconErrorMessageWithTitle(tr("No URL found for this item."), tr("Error"));
        return;
    }
    const QString domain = hostFromUrlText(url, true);
    current["fav"] = domain;
    current["type"] = kSiteIcon;
    itemMap_["icon"] = current;
    if (!services_.bridge)
        return;
    const QJsonObject reply =
        services_.bridge->sendCommand({{"action", "get_fav_url_for_domain"},
                                       {"type", "icon"},
                                       {"data", QJsonObject{{"domain", domain},
                                                            {"field_name", label},
                                                            {"vault_uuid", itemVaultUUID_},
                                                            {"uuid", itemMap_.value("uuid").toString()},
                                                            {"replace_prev_favicon", true}}}});
    const QString favUrl = reply.value("fav_url").toString();
    // Success without an address is not enough to show an icon; that case is announced as in
    // progress, and handleNotification applies the result when it arrives.
    if (reply.value("success").toBool(false) && !favUrl.isEmpty()) {
        setItemFavIconPath(faviconImageUrl(favUrl));
        setFavIconIsInUse(true);
    } else {
        emit showFavIconFetchInProgress();
    }
}

void EditModel::handleNotification(QString name, QString, QJsonObject dataObject, QString)
{
    // Drops answers to other kinds of lookup and answers for an item other than the one now open.
    // A missing reason reads as 0 and is dropped too.
    if (dataObject.value("reason").toInt() != kSingleDomainLookup ||
        dataObject.value("uuid").toString() != itemMap_.value("uuid").toString() ||
        dataObject.value("vault_uuid").toString() != itemMap_.value("vault_uuid").toString())
        return;
    if (name == "favicon_download_fail") {
        showSiteIconFailure(dataObject.value("error_type").toInt(), dataObject.value("field_name").toString());
        setFavIconIsInUse(false);
    } else if (name == "favicon_single_downloaded") {
        const QString favUrl = dataObject.value("fav_url").toString();
        // An empty address clears both the flag and the path, so the two stay in step.
        setFavIconIsInUse(!favUrl.isEmpty());
        setItemFavIconPath(favUrl.isEmpty() ? QString() : faviconImageUrl(favUrl));
    }
}

void EditModel::showSiteIconFailure(int errorType, const QString& fieldLabel)
{
    switch (errorType) {
    case 1:
        emit showFavIconErrorMessageWithTitle(tr("Unable to connect to the internet at the moment. Kelvra will "
                                                 "automatically set website icons when it connects to the internet."),
                                              tr("Error"));
        return;
    case 3:
        emit showFavIconErrorMessageWithTitle(tr("Unable to parse the response, Please try again later."),
                                              tr("Server Error"));
        return;
    case 4:
        emit showFavIconErrorMessageWithTitle(
            tr("Website icon for this item is not available on server at this moment.") + " " + learnMoreLink(),
            tr("Website Icon"));
        return;
    case 5:
        emit showFavIconErrorMessageWithTitle(tr("Invalid URL in the field '%1'.").arg(fieldLabel), tr("Error"));
        return;
    // Also takes a notification without an error_type, which reads as 0.
    default:
        emit showFavIconErrorMessageWithTitle(
            tr("Unable to fetch website icon at this moment. Please try again later."), tr("Server Error"));
    }
}
