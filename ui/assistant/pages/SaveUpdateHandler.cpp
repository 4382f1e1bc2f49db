/*
 * Takes a captured login from the messaging helper, either as a new one or with stored items that
 * match it, fills the field model and asks for the window at the cursor. The request and its
 * connection are kept after that, because save, update and exclusion read from them later. Saving
 * sends a command to the bridge and acts on its reply, while updating sends the request with the
 * chosen item back through the messaging helper. The page follows the matches, the preselected
 * index and the error text through properties that signal their changes.
 */
#include "assistant/pages/SaveUpdateHandler.h"

#include "assistant/dispatch/MessagingHelper.h"
#include "assistant/domain/SiteDomain.h"
#include "assistant/pages/RequestMaps.h"
#include "assistant/pages/SaveUpdateFieldsModel.h"
#include "items/models/EditTagsModel.h"
#include "shell/app/MatchingTags.h"
#include "shell/bridge/CommandProcessorUI.h"

#include <QCursor>
#include <QJsonArray>

using RequestMaps::member;

SaveUpdateHandler::SaveUpdateHandler(MessagingHelper* messaging, Services services, QObject* parent)
    : QObject(parent), messaging_(messaging), services_(std::move(services))
{
    qRegisterMetaType<SaveUpdateFieldsModel*>();
    qRegisterMetaType<EditTagsModel*>();
    // The lambdas below copy this pointer, not services_, so a bridge that is not null must
    // outlive the field model's use of it; with null both directions give empty text.
    CommandProcessorUI* bridge = services_.bridge;
    SaveUpdateFieldsModel::Protector protector;
    protector.protect = [bridge](const QString& plain) {
        return bridge ? bridge->encryptToProtectedText(plain) : QString();
    };
    protector.reveal = [bridge](const QString& text) { return bridge ? bridge->decryptToQString(text) : QString(); };
    fields_ = new SaveUpdateFieldsModel(std::move(protector), this);
    tags_ = new EditTagsModel(this);
    connect(messaging_, &MessagingHelper::askForLoginSave, this, &SaveUpdateHandler::handleAskForLoginSave);
    connect(messaging_, &MessagingHelper::askForLoginSaveUpdate, this, &SaveUpdateHandler::handleAskForLoginSaveUpdate);
}

void SaveUpdateHandler::fillFields(const SecureJson& request)
{
    const SecureJson item = member(request, "item");
    fields_->setFields(RequestMaps::toList(member(item, "fields")), SecureJsonText::text(item, "title"));
}

void SaveUpdateHandler::handleAskForLoginSave(SecureJson dataObject, QString clientUUID)
{
    request_ = dataObject;
    client_ = clientUUID;
    selected_.clear();
    setErrorText(QString());
    fillFields(dataObject);
    emit showWindow(services_.cursorPosition ? services_.cursorPosition() : QCursor::pos());
}

void SaveUpdateHandler::handleAskForLoginSaveUpdate(SecureJson dataObject, QString clientUUID)
{
    const SecureJson matches = member(dataObject, "match_items");
    setMatchingDomain(SecureJsonText::text(dataObject, "domain"));
    fillFields(dataObject);
    if (!matches.is_array() || matches.empty()) {
        emit hideWindow();
        return;
    }
    request_ = dataObject;
    client_ = clientUUID;
    selected_.clear();
    setErrorText(QString());
    const QVariantList list = RequestMaps::withUpdatedTitles(matches);
    // The first match is selected in advance, so an update works without the user picking one.
    selected_ = list.value(0).toMap();
    // Written straight to the member so that listeners of matchingItemsChanged already read 0. The
    // signal below is emitted even when the index was 0 before, since it now refers to a new list.
    defaultSelectedIndex_ = 0;
    setMatchingItems(list);
    emit defaultSelectedIndexChanged(defaultSelectedIndex_);
    emit showWindow(services_.cursorPosition ? services_.cursorPosition() : QCursor::pos());
}

void SaveUpdateHandler::handleMatchedItemSelected(int index)
{
    // An index outside the list, such as -1, keeps the earlier choice.
    if (index >= 0 && index < matchingItems_.size())
        selected_ = matchingItems_.at(index).toMap();
}

bool SaveUpdateHandler::handleSave(const QString& vaultUUID)
{
    // Starts from the captured item so that its other members survive; only the fields and the
    // title are replaced by what the model now holds.
    QJsonObject item = QJsonObject::fromVariantMap(RequestMaps::toMap(member(request_, "item")));
    item.insert("fields", QJsonArray::fromVariantList(fields_->items()));
    item.insert("title", fields_->title());
    const QJsonObject command{
        {"type", "item"},
        {"action", "add"},
        {"data", QJsonObject{{"item", item}, {"tags", QJsonArray::fromVariantList(tags_->tagPathLists())}}},
        {"vault_uuid", vaultUUID}};
    // Without a bridge the reply is an empty object, which lacks "success" and so takes the
    // failure path.
    const QJsonObject reply = services_.bridge ? services_.bridge->sendCommand(command) : QJsonObject();
    if (!reply.value("success").toBool()) {
        // The captured login stays on the page so that nothing is lost.
        setErrorText(tr("The login could not be saved. Please try again."));
        return false;
    }
    setErrorText(QString());
    tags_->clear();
    emit hideWindow();
    return true;
}

void SaveUpdateHandler::handleUpdate()
{
    // The channel updates the stored item from the captured data: an empty
    // password there would wipe the stored one.
    const SecureJson secure = member(member(request_, "payload"), "secure_data");
    if (SecureJsonText::text(secure, "password").isEmpty()) {
        setErrorText(tr("The captured password is empty; the stored item was not changed."));
        return;
    }
    // The choice travels inside the request under its own key; a second update overwrites it.
    request_["selectedItem"] = SiteDomain::variantMapToSecureJson(selected_);
    // The matches stay until the next request replaces them: an update the channel could
    // not store brings the page back as the user left it.
    setErrorText(QString());
    messaging_->sendSaveUpdateItemSelected(request_, client_);
    emit hideWindow();
}

void SaveUpdateHandler::handleCancel()
{
    forgetMatches();
    emit hideWindow();
}

QString SaveUpdateHandler::pageAddress() const
{
    // The address the offer was made for: the frame's, the page's, else the form's.
    const SecureJson payload = member(request_, "payload");
    // The first non-empty address wins: a frame address is used even when a page address is there
    // too.
    for (const char* key : {"iframeURL", "url"}) {
        const QString address = SecureJsonText::text(payload, key);
        if (!address.isEmpty())
            return address;
    }
    const SecureJson forms = member(payload, "webform");
    // The forms may come as an array, of which only the first one counts; otherwise the member is
    // read as a single form.
    if (forms.is_array() && !forms.empty())
        return SecureJsonText::text(forms.at(0), "location");
    return SecureJsonText::text(forms, "location");
}

void SaveUpdateHandler::handleNeverAskForThis()
{
    emit hideWindow();
    QString address = pageAddress();
    if (!address.isEmpty()) {
        // An address without a scheme, such as "host/login", gets the https prefix before siteOf
        // sees it.
        if (!address.contains(QLatin1String("://")))
            address.prepend(QLatin1String("https://"));
        // Nothing is excluded when siteOf is unset or gives no site; the matches are dropped in
        // either case.
        const QString site = services_.siteOf ? services_.siteOf(address) : QString();
        if (!site.isEmpty() && services_.excludeSite)
            services_.excludeSite(site);
    }
    forgetMatches();
}

// Drops the choice and the list but leaves request_, client_ and the tags as they are.
void SaveUpdateHandler::forgetMatches()
{
    selected_.clear();
    setMatchingItems({});
}

QVariantList SaveUpdateHandler::getMatchingTags(const QString& tag, const QString& parentTagPath)
{
    return matchingTags(services_.bridge, tag, parentTagPath);
}

void SaveUpdateHandler::setMatchingItems(QVariantList matchingItems)
{
    if (matchingItems == matchingItems_)
        return;
    matchingItems_ = matchingItems;
    emit matchingItemsChanged(matchingItems_);
}

void SaveUpdateHandler::setMatchingDomain(QString matchingDomain)
{
    if (matchingDomain == matchingDomain_)
        return;
    matchingDomain_ = matchingDomain;
    emit matchingDomainChanged(matchingDomain_);
}

void SaveUpdateHandler::setDefaultSelectedIndex(int defaultSelectedIndex)
{
    if (defaultSelectedIndex == defaultSelectedIndex_)
        return;
    defaultSelectedIndex_ = defaultSelectedIndex;
    emit defaultSelectedIndexChanged(defaultSelectedIndex_);
}

void SaveUpdateHandler::setErrorText(const QString& text)
{
    if (text == errorText_)
        return;
    errorText_ = text;
    emit errorTextChanged(errorText_);
}
