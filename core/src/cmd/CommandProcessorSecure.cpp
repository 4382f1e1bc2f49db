/*
 * Hands out secrets that the primary vault keeps about a vault: its derived key, master password
 * or key file, as secure strings. processSecure() chooses by action name and leaves two of the
 * cases to getters that can also be called directly. Each read happens under the primary vault's
 * lock.
 */
#include "cmd/CommandProcessor.h"

#include "utils/Hex.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Kelvra {

std::unique_ptr<SecureString> CommandProcessor::processSecure(const std::string& action, const nlohmann::json&,
                                                              const std::string& vaultUuid)
{
    if (action == "get_derived_key_for_vault") {
        auto primary = VaultManager::instance().getPrimaryVault();
        // A missing or closed primary vault is an error for this action, while the two getters
        // answer null when there is no primary vault.
        if (!primary || !primary->isOpen())
            throw std::runtime_error("Cannot open PRIMARY vault");
        auto lock = primary->lock();
        const auto key = primary->getVaultInfoKey(vaultUuid);
        return key ? toSecureHexStringWithNul(key.get()) : nullptr;
    }
    if (action == "get_mp_for_vault")
        return getMasterPasswordForVault(vaultUuid);
    if (action == "get_keyfile_for_vault")
        return getKeyFileForVault(vaultUuid);
    throw std::runtime_error("Wrong action called for processSecure(): " + action);
}

std::unique_ptr<SecureString> CommandProcessor::getMasterPasswordForVault(const std::string& vaultUuid)
{
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary)
        return nullptr;
    // Held until the returned secret has been built.
    auto lock = primary->lock();
    return primary->getVaultInfoPassword(vaultUuid);
}

std::unique_ptr<SecureString> CommandProcessor::getKeyFileForVault(const std::string& vaultUuid)
{
    auto primary = VaultManager::instance().getPrimaryVault();
    if (!primary)
        return nullptr;
    auto lock = primary->lock();
    const auto keyFile = primary->getVaultInfoKeyfile(vaultUuid);
    // An empty key file counts as none, so callers get null instead of an empty hex string.
    if (!keyFile || keyFile->empty())
        return nullptr;
    return toSecureHexString(keyFile.get());
}

} // namespace Kelvra
