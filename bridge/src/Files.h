#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace Kelvra::Bridge {

// Creates the folder and any missing parents with `mode`; true when it exists afterwards.
bool makeFolders(const std::string& path, mode_t mode);

// The whole content of a regular file of at most maxBytes; nothing when it cannot be read.
// `info`, when given, receives the status of the file that was read.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes, struct stat* info = nullptr);

// Writes the content under a temporary name beside `path`, then renames it over `path`, so a
// reader sees the old file or the new one, never a part of it.
bool replaceFile(const std::string& path, const void* data, std::size_t size, mode_t mode);
bool replaceFile(const std::string& path, const std::string& content, mode_t mode);

std::string parentFolder(const std::string& path);

} // namespace Kelvra::Bridge
