#include "cmd/CommandProcessor.h"

#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Totp.h"
#include "utils/Uuid.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

// The screens' own diagnostic text goes into the log as one line: control
// characters cannot start a forged line of their own.
std::string oneLine(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return text;
}

} // namespace

// Actions answered here: anything else of "utils" is the empty reply text.
std::string CommandProcessor::processUtils(const std::string& action, const nlohmann::json& data)
{
    if (action == "generate_uuid")
        return compactJson({{"uuid", newUuidString()}});
    if (action == "generate_totp") {
        const auto key = data.find("key");
        if (key == data.end() || !key->is_string())
            return {};
        const std::string code = computeTotpCode(key->get<std::string>(), false);
        return compactJson({{"success", !code.empty()}, {"value", code}});
    }
    if (action == "type_utils_action_logging") {
        const std::string message = data.value("message", std::string());
        const std::string scope = data.value("scope", std::string("Unknown Scope"));
        if (!message.empty() && isLogLevelEnabled(LogInfo))
            LogMessage(LogInfo, oneLine(scope)) << oneLine(message);
        return compactJson({{"success", true}});
    }
    return {};
}

} // namespace Kelvra
