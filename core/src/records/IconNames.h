#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// "web/" + name when the built-in site image of that name exists in the
// asset folder; "" otherwise (also for a name that is not one file name).
std::string builtInWebIconName(const std::string& name);

// The process-wide map from former numeric icon ids to built-in icon files.
// A load adds the ids not mapped yet; false for a missing, unreadable or
// empty file. Filled at configuration, before any reader runs.
bool loadLegacyIconMap(const std::string& path);
// "misc/login" for an id without an entry (and before any load).
std::string legacyIconName(int32_t id);
// 21 (the login icon) for a name without an entry.
int32_t legacyIconId(const std::string& name);

} // namespace Kelvra
