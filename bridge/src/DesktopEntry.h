#pragma once

#include <map>
#include <optional>
#include <string>

namespace Kelvra::Bridge {

// The keys of the "[Desktop Entry]" group of a desktop entry file; other groups, comments and
// localised keys are ignored. Later duplicates win.
std::map<std::string, std::string> readDesktopEntry(const std::string& content);

// Whether the session would start an autostart entry with these keys: not when it is hidden
// or switched off by the desktop's autostart setting.
bool isAutostartEnabled(const std::map<std::string, std::string>& keys);

// One argument of an Exec key: quoted, with the characters that the quoting and the string
// value both reserve escaped. Nothing when the argument cannot be written on one line.
std::optional<std::string> quoteExecArgument(const std::string& argument);

} // namespace Kelvra::Bridge
