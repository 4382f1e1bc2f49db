#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// The process-wide map from the numeric icon ids of the built-in catalogue and of
// former-generation data to built-in icon file names. A load only adds ids not yet mapped.

// False for a missing, unreadable or empty file; true otherwise.
bool loadLegacyIconMap(const std::string& path);
// The mapped file name (possibly empty); "misc/login" for an unmapped id or an empty map.
std::string legacyIconName(int32_t id);
// The id of the first entry with that exact name; 21 when none or the map is empty.
int32_t legacyIconId(const std::string& name);

} // namespace Kelvra
