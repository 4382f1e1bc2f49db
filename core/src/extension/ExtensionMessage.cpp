/*
 * Builds the unencrypted envelope as compact JSON text, with the encrypted flag fixed to false and
 * the payload nested.
 */
#include "extension/ExtensionMessage.h"

#include "utils/JsonText.h"

namespace Kelvra {

std::string makePlainEnvelope(const std::string& command, const nlohmann::json& payload)
{
    return compactJson({{ExtensionWords::kCommand, command},
                        {ExtensionWords::kEncrypted, false},
                        {ExtensionWords::kPayload, payload}});
}

} // namespace Kelvra
