#pragma once

#include <nlohmann/json.hpp>

namespace ImportHelper {

// Folder records whose parents come from the export itself can name each
// other in a ring (A in B, B in A); the main program builds a tree of them.
// Every record whose parent chain leads back to itself loses its parent and
// becomes a top-level folder, so each ring is cut once.
void clearParentCycles(nlohmann::json& records);

} // namespace ImportHelper
