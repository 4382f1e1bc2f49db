#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace Kelvra {

// The key/value table "main" of a vault's syncmeta.db: synced and downloaded revisions and the
// times of the last sync attempt and success. Values are stored and read as text.
class CloudMetaDb {
public:
    // Shares the open connection of the cloud manager; never closes it.
    explicit CloudMetaDb(std::shared_ptr<sqlite3> connection);
    ~CloudMetaDb();

    bool createTable();
    std::string getString(const std::string& key, const std::string& defaultValue);
    // A decimal 64-bit number (leading blanks and a sign allowed, trailing text ignored); the
    // default when the value is no number or lies outside the 64-bit range.
    int64_t getInt(const std::string& key, int64_t defaultValue);
    bool setString(const std::string& key, const std::string& value);
    bool setInt(const std::string& key, int64_t value);
    bool clear();

private:
    std::shared_ptr<sqlite3> connection_;
};

} // namespace Kelvra
