/*
 * Offers the stored logins that match a password change and sends the chosen one back with the
 * request. An offer with matches replaces the list, the request and its connection, preselects an
 * entry and asks for the window; the user's pick then changes only the selection. Confirming
 * checks the new password first, then sends and hides, while cancelling only hides.
 */
#include "assistant/pages/UpdatePasswordHelper.h"

#include "assistant/dispatch/MessagingHelper.h"
#include "assistant/pages/RequestMaps.h"

#include <QCursor>

UpdatePasswordHelper::UpdatePasswordHelper(MessagingHelper* messaging, std::function<QPoint()> cursorPosition,
                                           QObject* parent)
    : QObject(parent), messaging_(messaging), cursorPosition_(std::move(cursorPosition))
{
    connect(messaging_, &MessagingHelper::showUpdatePassword, this, &UpdatePasswordHelper::handleShowUpdatePassword);
}

void UpdatePasswordHelper::handleShowUpdatePassword(SecureJson dataObject, QString clientUUID)
{
    const SecureJson matches = RequestMaps::member(dataObject, "match_items");
    const SecureJson secure = RequestMaps::member(dataObject, "secure_data");
    const QString namedItem = SecureJsonText::text(secure, "item_uuid");
    const QString namedVault = SecureJsonText::text(secure, "vault_uuid");
    selected_.clear();
    if (!matches.is_array() || matches.empty())
        return;
    request_ = dataObject;
    client_ = clientUUID;
    setErrorText(QString());
    const QVariantList list = RequestMaps::withUpdatedTitles(matches);
    bool named = false;
    for (const QVariant& entry : list) {
        const QVariantMap map = entry.toMap();
        // Both ids must agree, so an item with the same uuid in another vault is not taken for the
        // named one.
        if (map.value("uuid").toString() == namedItem && map.value("vault_uuid").toString() == namedVault) {
            selected_ = map;
            // indexOf gives the position of the first equal entry; if the named item is third, the
            // index is 2.
            defaultSelectedIndex_ = list.indexOf(entry);
            named = true;
        }
    }
    setMatchingItems(list);
    // When the request names no item of the list, the first entry is preselected. first() needs a
    // non-empty list, which is why empty matches return early above.
    if (!named) {
        defaultSelectedIndex_ = 0;
        selected_ = list.first().toMap();
    }
    // Emitted without comparing: the index may equal the last one, yet it now points into a new
    // list.
    emit defaultSelectedIndexChanged(defaultSelectedIndex_);
    emit showWindow(cursorPosition_ ? cursorPosition_() : QCursor::pos());
}

void UpdatePasswordHelper::handleMatchedItemSelected(int index)
{
    if (index >= 0 && index < matchingItems_.size())
        selected_ = matchingItems_.at(index).toMap();
}

void UpdatePasswordHelper::handleUpdatePasswordAction()
{
    // The channel would write an empty new password over the stored one.
    const SecureJson secure = RequestMaps::member(request_, "secure_data");
    if (SecureJsonText::text(secure, "newPassword").isEmpty()) {
        setErrorText(tr("The new password is empty; the stored password was not changed."));
        return;
    }
    // Sent before the window hides: hiding ends the browser's request.
    messaging_->sendUpdateItemSelected(request_, selected_, client_);
    emit hideWindow();
}

void UpdatePasswordHelper::handleUpdateCancelled() { emit hideWindow(); }

void UpdatePasswordHelper::setMatchingItems(QVariantList matchingItems)
{
    if (matchingItems == matchingItems_)
        return;
    matchingItems_ = matchingItems;
    emit matchingItemsChanged(matchingItems_);
}

void UpdatePasswordHelper::setDefaultSelectedIndex(int defaultSelectedIndex)
{
    if (defaultSelectedIndex == defaultSelectedIndex_)
        return;
    defaultSelectedIndex_ = defaultSelectedIndex;
    emit defaultSelectedIndexChanged(defaultSelectedIndex_);
}

// A second refusal with the same message emits no signal, since the text is unchanged.
void UpdatePasswordHelper::setErrorText(const QString& text)
{
    if (text == errorText_)
        return;
    errorText_ = text;
    emit errorTextChanged(errorText_);
}
