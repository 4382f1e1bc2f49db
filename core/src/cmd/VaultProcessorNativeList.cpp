/*
 * Runs a native list command against one named open vault or against the open vaults together. The
 * application state is checked first, then the uuid, and a failed check throws std::runtime_error.
 * The result is assigned last, so a refused command leaves the caller's object as it was.
 */
#include "cmd/VaultProcessor.h"

#include "cmd/CommandTexts.h"
#include "cmd/ItemProcessor.h"
#include "cmd/NativeListResult.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <stdexcept>

namespace Kelvra {

void VaultProcessor::processNativeList(NativeListResult& result, const std::string& action, const nlohmann::json& data,
                                       const std::string& vaultUuid)
{
    const int current = state();
    if (current == StateNotConfigured)
        throw std::runtime_error(CommandText::kNotConfigured);
    if (current != StateOpen)
        throw std::runtime_error(CommandText::kNotOpened);
    if (vaultUuid.empty())
        throw std::runtime_error("Empty vault UUID sent.");
    auto& manager = VaultManager::instance();
    std::vector<std::shared_ptr<Vault>> vaults;
    if (vaultUuid == "all") {
        // An empty list is passed on as it is and is no error here.
        vaults = manager.getOpenVaults();
    } else {
        auto vault = manager.getVault(vaultUuid);
        if (!vault || !vault->isOpen())
            throw std::runtime_error("Vault not opened.");
        vaults.push_back(std::move(vault));
    }
    result = ItemProcessor::processNativeListCommand(action, data, vaults);
}

} // namespace Kelvra
