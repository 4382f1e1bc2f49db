#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace Kelvra {

class Vault;

// Commands of type "generator": passwords and passphrases from a recipe, key
// files, the saved recipe and the history of generated passwords, and the
// strength estimate of a typed password. Every generated secret leaves as
// protected text. Each handler answers a reply object.
class PwGenerateProcessor {
public:
    // Entered by the main command entry without any state check: "generate",
    // "check_filesize" and "generate_keyfile".
    static nlohmann::json processUnchecked(const std::string& action, const nlohmann::json& data);
    static nlohmann::json generate(const nlohmann::json& data);
    static nlohmann::json checkFileSize(const nlohmann::json& data);
    static nlohmann::json generateKeyFile(const nlohmann::json& data);
    // Entered by the command entry that carries the secret.
    static nlohmann::json processEstimateStrength(const nlohmann::json& data, const SecureString& secret);
    // The dispatcher's actions on the primary vault.
    static nlohmann::json processCommand(const std::string& action, const nlohmann::json& data,
                                         const std::shared_ptr<Vault>& primary);
};

} // namespace Kelvra
