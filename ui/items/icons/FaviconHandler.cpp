/*
 * Turns the core's "icon" notifications into Qt signals for the screens, and sends icon commands
 * back through one shared helper that hands the core's reply to the caller.
 */
#include "items/icons/FaviconHandler.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"

FaviconHandler::FaviconHandler(CommandProcessorUI* bridge, NotificationManagerUI* events, QObject* parent)
    : QObject(parent), bridge_(bridge)
{
    // Without an event source the object still sends commands; it just has no notifications to
    // relay.
    if (events)
        connect(events, &NotificationManagerUI::notification, this, &FaviconHandler::handleNotification);
}

void FaviconHandler::handleNotification(QString name, QString type, QJsonObject data, QString)
{
    if (type != "icon")
        return;
    if (name == "favicon_download_fail")
        emit faviconErrorOccured(data);
    else if (name == "favicon_finished")
        emit faviconFinished(data);
}

QJsonObject FaviconHandler::getFavIconStatus() { return send("get_last_status_favicon"); }

QJsonObject FaviconHandler::retryFavicons() { return send("retry_all_favicons"); }

QJsonObject FaviconHandler::send(const char* action)
{
    // With no bridge the caller gets an empty object.
    if (!bridge_)
        return {};
    return bridge_->sendCommand({{"action", action}, {"type", "icon"}, {"data", QJsonObject()}});
}
