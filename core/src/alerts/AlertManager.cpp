/*
 * Keeps running counts of added items and master-password uses in the settings, and turns them,
 * together with what the vaults report, into notifications of the group "alert". The handle
 * methods load the counters on first use, change and store them under mutex_, and decide about an
 * alert only after releasing it. Breach data is not kept here but gathered anew from the open
 * vaults at each request. Where both locks are needed, mutex_ is taken first and partsMutex_
 * second, the latter just long enough to copy or replace a collaborator.
 */
#include "alerts/AlertManager.h"

#include "alerts/AlertVaults.h"
#include "alerts/VaultAlertVaults.h"
#include "audit/SettingsAccess.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettingsAccess.h"
#include "utils/Clock.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

constexpr const char* kPrimary = "primary";
constexpr const char* kSetupSync = "alert_setup_sync";
constexpr const char* kSetupQuickUnlock = "alert_setup_quickunlock";
constexpr int32_t kUsesBeforeQuickUnlock = 5;
constexpr int64_t kQuickUnlockDelay = 432000; // 5 days after the first use
constexpr int64_t kItemsBeforeSyncAlert = 5;
// Remote kinds below this count as "no sync" for the set-up alert.
constexpr int32_t kFirstSyncKind = 2;

std::string compact(const nlohmann::json& value)
{
    // The replace handler puts a substitute character where a string holds invalid UTF-8; the
    // default handler would throw instead.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The comma-separated entries of the stored "advisory_shown" text.
bool listsTag(const std::string& stored, const std::string& tag)
{
    size_t start = 0;
    // The bound includes the text's length, so an empty last entry is compared too. Entries match
    // whole: in ",ab,c" the tags "ab" and "c" are found, "a" is not. A tag that itself contains a
    // comma can never match.
    while (start <= stored.size()) {
        size_t end = stored.find(',', start);
        if (end == std::string::npos)
            end = stored.size();
        if (stored.compare(start, end - start, tag) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

struct AlertManager::BreachSummary {
    int count = 0;
    std::set<std::string> domains;
    // Starts as an array so that a run without breaches yields [] rather than null.
    nlohmann::json items = nlohmann::json::array();
};

AlertManager& AlertManager::getInstance()
{
    // Never destroyed: pool threads may still raise alerts while the process exits.
    static AlertManager* manager = new AlertManager();
    return *manager;
}

void AlertManager::setSettings(std::shared_ptr<SettingsAccess> settings)
{
    std::lock_guard<std::mutex> lock(partsMutex_);
    settings_ = std::move(settings);
}

void AlertManager::setVaults(std::shared_ptr<AlertVaults> vaults)
{
    std::lock_guard<std::mutex> lock(partsMutex_);
    vaults_ = std::move(vaults);
}

void AlertManager::setClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(partsMutex_);
    clock_ = std::move(clock);
}

void AlertManager::reset()
{
    // Just the copies in memory are cleared; the stored values stay and are what the next
    // loadLocked() reads.
    std::lock_guard<std::mutex> lock(mutex_);
    loaded_ = false;
    itemCount_ = loginCount_ = masterPasswordUses_ = 0;
    firstUse_ = 0;
}

std::shared_ptr<SettingsAccess> AlertManager::settings()
{
    // Without an explicit store the alerts use the process's secure settings.
    static const std::shared_ptr<SettingsAccess> secureSettings = std::make_shared<SecureSettingsAccess>();
    std::lock_guard<std::mutex> lock(partsMutex_);
    return settings_ ? settings_ : secureSettings;
}

std::shared_ptr<AlertVaults> AlertManager::vaults()
{
    // Without explicit vaults the alerts ask the process's vault registry.
    static const std::shared_ptr<AlertVaults> registry = std::make_shared<VaultAlertVaults>();
    std::lock_guard<std::mutex> lock(partsMutex_);
    return vaults_ ? vaults_ : registry;
}

int64_t AlertManager::now()
{
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(partsMutex_);
        // The copy lets the clock run without partsMutex_, so it may take its time or even replace
        // itself. Some callers still hold mutex_ here, so a clock must not call back into the
        // counter methods.
        clock = clock_;
    }
    return clock ? clock() : currentTimeSeconds();
}

int32_t AlertManager::intSetting(const std::string& key, const std::string& vaultUuid)
{
    return static_cast<int32_t>(settings()->int64ForKey(key, 0, vaultUuid));
}

void AlertManager::publish(const std::string& name, const nlohmann::json& data)
{
    NotificationManager::instance().notify(name, "alert", compact(data), kPrimary);
}

// Reads the counters once per run, before the first change, so that every count
// (the master-password uses included) carries over program runs.
void AlertManager::loadLocked()
{
    // The caller must hold mutex_, which is not recursive, so this must not lock it again.
    if (loaded_)
        return;
    loaded_ = true;
    masterPasswordUses_ = intSetting("mp_used_count", kPrimary);
    loginCount_ = intSetting("login_count", kPrimary);
    itemCount_ = intSetting("item_count", kPrimary);
    firstUse_ = settings()->int64ForKey("first_use", 0, kPrimary);
    // Zero means no first use is recorded yet. The current time is stored at once, because the
    // quick-unlock delay is measured from it across program runs.
    if (firstUse_ == 0) {
        firstUse_ = now();
        settings()->setInt64ForKey("first_use", firstUse_, kPrimary);
    }
}

void AlertManager::loadCounters()
{
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
}

void AlertManager::handleItemAdded(const std::string& category, const std::string& vaultUuid)
{
    KLOG(LogDebug, "AlertMAnager") << "Kelvra::AlertManager::handleItemAdded" << category;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loadLocked();
        ++itemCount_;
        if (category == "login")
            ++loginCount_;
        // Both counts cover all vaults together and are therefore stored under the primary,
        // whichever vault received the item.
        settings()->setInt64ForKey("item_count", itemCount_, kPrimary);
        settings()->setInt64ForKey("login_count", loginCount_, kPrimary);
    }
    // Runs after the lock's scope has ended, so a listener that calls back into the counters does
    // not deadlock.
    if (!isAlertDismissed(kSetupSync))
        checkSyncSetupAlert(vaultUuid);
}

// Asks the vault for its own item count instead of using itemCount_, which spans vaults. With 5
// items and a sync kind of 1 the alert goes out; with 4 items, or kind 2, it does not. Dismissal
// is not looked at here: handleItemAdded() tests it beforehand, and a direct caller has to do so
// itself.
void AlertManager::checkSyncSetupAlert(const std::string& vaultUuid)
{
    auto v = vaults();
    const int64_t items = v ? v->itemsCount(vaultUuid) : 0;
    if (items >= kItemsBeforeSyncAlert && intSetting("sync_enabled", vaultUuid) < kFirstSyncKind)
        publish(kSetupSync, {{"p", 39}, {"vault_uuid", vaultUuid}});
}

void AlertManager::handleMasterPasswordUsed()
{
    bool due = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loadLocked();
        ++masterPasswordUses_;
        settings()->setInt64ForKey("mp_used_count", masterPasswordUses_, kPrimary);
        // Both conditions must hold. With a first use at 1000, the fifth use counts as due from
        // 433000 on; five uses on the first day are not enough.
        due = masterPasswordUses_ >= kUsesBeforeQuickUnlock && now() - firstUse_ >= kQuickUnlockDelay;
    }
    if (due && !isQuickUnlockEnabled() && !isAlertDismissed(kSetupQuickUnlock))
        publish(kSetupQuickUnlock, {{"p", 40}});
}

AlertManager::BreachSummary AlertManager::breachSummary()
{
    BreachSummary summary;
    auto v = vaults();
    if (!v)
        return summary;
    for (const std::string& vaultUuid : v->openVaultUuids()) {
        for (const auto& [item, domains] : v->breachedItemsAndDomains(vaultUuid)) {
            ++summary.count;
            // The set merges domains shared between items, so two breached items on one site give
            // a count of 2 but one domain.
            summary.domains.insert(domains.begin(), domains.end());
            summary.items.push_back({{"uuid", item}, {"vault_uuid", vaultUuid}});
        }
    }
    return summary;
}

int AlertManager::getBreachedItemCount() { return breachSummary().count; }

std::set<std::string> AlertManager::getBreachedDomains() { return breachSummary().domains; }

nlohmann::json AlertManager::getBreachedItems() { return breachSummary().items; }

nlohmann::json AlertManager::breachRecord()
{
    BreachSummary summary = breachSummary();
    // A null record tells raiseBreachAlert() to publish nothing.
    if (summary.count == 0)
        return nullptr;
    return {{"breachCount", summary.count},
            {"breachDomains", summary.domains},
            {"p", 52},
            {"items", std::move(summary.items)}};
}

void AlertManager::raiseBreachAlert()
{
    const nlohmann::json record = breachRecord();
    if (!record.is_null())
        publish("alert_breach_item", record);
}

bool AlertManager::isAdvisoryShown(const std::string& tag)
{
    // An empty tag counts as already shown.
    if (tag.empty())
        return true;
    return listsTag(settings()->stringForKey("advisory_shown", kPrimary, std::string()), tag);
}

void AlertManager::setAdvisoryShown(const std::string& tag)
{
    // The lock spans reading and writing back; otherwise two threads adding different tags could
    // each write a list lacking the other's.
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string stored = settings()->stringForKey("advisory_shown", kPrimary, std::string());
    if (!tag.empty() && listsTag(stored, tag))
        return;
    // Starting from an empty text, adding "a" and then "b" stores ",a" and then ",a,b"; listsTag()
    // simply steps over the empty first entry.
    settings()->setStringForKey("advisory_shown", stored + "," + tag, kPrimary);
}

bool AlertManager::isVersionSkipped(const std::string& version)
{
    return settings()->stringForKey("skip_version", kPrimary, std::string()) == version;
}

void AlertManager::skipVersion(const std::string& version)
{
    // Overwrites the previous choice, so one version is remembered: after skipping 2.0 and then
    // 2.1, 2.0 no longer counts as skipped.
    settings()->setStringForKey("skip_version", version, kPrimary);
}

// The alert's name doubles as its settings key, and the flag is read from the primary even when
// the alert concerns another vault.
bool AlertManager::isAlertDismissed(const std::string& alertName) { return intSetting(alertName, kPrimary) != 0; }

bool AlertManager::isQuickUnlockEnabled()
{
    return intSetting("SP_TOUCH_ID_ENABLED", kPrimary) != 0 || intSetting("SP_QUICK_PIN_ENABLED", kPrimary) != 0;
}

} // namespace Kelvra
