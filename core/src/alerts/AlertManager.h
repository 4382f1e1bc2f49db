#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Kelvra {

class AlertVaults;
class SettingsAccess;

// Decides when the core raises its in-app alerts (events of group "alert" for vault
// "primary") and remembers what they need: usage counters, the advisories already shown
// and the version the user chose to skip, all in the secure settings of "primary".
// Every operation is safe to call from any thread.
class AlertManager {
public:
    using Clock = std::function<int64_t()>;

    static AlertManager& getInstance();

    AlertManager(const AlertManager&) = delete;
    AlertManager& operator=(const AlertManager&) = delete;

    // Null: the process's secure settings and vault registry.
    void setSettings(std::shared_ptr<SettingsAccess> settings);
    void setVaults(std::shared_ptr<AlertVaults> vaults);
    void setClock(Clock clock); // the system clock when empty
    // Forgets the counters read so far (they are read again at next use).
    void reset();

    // First unlock since the program started.
    void loadCounters();
    void raiseBreachAlert();

    void handleItemAdded(const std::string& category, const std::string& vaultUuid);
    void handleMasterPasswordUsed();
    void checkSyncSetupAlert(const std::string& vaultUuid);

    // Over the open vaults, the primary first.
    int getBreachedItemCount();
    std::set<std::string> getBreachedDomains();
    nlohmann::json getBreachedItems();

    bool isAdvisoryShown(const std::string& tag);
    void setAdvisoryShown(const std::string& tag);
    bool isVersionSkipped(const std::string& version);
    void skipVersion(const std::string& version);
    bool isAlertDismissed(const std::string& alertName);
    bool isQuickUnlockEnabled();

private:
    AlertManager() = default;

    struct BreachSummary;
    BreachSummary breachSummary();
    nlohmann::json breachRecord();
    void loadLocked();
    int64_t now();
    int32_t intSetting(const std::string& key, const std::string& vaultUuid);
    std::shared_ptr<SettingsAccess> settings();
    std::shared_ptr<AlertVaults> vaults();
    void publish(const std::string& name, const nlohmann::json& data);

    std::mutex mutex_;      // the counters and the read-modify-write of stored texts
    std::mutex partsMutex_; // settings_, vaults_, clock_
    std::shared_ptr<SettingsAccess> settings_;
    std::shared_ptr<AlertVaults> vaults_;
    Clock clock_;
    bool loaded_ = false;
    int32_t itemCount_ = 0;
    int32_t loginCount_ = 0;
    int32_t masterPasswordUses_ = 0;
    int64_t firstUse_ = 0;
};

} // namespace Kelvra
