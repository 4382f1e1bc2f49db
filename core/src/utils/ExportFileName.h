#pragma once

#include <string>

namespace Kelvra {

// A name taken from vault data (an item title, an attachment name) as one path
// component: no separators, no control characters, not "." or "..", no leading
// dot (the file would be hidden), at most 255 bytes; "_" when nothing is left.
// Vault data can come from imports, shares or sync, so it must not choose
// where a file lands.
std::string exportFileName(const std::string& name);

// True when `path`, with every symbolic link resolved as far as it exists,
// lies inside `folder`.
bool isInsideFolder(const std::string& path, const std::string& folder);

} // namespace Kelvra
