/*
 * Routes the master commands that come without a secret argument and carries out the locks. The
 * locks differ in what they close: the PIN and "opened" locks change only the state, lockClosed
 * closes the open vaults, and lockAll closes the settings database. An action that is not known
 * yields an empty object, not an error.
 */
#include "cmd/VaultProcessor.h"

#include "notify/NotificationManager.h"
#include "utils/JsonText.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

namespace Kelvra {

nlohmann::json VaultProcessor::processMasterCommand(const std::string& action, const nlohmann::json& data)
{
    if (action == "enable_pin")
        return enablePin(data);
    if (action == "disable_pin")
        return disablePin();
    if (action == "lock_pin") {
        lockWith(StateLockedPin);
        return {{"success", true}};
    }
    if (action == "unlock_pin")
        return unlockWithPin(data);
    if (action == "lock_opened") {
        lockWith(StateLockedOpen);
        return {{"success", true}};
    }
    if (action == "unlock_opened") {
        setState(StateOpen);
        NotificationManager::instance().notify("opened", "master", compactJson({{"context", 1}}), Vault::kPrimaryUuid);
        return {{"success", true}};
    }
    if (action == "lock_closed")
        return lockClosed();
    if (action == "get_lock_state")
        return {{"lock_state", state()}};
    if (action == "erase_vault")
        return eraseVault(data);
    if (action == "erase_all")
        return eraseAll();
    if (action == "lock_all")
        return lockAll();
    if (action == "get_masterpassword_strength")
        return getMasterPasswordStrength();
    return nlohmann::json::object();
}

void VaultProcessor::lockWith(int newState)
{
    // The state changes before the event, so a listener reacting to "app_locked" with
    // get_lock_state reads the new value.
    setState(newState);
    NotificationManager::instance().notify("app_locked", "master", "", Vault::kPrimaryUuid);
}

nlohmann::json VaultProcessor::lockClosed()
{
    // An application already closed keeps its state, and no second "app_locked" is sent.
    if (state() == StateClosed)
        return {{"success", true}};
    bool allClosed = true;
    for (const auto& vault : VaultManager::instance().getOpenVaults()) {
        // The list was made without this lock, so isOpen() is asked again under it. A vault that
        // fails to close makes the reply false, but the others are still closed and the lock still
        // takes effect.
        auto lock = vault->lock();
        if (vault->isOpen())
            allClosed = vault->close() && allClosed;
    }
    lockWith(StateLockedClosed);
    return {{"success", allClosed}};
}

nlohmann::json VaultProcessor::lockAll()
{
    // unlockPrimary opens this database again when it finds it closed.
    VaultManager::instance().closeSecureSettings();
    setState(StateLockedClosed);
    auto& events = NotificationManager::instance();
    events.notify("reload", "master", "all", Vault::kPrimaryUuid);
    events.notify("reload", "vault", "all", Vault::kPrimaryUuid);
    return {{"success", true}};
}

} // namespace Kelvra
