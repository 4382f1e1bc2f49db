#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Kelvra {

// One folder (tag) row. Tags nest through the parent uuid; a top-level tag
// has an empty one.
class Folder {
public:
    Folder() = default;
    Folder(const std::string& uuid, const std::string& title, const std::string& parentUuid, const std::string& icon,
           bool deleted, int64_t updatedAt);

    std::string getFullPath() const { return fullPath; }
    // {"icon", "parent_uuid", "title", "updated_at", "uuid", "vault_uuid"}.
    nlohmann::json toJSON() const;

    std::string uuid;
    std::string title;
    std::string parentUuid;
    std::string icon;
    bool deleted = false;
    int64_t updatedAt = 0;
    // Filled only by the child-folder listing: "/" and the trimmed titles from the top.
    std::string fullPath;
    // Empty unless a caller sets it.
    std::string vaultUuid;
};

} // namespace Kelvra
