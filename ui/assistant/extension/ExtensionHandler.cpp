/*
 * Runs the browser channel's server in step with the preference, and reports a browser's start-up
 * address that arrives while the preference is off. The server and the command processor are
 * reached through getInstance, so this object keeps just the preference pointer and one flag.
 */
#include "assistant/extension/ExtensionHandler.h"

#include "shell/prefs/Preferences.h"

#include "extension/ExtensionCommandProcessor.h"
#include "extension/ExtensionServer.h"

#include <QJsonDocument>
#include <QStringList>

ExtensionHandler::ExtensionHandler(Preferences* preferences, QObject* parent)
    : QObject(parent), preferences_(preferences)
{
    if (preferences_)
        connect(preferences_, &Preferences::enableBrowserExtensionChanged, this,
                &ExtensionHandler::handleExtensionEnabledChanged);
    // Its first use registers it as the receiver of the assistant's answers.
    Kelvra::ExtensionCommandProcessor::getInstance();
}

void ExtensionHandler::handleExtensionEnabledChanged(bool enabld)
{
    auto& server = Kelvra::ExtensionServer::getInstance();
    if (!enabld) {
        server.stopServer();
        return;
    }
    // Only the loopback interface: nothing outside this machine reaches the channel.
    const QStringList addresses{QStringLiteral("127.0.0.1")};
    server.startServer(
        kFirstPort, kLastPort, addresses.first().toStdString(), [](int32_t) {}, "127.0.0.1");
}

void ExtensionHandler::handleMessageReceivedFromURIScheme(QString message)
{
    if (!message.startsWith(QLatin1String("kelvrastart://"), Qt::CaseSensitive))
        return;
    // Without a preference object the channel counts as switched off, so the address is reported.
    if (preferences_ && preferences_->enableBrowserExtension())
        return;
    // Set before the signal, so that a slot which reads the property already finds it true.
    openFromExtention_ = true;
    emit browserConnectingOnDisabledExtention();
}

QJsonObject ExtensionHandler::getClientInfo(const QString& clientUuid) const
{
    const std::string text = Kelvra::ExtensionServer::getInstance().getClientInfo(clientUuid.toStdString());
    // Text that is not a JSON object ends as an empty object here.
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}
