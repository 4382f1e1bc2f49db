#pragma once

#include <string>

struct sqlite3;

namespace Kelvra {

// Texts of an open that failed for another reason than wrong credentials.
namespace OpenError {
constexpr const char* kDatabaseDamaged = "The vault file vault.kelvradb is damaged and cannot be opened.";
constexpr const char* kSettingsDamaged = "The vault's settings file vault.json is damaged and cannot be read.";
constexpr const char* kIterationsOutOfRange =
    "The vault's settings file vault.json holds an iteration count outside 100000 to 10000000.";
} // namespace OpenError

// Why a vault database file is plainly damaged before any key is tried (too
// short, cut inside a page, a zeroed salt, a plain SQLite file); empty when
// nothing is seen. A wrong key and a damaged first page look alike, so only
// what no key could explain counts here.
std::string damageOfDatabaseFile(const std::string& path);

// SQLite's quick check of a keyed connection; false with the first problem in
// `detail` when a page or index does not hold together.
bool passesQuickCheck(sqlite3* connection, std::string* detail);

} // namespace Kelvra
