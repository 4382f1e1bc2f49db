/*
 * Turns the core's status objects and lock signals into one vault state and key file details,
 * announced by signals. A status can set any of the three states and reloads the key file path
 * from the preferences, while a lock change only switches between locked and ready. The setters
 * stay silent when the value is unchanged; a status sends the key file signals even then.
 */
#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

PrimaryVault::PrimaryVault(Preferences* preferences, QObject* parent) : QObject(parent), preferences_(preferences) {}

void PrimaryVault::updateFromStatus(const QJsonObject& status)
{
    if (status.isEmpty()) {
        haveKeyFile_ = false;
        keyfilePath_.clear();
        emit haveKeyFileChanged(false);
        emit keyfilePathChanged(QString());
        state_ = KelvraEnum::VaultState_None;
        emit stateChanged(state_);
        return;
    }
    const bool open = status.value("open").toBool();
    haveKeyFile_ = status.value("have_keyfile").toBool();
    keyfilePath_ = haveKeyFile_ && preferences_ ? preferences_->getKeyfilePath("primary") : QString();
    const auto next = open ? KelvraEnum::VaultState_Ready : KelvraEnum::VaultState_Locked;
    // A primary vault was just created and opened: the program is unlocked.
    if (open && state_ == KelvraEnum::VaultState_None)
        emit lockAfterNewVault(false);
    // The comparison with None above needs the old state, so state_ is replaced only after it.
    if (next != state_) {
        state_ = next;
        emit stateChanged(state_);
    }
    emit haveKeyFileChanged(haveKeyFile_);
    emit keyfilePathChanged(keyfilePath_);
}

void PrimaryVault::setState(KelvraEnum::VaultState state)
{
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state_);
}

void PrimaryVault::setKeyfilePath(const QString& keyfilePath)
{
    if (keyfilePath == keyfilePath_)
        return;
    keyfilePath_ = keyfilePath;
    emit keyfilePathChanged(keyfilePath_);
}

void PrimaryVault::handlelock(bool state)
{
    // With no primary vault there is nothing to lock, so a lock signal must not turn None into
    // Locked or Ready.
    if (state_ == KelvraEnum::VaultState_None)
        return;
    setState(state ? KelvraEnum::VaultState_Locked : KelvraEnum::VaultState_Ready);
}
