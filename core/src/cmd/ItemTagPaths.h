#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

class FolderManager;
class Vault;

// One tag path: tag titles from the top-level tag down to the tag itself.
using TagPath = std::vector<std::string>;

// The tag paths of a "tags" value; none unless it is an array. An element
// that is not an array of texts raises the JSON library's type error, so a
// handler reads them all before it writes anything.
std::vector<TagPath> readTagPaths(const nlohmann::json& tags);

// Links the items to each path's innermost tag, making the missing tags.
// False when a tag could not be made or a link not written.
bool linkItemsToTagPaths(FolderManager& folders, const std::vector<std::string>& itemUuids,
                         const std::vector<TagPath>& paths, int64_t updatedAt);

// Replaces the item's tag links by the paths, all or nothing: when one path
// fails, the item keeps the links it had.
bool replaceItemTags(Vault& vault, const std::string& itemUuid, const std::vector<TagPath>& paths);

} // namespace Kelvra
