#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

namespace Kelvra::db {

// The "versions" table of a vault database: one-shot repairs and conversions record there
// that they ran, as (verison_key, verison_value) rows.
struct VersionFlagRead {
    std::optional<int32_t> value; // empty when there is no row or the read failed
    bool failed = false;          // the statement could not be prepared or bound
    std::string error;
};
VersionFlagRead readVersionFlag(sqlite3* connection, const std::string& key);

enum class VersionFlagWrite { Written, PrepareFailed, RunFailed };
VersionFlagWrite writeVersionFlag(sqlite3* connection, const std::string& key, int32_t value);

} // namespace Kelvra::db
