#include "unlock/auth/PinAuth.h"

#include "unlock/secret/SecureInput.h"
#include "unlock/time/Clock.h"

#include "shell/bridge/CommandProcessorUI.h"

namespace {

// The core's application state after a lock that closed the databases.
constexpr int kLockedClosed = 5;

QJsonObject masterCommand(const char* action, const QJsonObject& data = QJsonObject())
{
    return {{"action", action}, {"type", "master"}, {"data", data}};
}

} // namespace

PinAuth::PinAuth(const AuthServices& services, QObject* parent) : BaseLoginAuth(parent), services_(services)
{
    setQmlUiPath("Pin.qml");
    setPrompt(tr("PIN"));
    setAction(tr("Unlock"));
}

void PinAuth::checkActionEnabled() { setActionEnabled(secondarySecureInput() && secondarySecureInput()->length() > 0); }

void PinAuth::unlock()
{
    setRunning(true);
    // Only the digest travels; the PIN itself stays in the secure input.
    const QString digest = secondarySecureInput() ? secondarySecureInput()->sha1Hex() : QString();
    const QJsonObject reply = services_.bridge->sendCommand(masterCommand("unlock_pin", {{"pin", digest}}));
    if (reply.value("success").toBool()) {
        emit unlocked();
    } else if (failedAttempts_ + 1 >= kTries || coreClosedTheVaults()) {
        closeAndFallBack();
    } else {
        ++failedAttempts_;
        showMessageBriefly(*services_.clock, tr("Try Again"));
    }
    setRunning(false);
}

// The core keeps its own count of wrong PINs and may have closed the vaults
// before this screen's count ran out.
bool PinAuth::coreClosedTheVaults() const
{
    return services_.bridge->sendCommand(masterCommand("get_lock_state")).value("lock_state").toInt() == kLockedClosed;
}

void PinAuth::closeAndFallBack()
{
    if (services_.playLoginSound)
        services_.playLoginSound(false);
    services_.bridge->sendCommand(masterCommand("lock_closed"));
    emit fallback();
}

void PinAuth::lock()
{
    failedAttempts_ = 0;
    services_.bridge->sendCommand(masterCommand("lock_pin"));
}
