// The item page's actions on the shown item and its audit findings.
#include "items/page/DetailModel.h"
#include "items/page/ItemAudit.h"

#include "shell/app/CommandBuilders.h"
#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/device/BuildSettings.h"
#include "shell/platform/ClipboardText.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/UIUtils.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// A field without a "deleted" key reads as 0 and so counts as live. An empty value does not, so
// callers never decrypt a blank field.
bool isLive(const QVariantMap& field)
{
    return field.value("deleted").toInt() == 0 && !field.value("value").toString().isEmpty();
}

// The item's own field order decides, not the order of `types`: for {"username", "email"}, an
// email field standing before the username is the one returned. An empty map means that no field
// matched.
QVariantMap firstLiveField(const QVariantList& fields, const QStringList& types)
{
    for (const QVariant& element : fields) {
        const QVariantMap field = element.toMap();
        if (types.contains(field.value("type").toString()) && isLive(field))
            return field;
    }
    return {};
}

// A missing bridge, an empty value and a failed decryption all come back as an empty string, so
// callers have one case to test.
QString plainText(const CommandProcessorUI* bridge, const QString& protectedText)
{
    if (!bridge || protectedText.isEmpty())
        return {};
    const CommandProcessorUI::Secret secret = bridge->decryptToSecureString(protectedText);
    return secret ? QString::fromUtf8(secret->c_str(), static_cast<int>(secret->size())) : QString();
}

// An address with a scheme other than http or https (file:, smb:, a custom
// handler...) could start any program the desktop maps it to, so it is refused.
// A host with a port ("example.com:8443") carries no scheme.
QUrl webAddress(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = scheme.match(trimmed);
    if (!match.hasMatch())
        return QUrl(QStringLiteral("https://") + trimmed, QUrl::TolerantMode);
    const QString name = match.captured(1).toLower();
    if (name != "http" && name != "https")
        return {};
    return QUrl(trimmed, QUrl::TolerantMode);
}

// The address is the whole path of the mail link: a "?" or "&" would add
// headers (copies, attachments) to the message.
QUrl mailAddress(const QString& text)
{
    QString address = text;
    if (address.startsWith(QStringLiteral("mailto:")))
        address.remove(0, 7);
    if (address.isEmpty() || address.contains('?') || address.contains('&'))
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes a percent sign literally, so "%3F" in the address is sent as "%253F" and
    // cannot turn into a "?" that begins the headers.
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

} // namespace

bool DetailModel::isTOTPExists() const { return !firstLiveField(getFields(), {QStringLiteral("totp")}).isEmpty(); }

void DetailModel::showEdit()
{
    if (showingItem_)
        emit showEditPage(getUUID(), itemVaultUUID());
}

void DetailModel::showDetail()
{
    if (showingItem_)
        emit showDetailPage(getUUID(), itemVaultUUID());
}

// Picks the first live field of the given types, decrypts it and hands it to the clipboard. With
// no such field the text stays empty and is still passed on.
void DetailModel::copyFirstFieldOfTypes(const QStringList& types, bool oneTimeCode)
{
    const QVariantMap field = firstLiveField(getFields(), types);
    QString text = plainText(services_.bridge, field.value("value").toString());
    // For a one-time code the decrypted value is only the input to generateTotp; the code made
    // from it is copied, not the stored value.
    if (oneTimeCode)
        text = services_.bridge && !text.isEmpty() ? services_.bridge->generateTotp(text) : QString();
    if (services_.copyText)
        services_.copyText(text);
    else
        copyTextToClipboard(text, true);
}

void DetailModel::copyFirstFieldOfType(const QString& fieldType)
{
    copyFirstFieldOfTypes({fieldType}, fieldType == QLatin1String("totp"));
}

void DetailModel::copyUsername()
{
    copyFirstFieldOfTypes({QStringLiteral("username"), QStringLiteral("email")}, false);
}

void DetailModel::launchURL()
{
    const QVariantMap field = firstLiveField(getFields(), {QStringLiteral("url")});
    // A field with no uid reads as 0 and goes on; only an explicit -1 stops here, before anything
    // is decrypted.
    if (field.isEmpty() || field.value("item_field_uid").toInt() == -1)
        return;
    handleUrlCicked(field.value("item_field_uid").toInt(),
                    plainText(services_.bridge, field.value("value").toString()));
}

void DetailModel::handleUrlCicked(int fieldUID, const QString& url)
{
    // The extension is used only when the setting is on and the callback is set; it is given the
    // item and field ids, not the decrypted address. Otherwise the address goes to the desktop.
    if (services_.preferences && services_.preferences->enableBrowserExtension() && services_.openForAutofill) {
        services_.openForAutofill({{"uuid", getUUID()}, {"vault_uuid", itemVaultUUID()}, {"item_field_uid", fieldUID}});
    } else {
        const QUrl address = webAddress(url);
        // The tests run left to right, so openExternalUrl sees only a valid address with a host. A
        // refused or failed opening returns before the item is added to the recent ones.
        if (!address.isValid() || address.host().isEmpty() || !openExternalUrl(address.toString(QUrl::FullyEncoded)))
            return;
    }
    addCurrentItemToRecent();
}

void DetailModel::handleEmailClicked(const QString& email)
{
    const QUrl address = mailAddress(email);
    if (address.isValid())
        openExternalUrl(address.toString(QUrl::FullyEncoded));
}

void DetailModel::addCurrentItemToRecent()
{
    // Opening an address and changing the favourite both end here; the flag keeps repeated actions
    // from adding the item again.
    if (addedToRecent_)
        return;
    addRecentItem(getUUID(), itemVaultUUID(), services_.bridge);
    addedToRecent_ = true;
}

QJsonObject DetailModel::itemMetaList() const
{
    return {{"item_meta_list", QJsonArray{QJsonObject::fromVariantMap(item_)}}};
}

QJsonObject DetailModel::sendItemCommand(const char* action, const QJsonObject& extra)
{
    if (!services_.bridge)
        return {};
    QJsonObject data = extra;
    // Inserted after copying `extra`, so the item's vault replaces any "vault_uuid" a caller put
    // there. The command carries the same vault beside "data" as well.
    data.insert("vault_uuid", itemVaultUUID());
    return services_.bridge->sendCommand(
        {{"type", "item"}, {"action", action}, {"data", data}, {"vault_uuid", itemVaultUUID()}});
}

bool DetailModel::setItemFav(bool fav)
{
    // Nothing to change counts as success and returns before the signals. Past this point every
    // path emits settingsItemFavourite(true) and then (false), so a listener always sees the pair
    // closed.
    if (fav == favorite())
        return true;
    emit settingsItemFavourite(true);
    QJsonObject data = itemMetaList();
    data.insert("favorite", fav ? 1 : 0);
    const bool success = Shell::replySucceeded(sendItemCommand("update_fav", data));
    if (success) {
        // The map is updated before favoriteChanged, so a slot that reads the item already finds
        // the new value. A failed command leaves it untouched.
        item_["favorite"] = fav;
        emit favoriteChanged(fav);
        addCurrentItemToRecent();
    }
    emit settingsItemFavourite(false);
    return success;
}

bool DetailModel::setItemAutoSubmitLogin(bool autosubmit)
{
    // Unlike setItemFav, an unchanged value returns false here, so false does not by itself mean
    // that the command failed.
    if (autosubmit == autosubmitLogin_)
        return false;
    QJsonObject data = itemMetaList();
    data.insert("autosubmit", autosubmit ? 1 : 0);
    const bool success = Shell::replySucceeded(sendItemCommand("update_autosubmit", data));
    if (success)
        setAutosubmitLogin(autosubmit);
    return success;
}

bool DetailModel::deleteItem() { return Shell::replySucceeded(sendItemCommand("move_trash", itemMetaList())); }

QVariantList DetailModel::getHistoryForFieldUid(int fieldUid)
{
    const QJsonObject reply = sendItemCommand(
        "get_item_field_history", {{"uuid", selectedMeta_.value("uuid").toString()}, {"item_field_uid", fieldUid}});
    if (!Shell::replySucceeded(reply))
        return {};
    // Restoring names an entry by its place in the core's list, which need not be newest first
    // (a merge keeps the oldest first): each entry keeps that place through the sort.
    QVariantList history;
    const QJsonArray stored = reply.value("history").toArray();
    for (int i = 0; i < stored.size(); ++i) {
        QVariantMap entry = stored.at(i).toObject().toVariantMap();
        entry.insert("history_index", i);
        history.append(entry);
    }
    // Newest first; entries with equal times keep their stored order. Stored times 100, 300, 200
    // come out as 300, 200, 100 with "history_index" 1, 2, 0.
    std::stable_sort(history.begin(), history.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value("updated_at").toLongLong() > b.toMap().value("updated_at").toLongLong();
    });
    return history;
}

// `historyIndex` must be the entry's "history_index" from getHistoryForFieldUid, not its row in
// that sorted list: restoring the top row of times stored as 100, 300, 200 takes 1, not 0.
bool DetailModel::restoreHistoryForField(int fieldUID, int historyIndex)
{
    return Shell::replySucceeded(
        sendItemCommand("restore_history_field", {{"uuid", selectedMeta_.value("uuid").toString()},
                                                  {"item_field_uid", fieldUID},
                                                  {"history_index", historyIndex}}));
}

namespace {

// Built anew from the item at each call, so the answers follow any change of item_ with nothing to
// refresh. An item without an "audit" map gives no findings.
ItemAudit auditOf(const QVariantMap& item) { return ItemAudit(item.value("audit").toMap()); }

} // namespace

bool DetailModel::isItemBreached() const { return auditOf(item_).hasFindings("breached"); }

QString DetailModel::breachLearnMoreLink() const
{
    // KELVRA_LINK_HOST must be a string literal, as it is joined to the path at compile time.
    // Without a breach finding the link ends in an empty uuid.
    return QStringLiteral(KELVRA_LINK_HOST "/learn-more-breach-info?uuid=") + auditOf(item_).breachUuid();
}

bool DetailModel::expiredCreditCard() const { return auditOf(item_).expiredCard(); }

int DetailModel::passwordExpiringRemainingDays() const
{
    return auditOf(item_).remainingDays(QDateTime::currentSecsSinceEpoch());
}

bool DetailModel::isTwoFAExists() const { return auditOf(item_).twoFAExists(); }

// Besides returning the methods, this sets the TOTP flag and the help link, so those properties
// describe the item only after this call.
QStringList DetailModel::twoFAoptions()
{
    // Cleared first, so that the early return below cannot leave the flag set from an earlier
    // call.
    setSupportTotp(false);
    const ItemAudit audit = auditOf(item_);
    if (!audit.hasFindings("twoFA"))
        return {};
    const QStringList methods = audit.twoFAMethods();
    setTwofaHelpLink(audit.twoFAHelpLink());
    if (methods.contains(QStringLiteral("totp")))
        setSupportTotp(true);
    return methods;
}

bool DetailModel::shouldShowAlertForAuditType(const QString& sidebarUUID) const
{
    // The sidebar id is used directly as the audit key, such as "weak" or "twoFA"; an id that is
    // no such key gives false.
    return auditOf(item_).hasFindings(sidebarUUID);
}

int DetailModel::showAlertPriority() const { return auditOf(item_).alertPriority(); }
