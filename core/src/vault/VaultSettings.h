#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

// The vault's encrypted preferences and its shared passwords, on the vault's
// borrowed connection. Preference values are sealed under the vault's record
// key with its Sync_UUID as additional data.
class VaultSettings {
public:
    VaultSettings(sqlite3* connection, std::shared_ptr<SecureMemory::ByteArray> info, const std::string& syncUuid);

    bool createTables();

    // Null for an absent key with an empty default.
    std::unique_ptr<SecureString> getPreference(const std::string& key, const std::string& vault,
                                                const std::string& defaultValue, bool secureMemory);
    int32_t getPreferenceInt(const std::string& key, const std::string& vault);
    bool setPreference(const std::string& key, const SecureString& value, const std::string& vault);
    bool setPreferenceInt(const std::string& key, int32_t value, const std::string& vault);
    bool setPreferenceInt64(const std::string& key, int64_t value, const std::string& vault);

    bool addSharedPassword(const std::string& title, const SecureString& value);
    bool removeSharedPasswords(const std::vector<std::string>& uuids);
    // Newest first; each "value" is the memory cipher's text, never the password.
    nlohmann::json getAllSharedPasswords();
    std::vector<std::unique_ptr<SecureString>> getAllSharedPasswordValues();

private:
    sqlite3* connection_;
    std::shared_ptr<SecureMemory::ByteArray> info_;
    std::string syncUuid_;
};

} // namespace Kelvra
