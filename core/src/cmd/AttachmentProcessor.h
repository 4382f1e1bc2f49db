#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Kelvra {

class Vault;

// Commands of type "attachment": files attached to items, each command naming
// its vault in "data"."vault_uuid". Added files hold at most 5 MiB.
class AttachmentProcessor {
public:
    static constexpr long long kMaxAttachmentBytes = 5LL * 1024 * 1024;

    static nlohmann::json processCommand(const std::string& action, const nlohmann::json& data);

    // "item_attachment_changed" with the item's meta, and the vault's sync.
};

} // namespace Kelvra
