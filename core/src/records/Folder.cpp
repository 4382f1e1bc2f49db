/*
 * Builds a folder and writes it as JSON; the constructor leaves fullPath and vaultUuid empty for
 * other code to fill, and toJSON omits fullPath and deleted.
 */
#include "records/Folder.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

Folder::Folder(const std::string& uuid_, const std::string& title_, const std::string& parentUuid_,
               const std::string& icon_, int64_t updatedAt_, bool deleted_)
    : uuid(uuid_), title(title_), parentUuid(parentUuid_), icon(icon_), deleted(deleted_), updatedAt(updatedAt_)
{
}

nlohmann::json Folder::toJSON() const
{
    return {{"title", title}, {"parent_uuid", parentUuid}, {"icon", icon}, {"updated_at", updatedAt},
            {"uuid", uuid},   {"vault_uuid", vaultUuid}};
}

} // namespace Kelvra
