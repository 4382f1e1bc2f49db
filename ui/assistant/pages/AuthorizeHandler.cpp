/*
 * Stores a browser's authorization request, shows it to the user and sends the decision back. The
 * stored details and client id are reused for the answer, so a newer request takes the place of
 * one still open.
 */
#include "assistant/pages/AuthorizeHandler.h"

#include "assistant/dispatch/MessagingHelper.h"

#include <QCursor>

AuthorizeHandler::AuthorizeHandler(MessagingHelper* messaging, QObject* parent) : QObject(parent), messaging_(messaging)
{
    connect(messaging_, &MessagingHelper::gotAuthRequest, this, &AuthorizeHandler::handleAuthRequest);
}

QString AuthorizeHandler::browserPath() const { return SecureJsonText::text(info_, "path"); }

bool AuthorizeHandler::codeSignatureKnown() const
{
    if (!info_.is_object())
        return false;
    const auto found = info_.find("certificates");
    // An empty array, an empty object or a plain string gives false; an array with one entry gives
    // true.
    return found != info_.end() && (found->is_array() || found->is_object()) && !found->empty();
}

void AuthorizeHandler::handleAuthRequest(SecureJson info, QString clientUUID, QString clientName)
{
    info_ = std::move(info);
    clientUuid_ = clientUUID;
    setBrowserName(clientName);
    // Path and signature state are derived from info_, so they are announced even when the
    // browser's name is unchanged.
    emit requestChanged();
    emit showWindow(QCursor::pos());
}

void AuthorizeHandler::handleAuthResponse(bool allowed)
{
    messaging_->sendBrowserVerificationResponse(allowed, clientUuid_, info_);
    emit hideWindow();
}

void AuthorizeHandler::setBrowserName(QString browserName)
{
    if (browserName == browserName_)
        return;
    browserName_ = browserName;
    emit browserNameChanged(browserName);
}
