#pragma once

#include "db/Connection.h"
#include "records/AuditPasswordField.h"
#include "utils/SecureString.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

// The process-wide encrypted settings database and its identical-password
// index. Every operation runs under the object's mutex; on a closed database
// each answers false.
class SecureSettings {
public:
    static SecureSettings& instance();

    SecureSettings(const SecureSettings&) = delete;
    SecureSettings& operator=(const SecureSettings&) = delete;

    // Opens the file with the passphrase, checks it and creates the tables.
    bool open(const std::string& path, const SecureString& password);
    bool close();
    bool isOpen() const;

    // Writes the entries (one row per vault, item and field, replacing older
    // ones) and stamps the vaults' last update time; true for an empty list.
    bool identical_fill_passwords(const std::vector<AuditPasswordField>& entries);
    bool remove_from_identical(const std::string& vaultUuid);
    bool remove_from_identical(const std::string& vaultUuid, const std::vector<std::string>& itemUuids);
    bool remove_from_identical(const std::vector<AuditPasswordField>& entries);

    std::string stringForKey(const std::string& key, const std::string& vaultUuid);

private:
    SecureSettings() = default;
    ~SecureSettings();

    bool setStringForKeyLocked(const std::string& key, const std::string& value, const std::string& vaultUuid);
    void stampVaultsLocked(const std::vector<std::string>& vaultUuids);

    mutable std::mutex mutex_;
    db::ConnectionPtr connection_;
};

} // namespace Kelvra
