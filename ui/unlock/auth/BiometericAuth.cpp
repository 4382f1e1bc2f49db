/*
 * Runs the platform's biometric prompt as an unlock method and turns its answer into commands for
 * the core. activate() starts a prompt and remembers its id, and the result handler accepts an
 * answer for that id alone. An answer without data lifts the lock on vaults that stayed open; one
 * with data opens the vaults with the stored key, and that reply is matched by request id.
 * deactivate() clears both ids, so answers that arrive later no longer count as an unlock.
 */
#include "unlock/auth/BiometericAuth.h"

#include "unlock/auth/HelloKey.h"
#include "unlock/auth/TouchIdHandler.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/platform/Hostbridge.h"
#include "shell/prefs/Preferences.h"

#include <QCoreApplication>

BiometericAuth::BiometericAuth(const AuthServices& services, Hostbridge* hostbridge, QObject* parent)
    : BaseLoginAuth(parent), services_(services)
{
    setDelayed(true);
    setExternal(true);
    // Asked once here. When biometrics are not available no handler is created, and activate()
    // then does nothing.
    const bool available = services_.biometricAvailable && services_.biometricAvailable();
    if (!available) {
        setPrompt(tr("Authenticate using Biometrics"));
    } else {
        setPrompt(QCoreApplication::translate("TouchIdHandler", "Unlock using Windows Hello"));
        setQmlUiPath("Hello.qml");
        setQmlStandbyPath("HelloStandby.qml");
        handler_ = std::make_unique<TouchIdHandler>(hostbridge, services_.preferences);
        connect(handler_.get(), &TouchIdHandler::authenticateResult, this,
                &BiometericAuth::handleTouchIdauthenticateResult);
    }
    // These connections are made even when no prompt can be offered, because they depend on the
    // bridge alone.
    if (hostbridge) {
        connect(hostbridge, &Hostbridge::helloPeerKeyReceived, this,
                [](const QByteArray& key) { HelloKey::acceptPeerKey(key); });
        connect(hostbridge, &Hostbridge::helloSecretReceived, this, [this](const QByteArray& data) {
            if (services_.bridge && services_.preferences)
                HelloKey::storeVaultKey(QString::fromLatin1(data), *services_.bridge, *services_.preferences);
        });
        connectSetUpReplies(hostbridge);
    }
    // Switching biometric unlock off must not leave a key that still opens the vaults.
    if (services_.securePreferences && services_.preferences) {
        Preferences* preferences = services_.preferences;
        connect(services_.securePreferences, &SecurePreferences::biometricSwitchedOff, this,
                [preferences] { preferences->setEncryptedPassword(QString()); });
    }
}

BiometericAuth::~BiometericAuth() = default;

// The platform's answers to a set-up or a removal of the protected key: the switch is
// stored once the key is kept, a failure reaches the screens' error line, and a
// removed key is no longer offered.
void BiometericAuth::connectSetUpReplies(Hostbridge* hostbridge)
{
    // The preference object is the receiver in these connections, so Qt drops them when it is
    // destroyed and the captured pointer is not used after that.
    if (SecurePreferences* secure = services_.securePreferences) {
        connect(hostbridge, &Hostbridge::biometricEnabled, secure, [secure] { secure->saveBiometricEnable(true); });
        connect(hostbridge, &Hostbridge::errorEnablingBiometric, secure, &SecurePreferences::errorEnablingBiometric);
    }
    if (Preferences* preferences = services_.preferences)
        connect(hostbridge, &Hostbridge::protectedSecretForgotten, preferences,
                [preferences] { preferences->setEncryptedPassword(QString()); });
}

bool BiometericAuth::keyStored() const
{
    // An empty stored value means no key. lock() and activate() choose their path by this.
    return services_.preferences && !services_.preferences->encryptedPassword().isEmpty();
}

QJsonObject BiometericAuth::masterCommand(const char* action) const
{
    return {{"action", action}, {"type", "master"}, {"data", QJsonObject()}};
}

void BiometericAuth::lock()
{
    // Dropping the prompt and the open request first keeps a late answer from undoing the lock
    // sent next.
    deactivate();
    // With a stored key the vaults can be closed, since the next prompt can open them again.
    // Without one they stay open behind the lock, because the prompt alone could not reopen them.
    services_.bridge->sendCommand(masterCommand(keyStored() ? "lock_closed" : "lock_opened"));
}

void BiometericAuth::activate()
{
    if (!handler_)
        return;
    // Starting again replaces the id, so an answer to the earlier prompt is ignored.
    currentPrompt_ = handler_->authenticate(false);
    if (!keyStored() && !running())
        setRunning(true);
}

void BiometericAuth::deactivate()
{
    // Zero and the empty string stand for nothing awaited, and the handlers below test for exactly
    // these values.
    currentPrompt_ = 0;
    pendingRequest_.clear();
    setRunning(false);
}

void BiometericAuth::handleTouchIdauthenticateResult(BioAuthResult result, QByteArray data, quint64 prompt)
{
    // Example: prompt 4 was replaced by prompt 5, so an answer marked 4 returns here. The zero
    // test also turns away answers after a cancel, an error or deactivate().
    if (currentPrompt_ == 0 || prompt != currentPrompt_)
        return;
    switch (result) {
    case BioAuthCancelled:
        // Cleared before the signal, so a slot that reacts by starting a new prompt does not have
        // its id wiped afterwards.
        currentPrompt_ = 0;
        emit cancelled();
        setRunning(false);
        break;
    case BioAuthError:
        finishWithError();
        break;
    case BioAuthUnlocked:
        currentPrompt_ = 0;
        // Data means that the prompt released key material, so success is reported only after the
        // core has opened the vaults. Without data the vaults are still open and the lock is
        // simply lifted.
        if (!data.isEmpty()) {
            openWithStoredKey(data);
            break;
        }
        services_.bridge->sendCommand(masterCommand("unlock_opened"));
        emit unlocked();
        setRunning(false);
        break;
    }
}

void BiometericAuth::finishWithError()
{
    currentPrompt_ = 0;
    if (services_.playLoginSound)
        services_.playLoginSound(false);
    // Closes vaults that a lock without a stored key had left open, before fallback hands over to
    // another method.
    services_.bridge->sendCommand(masterCommand("lock_closed"));
    emit fallback();
    setRunning(false);
}

void BiometericAuth::openWithStoredKey(const QByteArray& data)
{
    const QString stored = services_.preferences ? services_.preferences->encryptedPassword() : QString();
    // Combines what the prompt released with the stored value; neither is used alone to open the
    // vaults.
    CommandProcessorUI::Secret key = HelloKey::unlockSecret(QString::fromLatin1(data), stored);
    auto id = std::make_shared<QString>();
    *id = services_.bridge->runMasterCommand(masterCommand("open_derived"), key, this,
                                             [this, id](const QJsonObject& reply) {
                                                 // The request id is known only when runMasterCommand
                                                 // returns, so the callback reads it through the
                                                 // shared string. If deactivate() has cleared the
                                                 // pending id or a newer request has replaced it, the
                                                 // reply counts as late.
                                                 if (!pendingRequest_.isEmpty() && pendingRequest_ == *id)
                                                     handleUnlockResult(reply);
                                                 else
                                                     closeAfterLateOpen(reply);
                                             });
    pendingRequest_ = *id;
}

// The user left the prompt while the vaults opened: a program still locked
// must not keep them open behind its lock screen.
void BiometericAuth::closeAfterLateOpen(const QJsonObject& reply)
{
    // A failed open left nothing to close, and a vault that is no longer locked was unlocked
    // another way and must stay open.
    if (!reply.value("success").toBool() || !services_.primaryVault ||
        services_.primaryVault->state() != KelvraEnum::VaultState_Locked)
        return;
    services_.bridge->sendCommand(masterCommand("lock_closed"));
}

void BiometericAuth::handleUnlockResult(const QJsonObject& resultObject)
{
    // Cleared before the signals, so a slot that starts a new request keeps its id.
    pendingRequest_.clear();
    if (resultObject.value("success").toBool())
        emit unlocked();
    else
        emit fallback();
    setRunning(false);
}
