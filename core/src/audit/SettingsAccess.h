#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// The secure settings that the audit reference store and the alerts keep: texts
// stored under (key, vault uuid). The process's secure settings database provides
// them; tests use a map. Implementations are safe to call from any thread and are
// never called while the reference store holds its connection lock.
class SettingsAccess {
public:
    virtual ~SettingsAccess() = default;

    // The stored text, or `fallback` when there is none or the store is closed.
    virtual std::string stringForKey(const std::string& key, const std::string& vaultUuid,
                                     const std::string& fallback) = 0;
    // False when the store is closed or the write failed.
    virtual bool setStringForKey(const std::string& key, const std::string& value, const std::string& vaultUuid) = 0;

    // Numbers are stored as decimal text; an absent, empty or unreadable text gives the default.
    int64_t int64ForKey(const std::string& key, int64_t fallback, const std::string& vaultUuid);
    bool setInt64ForKey(const std::string& key, int64_t value, const std::string& vaultUuid);
};

} // namespace Kelvra
