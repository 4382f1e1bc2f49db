/*
 * Builds the package's per-user folders below the XDG base folders, and finds the install folder
 * by asking the loader which file contains this code.
 */
#include "PackageFolders.h"

#include "Files.h"
#include "XdgFolders.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace Kelvra::Bridge {
namespace {

std::optional<std::string> packageFolderBelow(const std::optional<std::string>& base)
{
    if (!base)
        return std::nullopt;
    std::string path = *base;
    // "/data//" is cut to "/data" before the name is added.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    path += '/';
    path += PackageName;
    if (!makeFolders(path, 0700))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<std::string> localStorageFolder() { return packageFolderBelow(dataHome()); }
std::optional<std::string> localCacheFolder() { return packageFolderBelow(cacheHome()); }

std::optional<std::string> installedLocation()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&installedLocation), &info) || !info.dli_fname)
        return std::nullopt;
    char resolved[PATH_MAX];
    // The loader's name may be relative or a symbolic link, so it is resolved before its parent is
    // taken.
    if (!realpath(info.dli_fname, resolved))
        return std::nullopt;
    return parentFolder(resolved);
}

} // namespace Kelvra::Bridge
