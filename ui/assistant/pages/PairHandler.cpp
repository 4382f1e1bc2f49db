#include "assistant/pages/PairHandler.h"

#include "assistant/dispatch/MessagingHelper.h"
#include "extension/ExtensionMessage.h"

#include <QCursor>

PairHandler::PairHandler(MessagingHelper* messaging, QObject* parent) : QObject(parent), messaging_(messaging)
{
    connect(messaging_, &MessagingHelper::gotPairingRequest, this, &PairHandler::handlePairingRequest);
}

int PairHandler::pinDigits() { return Kelvra::ExtensionWords::kPairingPinDigits; }

void PairHandler::handlePairingRequest(QString clientName, QString clientUuid, QString clientPath)
{
    clientUuid_ = clientUuid;
    if (clientPath != browserPath_) {
        browserPath_ = clientPath;
        emit browserPathChanged(browserPath_);
    }
    setBrowserName(clientName);
    emit showWindow(QCursor::pos());
}

void PairHandler::handlePairCode(QString code)
{
    messaging_->sendPin(code, clientUuid_);
    emit hideWindow();
}

void PairHandler::handlePairUserCancelled()
{
    // Hidden first: the dispatcher answers the pairing as cancelled. The empty
    // PIN follows only when that answer did not go out, so the browser hears it once.
    emit hideWindow();
    if (messaging_->pendingClientUuid() == clientUuid_)
        messaging_->sendPin(QString(), clientUuid_);
}

void PairHandler::setBrowserName(QString browserName)
{
    if (browserName == browserName_)
        return;
    browserName_ = browserName;
    emit browserNameChanged(browserName);
}
