/*
 * Passes a command to the processor for its type together with the current primary vault:
 * "sharing" goes to SharedPasswordProcessor, and any other type, even an unknown one, goes to
 * PwGenerateProcessor.
 */
#include "cmd/VaultProcessor.h"

#include "cmd/PwGenerateProcessor.h"
#include "cmd/SharedPasswordProcessor.h"
#include "vault/VaultManager.h"

namespace Kelvra {

nlohmann::json VaultProcessor::processPrimaryVaultCommand(const std::string& action, const std::string& type,
                                                          const nlohmann::json& data)
{
    const auto primary = VaultManager::instance().getPrimaryVault();
    if (type == "sharing")
        return SharedPasswordProcessor::processCommand(action, data, primary);
    return PwGenerateProcessor::processCommand(action, data, primary);
}

} // namespace Kelvra
