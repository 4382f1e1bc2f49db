#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Vault;

// Commands of type "folder": the tags of the open vaults. A tag at the same
// path in several vaults is one node whose "uuid" and "vault_uuid" are comma
// lists, i-th uuid to i-th vault; the changing actions take such lists back
// and work pair by pair.
class FolderProcessor {
public:
    static nlohmann::json processCommand(const std::string& action, const nlohmann::json& data,
                                         const std::vector<std::shared_ptr<Vault>>& vaults);

    // The nodes below the parents (comma lists, both empty for the top level),
    // merging tags of the same path across `vaults` (FolderTree.cpp).
    static nlohmann::json buildFolderTree(const std::string& parentUuids,
                                          const std::vector<std::shared_ptr<Vault>>& vaults,
                                          const std::string& parentPath, const std::string& vaultUuids);
};

} // namespace Kelvra
