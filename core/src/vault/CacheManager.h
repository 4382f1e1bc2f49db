#pragma once

#include "utils/SecureString.h"
#include "vault/CacheRows.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

// The autofill lookup rows of one vault, derived from its item fields and kept
// in three tables of the secure settings database shared by every vault: which
// login items belong to a web domain or an app package, and the hashes of their
// user names and passwords, so that a page is matched without decrypting items.
// The vault makes its caches before its database opens and hands them the
// connection after every successful open.
class CacheManager {
public:
    static constexpr const char* kItemsTable = "cache_mgr_items_data";
    static constexpr const char* kPackagesTable = "cache_mgr_packages_data";
    static constexpr const char* kDomainsTable = "cache_mgr_domains_data";
    static constexpr const char* kUserNameHashes = "username_hashes";
    static constexpr const char* kPasswordHashes = "password_hashes";

    // `vaultLock` is the owning vault's lock, held whenever the vault's connection is read.
    CacheManager(sqlite3* connection, const std::string& vaultUuid, std::recursive_mutex* vaultLock = nullptr);
    virtual ~CacheManager();
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    void setConnection(sqlite3* connection);
    const std::string& vaultUuid() const { return vaultUuid_; }

    bool createTables();
    // (Re)derives the rows of the listed items; an item's old domain and package
    // memberships go first, so an edited item never matches its former site.
    void addItem(const std::vector<std::string>& itemUuids);
    void updateCacheItem(const std::string& itemUuid);
    // An empty set of rows to gather new items into, under this cache's domain rule.
    CacheRows rowsToGather() const;
    // Writes the rows of items whose uuids were just made, so that no row of
    // theirs can be in the cache yet: nothing is dropped first.
    bool addNewItems(const CacheRows& rows);
    // Drops the items' rows and their memberships; true for an empty list.
    bool revomeCacheItem(const std::vector<std::string>& itemUuids);
    // Drops every row of this vault.
    bool clearVaultRows();
    // The refresh of the items changed since the threshold (all when it is 0): "" or "ERROR".
    std::string fillCacheFromDB();

    bool addCacheItem(const std::string& itemUuid, const nlohmann::json& hashes);
    bool addOrUpdateDomainItems(const std::string& domain, const std::string& itemsJson);
    bool addOrUpdatePackageItems(const std::string& package, const std::string& itemsJson);
    std::string mergeDomainItems(const std::string& domain, const std::string& itemsJson) const;
    std::string mergePackageItems(const std::string& package, const std::string& itemsJson) const;
    std::string getCacheItemDataByColumn(const std::string& itemUuid, const std::string& column) const;
    std::string getDomainItems(const std::string& domain) const;
    std::string getPackageItems(const std::string& package) const;

    // 0 neither stored, 1 the user name with another password, 2 one item with both
    // (or the password alone when no user name is given).
    int32_t matchCredentials(const SecureString& userName, const SecureString& password,
                             const std::string& itemsJson) const;
    bool matchPassword(const SecureString& password, const std::string& itemsJson) const;
    std::vector<std::string> filterItemsByUserName(const SecureString& userName, const std::string& itemsJson) const;
    std::vector<std::string> itemsForDomain(const std::string& domain, const SecureString& userName) const;
    std::vector<std::string> itemsForPackage(const std::string& package, const SecureString& userName) const;

    int64_t getLastUpdated(const char* key) const;
    bool setLastUpdated(const char* key, int64_t time);

    virtual int32_t checkCredentials(const std::string& key, const SecureString& userName,
                                     const SecureString& password) const = 0;
    virtual bool hasPassword(const std::string& key, const SecureString& password) const = 0;
    virtual void onRefreshFinished(std::string result) = 0;
    virtual int64_t lastUpdatedAt() const = 0;

    // Starts the refresh on a pool thread and returns false at once; the result
    // reaches onRefreshFinished on the application thread. `rebuild` drops the
    // vault's rows and derives them all again (a change of the host rule, a
    // database replaced by its synchronised copy).
    bool startBackgroundRefresh(bool rebuild = false);
    std::string runInBackground(std::function<std::string()> operation, std::function<void(const std::string&)> done);
    // Blocks until every started refresh has ended (shutdown, tests).
    void waitForRefreshes();
    // The threshold that the next fillCacheFromDB uses.
    int64_t threshold() const { return lastUpdated_.load(); }
    void setThreshold(int64_t time) { lastUpdated_.store(time); }
    // Refreshes started so far.
    int32_t refreshCount() const { return refreshes_.load(); }

protected:
    // The time the last successful fillCacheFromDB began, less a second: an item
    // changed while it ran is read again by the next one.
    int64_t lastRefreshStart() const { return refreshStart_.load(); }

private:
    sqlite3* vaultConnection() const;
    bool collect(sqlite3* vault, const std::vector<std::string>& itemUuids, CacheRows& out) const;
    // Takes the vault's lock itself, a share of the items at a time.
    bool collectChangedSince(int64_t threshold, std::vector<std::string>& changed, CacheRows& out) const;
    // False on a failed write or, with `stopAtExit`, when the program exits part way.
    bool writeCollected(sqlite3* settings, const CacheRows& rows, bool stopAtExit = false);
    bool dropLocked(sqlite3* settings, const std::vector<std::string>& itemUuids);
    bool dropMembershipsLocked(sqlite3* settings, const char* table, const char* keyColumn,
                               const std::vector<std::string>& itemUuids);
    bool clearLocked(sqlite3* settings);
    bool writeListLocked(sqlite3* settings, const char* table, const char* keyColumn, const std::string& key,
                         const std::string& itemsJson);
    // The list's text; none when the key has no row.
    std::optional<std::string> storedList(const char* table, const char* keyColumn, const std::string& key) const;
    std::string readList(const char* table, const char* keyColumn, const std::string& key) const;
    std::string mergeInto(const std::string& stored, const std::string& itemsJson) const;

    mutable std::mutex mutex_;
    std::vector<std::future<void>> tasks_;
    // Every result registration, withdrawn when the cache goes.
    std::vector<std::string> callbackKeys_;
    sqlite3* connection_;
    std::recursive_mutex* vaultLock_;
    std::atomic<int64_t> lastUpdated_{0};
    std::atomic<int64_t> refreshStart_{0};
    std::atomic<int32_t> refreshes_{0};
    std::string vaultUuid_;
};

} // namespace Kelvra
