#pragma once

#include <string>

namespace Kelvra {

// Recursive removal confined to a root: the target must lie strictly below `root` (after
// resolving "." and ".." in the text), every component between them must be a real directory,
// and symbolic links met anywhere are removed as links, never entered. Directories lacking owner
// permissions get them first, so read-only trees go too. Works on descriptors, so a component
// swapped for a link while the removal runs is refused rather than followed.
namespace TreeRemoval {

// Removes the directory tree at `path`; true when none is left there (also when there was none).
// False without deleting anything when the path is not below the root or is itself a symbolic link.
// Stops at the first entry that cannot be removed.
bool removeTree(const std::string& path, const std::string& root);

// Removes every entry inside `directory` (the root itself or below it), keeping the directory.
// Goes on past failures and reports false if any entry stayed; a missing directory gives true.
bool clearTree(const std::string& directory, const std::string& root);

} // namespace TreeRemoval
} // namespace Kelvra
