#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Vault;

// Commands of type "template": the built-in and custom categories and
// templates of the open vaults. Custom categories of several vaults that share
// a title (ignoring case) are one entry whose "uuid" and "vault_uuid" are
// comma lists, i-th uuid to i-th vault; the changing actions take such lists.
class TemplateProcessor {
public:
    // "get_standard_categories": answered by the command entry without a vault.
    static nlohmann::json getStandardCategories(const nlohmann::json& data);
    // Every other action; `vaults` comes from the envelope's "vault_uuid" and is
    // used by "get_categories" and "get_templates" only.
    static nlohmann::json processCommand(const std::string& action, const nlohmann::json& data,
                                         const std::vector<std::shared_ptr<Vault>>& vaults);
};

} // namespace Kelvra
