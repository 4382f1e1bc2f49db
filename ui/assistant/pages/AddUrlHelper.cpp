/*
 * Runs the dialogue for a login whose item lacks the page's site. A request from MessagingHelper
 * is stored with its client id, its host, title and new-tab flag are copied to the bound
 * properties, and the window opens. Each button then takes the item and payload out of the stored
 * request, so the answer concerns the latest request received.
 */
#include "assistant/pages/AddUrlHelper.h"

#include "assistant/dispatch/MessagingHelper.h"
#include "assistant/pages/RequestMaps.h"
#include "shell/util/UIUtils.h"

#include <QCursor>

AddUrlHelper::AddUrlHelper(MessagingHelper* messaging, Services services, QObject* parent)
    : QObject(parent), messaging_(messaging), services_(std::move(services))
{
    connect(messaging_, &MessagingHelper::showAddUrlToExistingItem, this,
            &AddUrlHelper::handleAskToAddUrlInExistingItem);
}

void AddUrlHelper::handleAskToAddUrlInExistingItem(SecureJson dataObject, QString clientUUID)
{
    request_ = dataObject;
    client_ = clientUUID;
    const SecureJson payload = RequestMaps::member(dataObject, "payload");
    // A page without frames names its address in "url" only.
    QString address = SecureJsonText::text(payload, "iframeURL");
    if (address.isEmpty())
        address = SecureJsonText::text(payload, "url");
    // An unset callback counts as false.
    const bool keepHost = services_.matchHostname && services_.matchHostname();
    const SecureJson newTab = RequestMaps::member(dataObject, "autofillNewTabAvailable");
    // Only a JSON true turns the option on; a missing member, null or the text "true" gives false.
    // The type is tested first so that get<bool>() runs on a boolean alone.
    setAutofillNewTabAvailable(newTab.is_boolean() && newTab.get<bool>());
    setCurrentDomain(address.isEmpty() ? QString() : hostFromUrlText(address, keepHost));
    setAddingUrlItemTitle(SecureJsonText::text(RequestMaps::member(dataObject, "selectedItem"), "title"));
    // Comes last, so that the window opens with the properties of this request already set.
    emit showWindow(services_.cursorPosition ? services_.cursorPosition() : QCursor::pos());
}

void AddUrlHelper::handleAddUrl(bool yes)
{
    // A refusal sends nothing to the browser and only closes the window.
    if (yes)
        messaging_->sendAutofillWithAddUrl(RequestMaps::member(request_, "selectedItem"),
                                           RequestMaps::member(request_, "payload"), client_);
    emit hideWindow();
}

void AddUrlHelper::fill(bool newTab)
{
    messaging_->sendAutofillOnly(RequestMaps::member(request_, "selectedItem"),
                                 RequestMaps::member(request_, "payload"), false, newTab, client_);
    emit hideWindow();
}

void AddUrlHelper::handleAddURLAutofillOnly() { fill(false); }

void AddUrlHelper::handleAutofillInNewTab() { fill(true); }

void AddUrlHelper::setCurrentDomain(QString currentDomain)
{
    // An unchanged value emits nothing, which also keeps a two-way QML binding from looping.
    if (currentDomain == currentDomain_)
        return;
    currentDomain_ = currentDomain;
    emit currentDomainChanged(currentDomain_);
}

void AddUrlHelper::setAddingUrlItemTitle(QString addingUrlItemTitle)
{
    if (addingUrlItemTitle == addingUrlItemTitle_)
        return;
    addingUrlItemTitle_ = addingUrlItemTitle;
    emit addingUrlItemTitleChanged(addingUrlItemTitle_);
}

void AddUrlHelper::setAutofillNewTabAvailable(bool autofillNewTabAvailable)
{
    if (autofillNewTabAvailable == autofillNewTabAvailable_)
        return;
    autofillNewTabAvailable_ = autofillNewTabAvailable;
    emit autofillNewTabAvailableChanged(autofillNewTabAvailable_);
}
