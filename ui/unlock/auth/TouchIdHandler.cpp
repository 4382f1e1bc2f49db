#include "unlock/auth/TouchIdHandler.h"

#include "unlock/auth/HelloKey.h"

#include "shell/app/Application.h"
#include "shell/platform/Hostbridge.h"
#include "shell/prefs/Preferences.h"

#include <QMetaObject>

TouchIdHandler::TouchIdHandler(Hostbridge* bridge, Preferences* preferences, QObject* parent)
    : QObject(parent), bridge_(bridge), preferences_(preferences)
{
    static const int registered = qRegisterMetaType<BioAuthResult>("BioAuthResult");
    Q_UNUSED(registered)
    if (bridge_)
        connect(bridge_, &Hostbridge::windowsHelloResult, this, &TouchIdHandler::handleHelloResult);
}

TouchIdHandler* TouchIdHandler::instance()
{
    static TouchIdHandler* handler = new TouchIdHandler(Hostbridge::instance(), Application::preferences());
    return handler;
}

bool TouchIdHandler::start()
{
    if (!bridge_)
        return false;
    const bool protectedKey = preferences_ && !preferences_->encryptedPassword().isEmpty();
    if (!protectedKey)
        return bridge_->authenticate(false);
    // The helper seals its key for this request's public key only.
    if (!bridge_->isWindowsHelloSupported())
        return false;
    const QByteArray key = HelloKey::publicKey();
    const bool dark = preferences_ && preferences_->useDarkTheme();
    if (key.isEmpty() || !bridge_->getHelloKey(key, dark))
        return false;
    bridge_->setWindowsHelloActive(true);
    return true;
}

void TouchIdHandler::authenticate(bool)
{
    if (start())
        return;
    // Reported after the caller's own bookkeeping, like a result of the platform.
    QMetaObject::invokeMethod(
        this, [this] { emit authenticateResult(BioAuthError, QByteArray()); }, Qt::QueuedConnection);
}

void TouchIdHandler::handleHelloResult(const QString& result, const QString& data)
{
    if (result == QLatin1String("Result_Unlocked"))
        emit authenticateResult(BioAuthUnlocked, data.toUtf8());
    else if (result == QLatin1String("Result_Cancelled"))
        emit authenticateResult(BioAuthCancelled, data.toUtf8());
    else if (result == QLatin1String("Result_Error"))
        emit authenticateResult(BioAuthError, data.toUtf8());
    if (bridge_)
        bridge_->setWindowsHelloActive(false);
}
