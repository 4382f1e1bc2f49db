#pragma once

#include "db/Connection.h"
#include "records/AuditPasswordField.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace Kelvra {

class Vault;

// One site-icon address found for a domain, with the outcome code of the lookup.
struct FavUrlEntry {
    std::string domain;
    std::string url;
    int32_t status = 0;
};

// The installation's encrypted settings database (kelvrasettings.db): per-vault
// preferences and account data, the site-icon address cache and the
// identical-password index. One connection, shared by every thread; every
// statement and every transaction on it runs under the object's own lock, so
// no thread's statement lands inside another's transaction. While closed,
// reads give their empty or default value and writes give false.
class SecureSettings {
public:
    // How an open ended. Only WrongKey (the passphrase does not open the file,
    // or it is no database of ours) justifies replacing the file with a new,
    // empty one; after Failed (busy, unreadable, no room) it must be left alone.
    enum class OpenStatus { Opened, WrongKey, Failed };

    static constexpr const char* kPrimary = "primary";

    static SecureSettings& instance();

    SecureSettings(const SecureSettings&) = delete;
    SecureSettings& operator=(const SecureSettings&) = delete;

    // Database life. create replaces the file at `path` with a new database
    // under a new passphrase (64 lower-case hex digits) and returns that
    // passphrase, which the caller must keep; null when nothing was made.
    std::unique_ptr<SecureString> create(const std::string& path);
    bool open(const std::string& path, const SecureString& passphrase);
    OpenStatus openDatabase(const std::string& path, const SecureString& passphrase);
    bool close();
    bool isOpen() const;
    bool createTables();

    // Runs fn on the connection under the settings lock, only while open, so
    // the stores that keep tables in this file never hold a closed handle.
    // False when closed, else fn's answer.
    bool withConnection(const std::function<bool(sqlite3*)>& fn);

    // Preferences, keyed by (key, vault); "primary" holds installation-wide values.
    // The default text of the string readers is not used: absent is empty.
    std::string stringForKey(const std::string& key, const std::string& vault, const std::string& defaultValue = {});
    std::unique_ptr<SecureString> secureStringForKey(const std::string& key, const std::string& vault,
                                                     const std::string& defaultValue = {});
    bool setStringForKey(const std::string& key, const std::string& value, const std::string& vault);
    bool setStringForKey(const std::string& key, const SecureString& value, const std::string& vault);
    std::string stringForKeyForward(const std::string& key, const std::string& vault,
                                    const std::string& defaultValue = {});
    std::unique_ptr<SecureString> secureStringForKeyForward(const std::string& key, const std::string& vault,
                                                            const std::string& defaultValue = {});
    bool setStringForKeyForward(const std::string& key, const std::string& value, const std::string& vault);
    // Leading base-10 number of the stored text ("12abc" is 12). Absent or
    // empty gives the default; a text without a number or out of range gives
    // 0 (intForKey) or the default (int64ForKey).
    int32_t intForKey(const std::string& key, int32_t defaultValue, const std::string& vault);
    int64_t int64ForKey(const std::string& key, int64_t defaultValue, const std::string& vault);
    bool setIntForKey(const std::string& key, int32_t value, const std::string& vault);
    bool setInt64ForKey(const std::string& key, int64_t value, const std::string& vault);
    bool deleteKey(const std::string& key, const std::string& vault);
    // Vaults whose "sync_enabled" is the local-network sync type (10).
    int countWlanSyncedVaults();

    // The sync account of a vault (JSON text with its tokens), key "userinfo".
    bool setVaultUserInfo(const SecureString& value, const std::string& vaultUuid);
    std::unique_ptr<SecureString> getVaultUserInfo(const std::string& vaultUuid);
    bool removeVaultUserInfo(const std::string& vaultUuid);

    // The primary vault's choice to show site icons fetched from the web ("SP_USE_FAV_URL_ICONS_NEW").
    static constexpr const char* kFavUrlIconsKey = "SP_USE_FAV_URL_ICONS_NEW";
    bool favUrlIconsEnabled() { return intForKey(kFavUrlIconsKey, 0, kPrimary) != 0; }

    // Site-icon addresses. A failed multi-row write leaves the table as it was.
    bool addOrUpdateFavUrls(const std::vector<FavUrlEntry>& entries);
    std::string getFavUrlForDomain(const std::string& domain);
    // Domain to address for the listed domains that have one (one query per 999 domains).
    std::map<std::string, std::string> getFavUrlsForDomains(const std::vector<std::string>& domains);
    std::vector<std::string> getDomainsWithFavStatus(int32_t status);
    bool removeAllFavs();
    bool removeFavForDomains(const std::vector<std::string>& domains);

    // Identical-password index: writes the entries (one row per vault, item
    // and field, replacing older ones) and stamps the vaults' last update time;
    // true for an empty list.
    bool identical_fill_passwords(const std::vector<AuditPasswordField>& entries);
    bool remove_from_identical(const std::string& vaultUuid);
    bool remove_from_identical(const std::string& vaultUuid, const std::vector<std::string>& itemUuids);
    bool remove_from_identical(const std::vector<AuditPasswordField>& entries);
    // Initial (first two characters) to the uuids of the vault's items whose
    // password occurs more than once in it ("all": across every vault).
    void get_identical_passwords_for_vault(std::map<std::string, std::vector<std::string>>& groups,
                                           const std::string& vaultUuid);
    // How many uuids get_identical_passwords_for_vault gives, counted in the database.
    int32_t countIdenticalPasswordEntries(const std::string& vaultUuid);
    // Initial to the ordered (vault uuid, item uuid) pairs of the items whose
    // password occurs more than once (in the vault, or "all": anywhere).
    // Groups are keyed by the two initial characters, as the callers read them:
    // two different reused passwords with the same initials share one group.
    void getIdenticalPasswords(std::map<std::string, std::set<std::pair<std::string, std::string>>>& groups,
                               const std::string& vaultUuid);
    bool clear_identical();
    // The four below read the open vaults and are defined with the vault layer
    // (vault/SecureSettingsVaults.cpp).
    // Whether another item (of the vault, or "all") shares one of the item's passwords.
    bool isItemIdentical(const std::string& vaultUuid, const std::string& itemUuid);
    // Rebuilds every listed vault's rows unless the index is already in its current form.
    bool rebuildIdenticalPasswords(const std::vector<std::string>& vaultUuids);
    // Brings one vault's rows up to date: all of them, or those of the items
    // changed since the vault's last update. Takes the vault's lock first.
    bool refreshIdenticalPasswords(Vault& vault, bool full);
    // The same for a registered, open vault.
    bool refreshIdenticalPasswordsOfVault(const std::string& vaultUuid, bool full);

private:
    SecureSettings() = default;
    ~SecureSettings();

    sqlite3* db() const { return connection_.get(); }
    OpenStatus openLocked(const std::string& path, const SecureString& passphrase);
    bool closeLocked();
    bool createTablesLocked();
    bool readValueLocked(const std::string& key, const std::string& vault, std::string* text, SecureString* secure);
    bool setStringForKeyLocked(const std::string& key, const char* value, size_t length, const std::string& vault);
    void stampVaultsLocked(const std::vector<std::string>& vaultUuids);
    // Hands on each (vault uuid, item uuid, initial) row of the reused passwords
    // of the vault ("all": of every vault); logs `failure` when the query cannot run.
    void forEachIdenticalRow(
        const std::string& vaultUuid, const char* failure,
        const std::function<void(const std::string&, const std::string&, const std::string&)>& row);

    // Recursive: a store working through withConnection may read a preference.
    mutable std::recursive_mutex mutex_;
    db::ConnectionPtr connection_;
    bool open_ = false;
};

} // namespace Kelvra
