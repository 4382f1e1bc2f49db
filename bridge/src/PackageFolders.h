#pragma once

#include <optional>
#include <string>

namespace Kelvra::Bridge {

// Name of the package's folders below the user's data and cache folders.
inline constexpr const char* PackageName = "io.kelvra.Kelvra";

// The package's local data and cache folders, created (mode 0700) when missing.
std::optional<std::string> localStorageFolder();
std::optional<std::string> localCacheFolder();

// The folder the package is installed in: the one holding the shared library that contains this
// code, beside which the package's other programs and its Resources folder lie. (A program
// linking this code statically asks /proc/self/exe instead.)
std::optional<std::string> installedLocation();

} // namespace Kelvra::Bridge
