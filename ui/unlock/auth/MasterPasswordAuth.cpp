/*
 * Opens the primary vault from the typed master password and an optional key file. unlock sends an
 * open command and stores its request id in pendingRequest_; the reply comes back through
 * handleUnlockResult, which clears the id and ends in the unlocked signal or a brief message.
 * Running is switched on when an attempt begins and off when it ends, whether by an early return
 * or by the reply.
 */
#include "unlock/auth/MasterPasswordAuth.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/SecureInput.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/UIUtils.h"

namespace {

// The reply's error_code values that blame the key file; other codes get the general messages.
constexpr int kKeyFileUnreadable = -998;
constexpr int kKeyFileInvalid = -992;

} // namespace

MasterPasswordAuth::MasterPasswordAuth(const AuthServices& services, QObject* parent)
    : BaseLoginAuth(parent), services_(services), keyfilePrompt_(tr("Choose Keyfile"))
{
    setQmlUiPath("MasterPassword.qml");
    setQmlStandbyPath("MasterPasswordStandby.qml");
    setPrompt(tr("Master Password"));
    setAction(tr("Unlock"));
    setSecure(true);
}

void MasterPasswordAuth::checkActionEnabled()
{
    // For a vault with a key file a typed password alone is not enough: length 8 with an empty
    // path leaves the action off.
    bool enabled = primarySecureInput() && primarySecureInput()->length() > 0;
    if (services_.primaryVault && services_.primaryVault->haveKeyFile())
        enabled = enabled && !keyfilePath_.isEmpty();
    setActionEnabled(enabled);
}

void MasterPasswordAuth::setKeyfilePath(const QString& keyfilePath)
{
    // Compared after normalizing, so another spelling that normalizes to the stored path emits
    // nothing.
    const QString path = normalizedFilePath(keyfilePath);
    if (path == keyfilePath_)
        return;
    keyfilePath_ = path;
    emit keyfilePathChanged(keyfilePath_);
}

void MasterPasswordAuth::setKeyfilePrompt(const QString& keyfilePrompt)
{
    if (keyfilePrompt == keyfilePrompt_)
        return;
    keyfilePrompt_ = keyfilePrompt;
    emit keyfilePromptChanged(keyfilePrompt_);
}

void MasterPasswordAuth::unlock()
{
    // One attempt at a time: a second Enter while the vault opens starts nothing.
    if (!pendingRequest_.isEmpty())
        return;
    setRunning(true);
    if (!primarySecureInput()) {
        fail(tr("Enter your Master Password."));
        setRunning(false);
        return;
    }
    QJsonObject data;
    if (!keyfilePath_.isEmpty())
        data.insert("keyfile", keyfilePath_);
    CommandProcessorUI::Secret password = primarySecureInput()->utf8Text();
    // An empty password ends the attempt without a message and sends nothing.
    if (password->empty()) {
        setRunning(false);
        return;
    }
    // The JSON carries at most the key file path; the password is passed as a separate argument.
    const QJsonObject command{{"action", "open"}, {"type", "master"}, {"data", data}};
    // The id is known only once the command runs; a reply that arrives before
    // it is stored is matched against the id handed back.
    auto id = std::make_shared<QString>();
    *id = services_.bridge->runMasterCommand(command, password, this, [this, id](const QJsonObject& reply) {
        if (!pendingRequest_.isEmpty() && pendingRequest_ == *id)
            handleUnlockResult(reply);
    });
    pendingRequest_ = *id;
}

void MasterPasswordAuth::handleUnlockResult(const QJsonObject& resultObject)
{
    if (pendingRequest_.isEmpty())
        return;
    // Cleared before the signals below, so a slot they run can start a new attempt, and a repeated
    // reply stops at the check above.
    pendingRequest_.clear();
    if (resultObject.value("success").toBool()) {
        // The path is remembered only after the vault has opened and only with the preference on,
        // so a failed try does not replace the saved one.
        if (!keyfilePath_.isEmpty() && services_.securePreferences &&
            services_.securePreferences->showLastUsedKeyfilePath()) {
            if (services_.preferences)
                services_.preferences->setKeyfilePath("primary", keyfilePath_);
            if (services_.primaryVault)
                services_.primaryVault->setKeyfilePath(keyfilePath_);
        }
        emit unlocked();
    } else {
        if (services_.playLoginSound)
            services_.playLoginSound(false);
        // A reply without a code reads as 0 and gets a general message, which mentions the key
        // file only if a path is set.
        const int code = resultObject.value("error_code").toInt();
        if (code == kKeyFileUnreadable)
            fail(tr("Error reading Keyfile."));
        else if (code == kKeyFileInvalid)
            fail(tr("Invalid Keyfile"));
        else if (!keyfilePath_.isEmpty())
            fail(tr("Invalid Master Password or Keyfile."));
        else
            fail(tr("Incorrect Master Password."));
        if (services_.capsLockOn && services_.capsLockOn())
            emit showCapsLockWarning();
    }
    setRunning(false);
}

void MasterPasswordAuth::fail(const QString& message) { showMessageBriefly(*services_.clock, message); }

void MasterPasswordAuth::lock()
{
    services_.bridge->sendCommand({{"action", "lock_closed"}, {"type", "master"}, {"data", QJsonObject()}});
}
