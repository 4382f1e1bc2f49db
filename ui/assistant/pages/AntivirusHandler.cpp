/*
 * Takes the report of a blocking program from MessagingHelper, publishes the program's name to the
 * page and keeps the rest of the report.
 */
#include "assistant/pages/AntivirusHandler.h"

#include "assistant/dispatch/MessagingHelper.h"
#include "shell/device/BuildSettings.h"

AntivirusHandler::AntivirusHandler(MessagingHelper* messaging, QObject* parent) : QObject(parent), messaging_(messaging)
{
    connect(messaging_, &MessagingHelper::antivirusDetected, this, &AntivirusHandler::antivirusDetected);
}

void AntivirusHandler::setAntivirusExecName(const QString& name)
{
    if (name == antivirusExecName_)
        return;
    antivirusExecName_ = name;
    emit antivirusExecNameChanged(name);
}

void AntivirusHandler::antivirusDetected(SecureJson info, QString clientUUID, QString antivirusName)
{
    setAntivirusExecName(antivirusName);
    clientUuid_ = clientUUID;
    info_ = std::move(info);
}

// The answer is ignored: true and false both just close the window.
void AntivirusHandler::authorize(bool) { emit hideWindow(); }

// The two literals are joined at compile time, so the host macro must expand to a string literal.
QString AntivirusHandler::helpUrl() { return QStringLiteral(KELVRA_LINK_HOST "/help/extension-blocked"); }
