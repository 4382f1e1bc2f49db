#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Kelvra {

// One folder or tag of a vault, without its item links.
class Folder {
public:
    Folder() = default;
    Folder(const std::string& uuid, const std::string& title, const std::string& parentUuid, const std::string& icon,
           int64_t updatedAt, bool deleted);
    // The flag and the time swapped would convert silently and store every
    // tag as deleted: that order does not compile.
    Folder(const std::string& uuid, const std::string& title, const std::string& parentUuid, const std::string& icon,
           bool deleted, int64_t updatedAt) = delete;

    std::string uuid;
    std::string title;
    std::string parentUuid; // empty for a top-level folder
    std::string icon;       // icon number as text
    bool deleted = false;
    int64_t updatedAt = 0;
    std::string getFullPath() const { return fullPath; }
    // {"icon", "parent_uuid", "title", "updated_at", "uuid", "vault_uuid"}.
    nlohmann::json toJSON() const;

    // Filled by the folder listings: the parent's path, "/" and the title.
    std::string fullPath;
    std::string vaultUuid;
};

} // namespace Kelvra
