/*
 * Holds one update request from the messaging helper together with the connection that sent it.
 * Confirming returns that same request as a yes to the same connection; cancelling sends nothing
 * and only hides the window.
 */
#include "assistant/pages/ConfirmUpdateHandler.h"

#include "assistant/dispatch/MessagingHelper.h"

ConfirmUpdateHandler::ConfirmUpdateHandler(MessagingHelper* messaging, QObject* parent)
    : QObject(parent), messaging_(messaging)
{
    connect(messaging_, &MessagingHelper::showConfirmUpdatePassword, this, &ConfirmUpdateHandler::handleConfirmUpdate);
}

void ConfirmUpdateHandler::handleConfirmUpdate(SecureJson dataObject, QString clientUUID)
{
    request_ = dataObject;
    client_ = clientUUID;
}

void ConfirmUpdateHandler::handleUpdate()
{
    messaging_->sendConfirmUpdatePasswordYes(request_, client_);
    emit hideWindow();
}

void ConfirmUpdateHandler::handleCancel() { emit hideWindow(); }
