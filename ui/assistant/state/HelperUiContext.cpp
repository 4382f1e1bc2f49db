/*
 * Keeps the assistant's shared state and signals a property only when its value really changes. A
 * new state can also bring its own header and, for adding and updating, raises the "not now" flag;
 * header and flag can still be set on their own afterwards.
 */
#include "assistant/state/HelperUiContext.h"

HelperUiContext::HelperUiContext(QObject* parent) : QObject(parent) {}

void HelperUiContext::setState(KelvraEnum::HelperState state)
{
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state);
    // Runs after stateChanged and reads state_, so if a listener switches the state again, the
    // header follows the latest one.
    applyStateHeader();
}

void HelperUiContext::applyStateHeader()
{
    switch (state_) {
    case KelvraEnum::HelperState_Authorizing:
    case KelvraEnum::HelperState_Pairing:
        setHeaderText(tr("Unlock Kelvra to authorize the request."));
        break;
    case KelvraEnum::HelperState_Adding:
    case KelvraEnum::HelperState_Updating:
        setHeaderText(tr("Unlock Kelvra to capture the credentials."));
        setNotNowVisibleOnLock(true);
        break;
    case KelvraEnum::HelperState_Ready:
    case KelvraEnum::HelperState_ChangingPassword:
    case KelvraEnum::HelperState_AddUrlToExistingItem:
        setHeaderText(QString());
        break;
    // Same header as for adding, but the flag is left alone.
    case KelvraEnum::HelperState_UpdatingPassword:
        setHeaderText(tr("Unlock Kelvra to capture the credentials."));
        break;
    // States not listed keep whatever header was there before.
    default:
        break;
    }
}

void HelperUiContext::setSticky(bool sticky)
{
    if (sticky == sticky_)
        return;
    sticky_ = sticky;
    emit stickyChanged(sticky);
}

void HelperUiContext::setHeaderText(QString headerText)
{
    if (headerText == headerText_)
        return;
    headerText_ = headerText;
    emit headerTextChanged(headerText);
}

void HelperUiContext::setNotNowVisibleOnLock(bool notNowVisibleOnLock)
{
    if (notNowVisibleOnLock == notNowVisibleOnLock_)
        return;
    notNowVisibleOnLock_ = notNowVisibleOnLock;
    emit notNowVisibleOnLockChanged(notNowVisibleOnLock);
}
