#pragma once

#include <cstdint>
#include <string>

namespace ImportHelper {

// Exports larger than this are refused before anything is read: every importer
// holds the whole file, its records and the document in memory at once.
constexpr uint64_t kMaxInputBytes = 256ull * 1024 * 1024;

// The whole file. Throws ImportFailure: "open <path>: <reason>" when it cannot
// be opened, "read <path>: <reason>" on a read error, and the size-limit
// failure above kMaxInputBytes.
std::string readWholeFile(const std::string& path);

} // namespace ImportHelper
