#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Kelvra::Bridge {

// The user's base folders after the XDG base-directory rules: a variable counts only when it
// holds an absolute path; otherwise the documented default below the home folder applies.
std::optional<std::string> dataHome();
std::optional<std::string> cacheHome();
std::optional<std::string> configHome();
std::vector<std::string> configDirs();

// The per-user runtime folder for sockets: $XDG_RUNTIME_DIR when it is a folder of this user that
// nobody else may enter, else /tmp/kelvra-runtime-<uid>, created and checked the same way.
std::optional<std::string> runtimeFolder();

} // namespace Kelvra::Bridge
