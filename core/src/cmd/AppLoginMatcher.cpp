/*
 * Looks up stored logins for an Android app in two stages: first by the app's autofill key in the
 * vaults' package caches, then, if no full match came up, by the app's associated web domains in
 * their login caches. A Matcher carries the credentials through both stages and gathers the items
 * met on the way, which are turned into JSON once at the end. A second, simpler query compares the
 * associated domains with those of a single item. Vault items are read under the lock of their
 * vault.
 */
#include "cmd/AppLoginMatcher.h"

#include "audit/AndAppAssociationChecker.h"
#include "audit/AuditTower.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/DomainOfUrl.h"
#include "utils/MemoryCipher.h"
#include "vault/AutoFillPkgCacheMgr.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Kelvra {

namespace {

using VaultPtr = std::shared_ptr<Vault>;

// The statuses the caches' checkCredentials returns as int. Only kFullMatch ends a search.
enum LoginMatch { kNoMatch = 0, kUserNameMatch = 1, kFullMatch = 2 };

// A key present with another JSON type throws the JSON type error (-990).
std::string textOf(const nlohmann::json& data, const char* key, const std::string& fallback = "")
{
    const auto it = data.find(key);
    return it == data.end() ? fallback : it->get<std::string>();
}

// The order matters, since the first full match ends the search: for "all" the primary vault comes
// first, then the open secondary ones. An unknown uuid gives an empty list, which leads to a "not
// found" reply and not to an error.
std::vector<VaultPtr> vaultsFor(const std::string& uuid)
{
    auto& manager = VaultManager::instance();
    std::vector<VaultPtr> vaults;
    if (uuid == "all") {
        if (auto primary = manager.getPrimaryVault())
            vaults.push_back(std::move(primary));
        for (const auto& secondary : manager.getSecondaryVaults())
            if (secondary->isOpen())
                vaults.push_back(secondary);
    } else if (auto vault = manager.getVault(uuid)) {
        vaults.push_back(std::move(vault));
    }
    return vaults;
}

// May be null; both queries then go without associated domains and still report success.
std::shared_ptr<AndAppAssociationChecker> associationChecker()
{
    return AuditTower::getInstance().getChecker<AndAppAssociationChecker>(AndAppAssociationChecker::kRegistryKey);
}

// Keeps references to the credentials, not copies, so the strings passed in must outlive it. One
// instance serves all lookups of a command, and its item list grows with each of them.
class Matcher {
public:
    Matcher(const SecureString& userName, const SecureString& password) : userName_(userName), password_(password) {}

    // One cache's answer for `key`; the items it names are collected.
    int lookUp(Vault& vault, const LoginCacheManager& cache, const std::string& key)
    {
        // Items are collected whatever the status. After a miss an empty user name is passed in
        // place of the given one, so the reply can list items even when "found" is false.
        const int status = cache.checkCredentials(key, userName_, password_);
        return collect(vault, cache.itemsForDomain(key, status != kNoMatch ? userName_ : SecureString()), status);
    }
    int lookUp(Vault& vault, const AutoFillPkgCacheMgr& cache, const std::string& key)
    {
        const int status = cache.checkCredentials(key, userName_, password_);
        return collect(vault, cache.itemsForPackage(key, status != kNoMatch ? userName_ : SecureString()), status);
    }

    int collect(Vault& vault, const std::vector<std::string>& uuids, int status)
    {
        // The vault may have been closed since it was chosen, so its state is tested under the
        // lock. A closed vault adds no items, but the cache's status is returned all the same.
        auto lock = vault.lock();
        if (ItemManager* items = vault.isOpen() ? vault.itemManager() : nullptr)
            for (auto& meta : items->getItemsForUUIDs(uuids, false))
                matched_.push_back(std::move(meta));
        return status;
    }

    // Shortens the collected list in place before building the reply.
    nlohmann::json itemsAsJSON(bool withFavUrl)
    {
        // Runs of one item collapse into their first entry.
        matched_.erase(std::unique(matched_.begin(), matched_.end(),
                                   [](const std::unique_ptr<ItemMeta>& a, const std::unique_ptr<ItemMeta>& b) {
                                       // Both uuids are compared, so equal item uuids in two
                                       // vaults stay two entries. Only neighbours are merged: A,
                                       // A, B, A becomes A, B, A.
                                       return a->uuid == b->uuid && a->vaultUuid == b->vaultUuid;
                                   }),
                       matched_.end());
        nlohmann::json list = nlohmann::json::array();
        // Trashed, archived and deleted items are dropped only here, without touching the status.
        // A full match can therefore come with an empty list.
        for (const auto& meta : matched_)
            if (!meta->trashed && !meta->archived && !meta->deleted)
                list.push_back(Parser::itemMetaToJSON(*meta, withFavUrl));
        return list;
    }

private:
    const SecureString& userName_;
    const SecureString& password_;
    std::vector<std::unique_ptr<ItemMeta>> matched_;
};

} // namespace

nlohmann::json AppLoginMatcher::matchItemPackageSha(const nlohmann::json& data)
{
    const std::string vaultUuid = textOf(data, "vault_uuid", "primary");
    const std::string packageName = textOf(data, "android_package_name");
    const std::string packageKey = textOf(data, "android_package_key");
    const std::string autofillKey = textOf(data, "autofill_info");
    auto& cipher = MemoryCipher::instance();
    // The credentials arrive encrypted. The decrypted strings are declared before the Matcher that
    // refers to them and so outlive it.
    const auto userName = cipher.decrypt(textOf(data, "android_user_name"));
    const auto password = cipher.decrypt(textOf(data, "android_user_password"));

    const auto vaults = vaultsFor(vaultUuid);
    Matcher matcher(*userName, *password);
    bool found = false;
    bool userNameFound = false;
    for (const auto& vault : vaults) {
        const AutoFillPkgCacheMgr* cache = vault->packageCache();
        if (!cache)
            continue;
        const int status = matcher.lookUp(*vault, *cache, autofillKey);
        // Only a vault that itself knows the user name counts: an earlier
        // vault's answer is kept rather than overwritten by a later miss.
        userNameFound = userNameFound || status == kUserNameMatch;
        // With statuses 1, 0, 2 from three vaults, both "found" and "username_found" end up true.
        // A single vault answering 2 sets only "found", because the flag above reacts to status 1
        // alone.
        if (status == kFullMatch) {
            found = true;
            break;
        }
    }
    const auto checker = associationChecker();
    // The domain stage is a fallback: a full match in a package cache skips it, while a match of
    // the user name alone does not.
    if (checker && !found) {
        for (const auto& domain : checker->getAppAssociationDomains(packageName, packageKey)) {
            const std::string host = domainOfUrl(domain, true);
            // Each domain is tried in all vaults before the next domain has its turn, so the order
            // of the domains outweighs that of the vaults.
            for (const auto& vault : vaults) {
                const LoginCacheManager* cache = vault->loginCache();
                if (!cache)
                    continue;
                const int status = matcher.lookUp(*vault, *cache, host);
                userNameFound = userNameFound || status == kUserNameMatch;
                if (status == kFullMatch) {
                    found = true;
                    break;
                }
            }
            // The break above leaves only the loop over the vaults; this one ends the loop over
            // the domains.
            if (found)
                break;
        }
    }
    const bool withFavUrl = SecureSettings::instance().favUrlIconsEnabled();
    return {{"found", found},
            {"matched_items", matcher.itemsAsJSON(withFavUrl)},
            {"success", true},
            {"username_found", userNameFound}};
}

nlohmann::json AppLoginMatcher::matchItemPackageShaForItem(const nlohmann::json& data)
{
    auto vault = VaultManager::instance().getVault(textOf(data, "vault_uuid", "primary"));
    // A missing item uuid is refused here, because textOf would quietly turn it into an empty
    // string.
    if (!vault || !vault->isOpen() || !data.contains("uuid"))
        return makeErrorResult("Data needs to contain single vault and single item's uuid", ErrorCode::kFailed);
    const std::string itemUuid = textOf(data, "uuid");
    bool urlFound = false;
    if (const auto checker = associationChecker()) {
        const auto domains = checker->getAppAssociationDomains(textOf(data, "android_package_name"),
                                                               textOf(data, "android_package_key"));
        std::vector<std::string> hosts;
        {
            // The lock covers only the fetching of the item's domains. Sorting and comparing work
            // on the local list and do not hold up the vault.
            auto lock = vault->lock();
            if (ItemManager* items = vault->itemManager())
                hosts = items->getDomainsForUUID(itemUuid);
        }
        // binary_search below needs a sorted range.
        std::sort(hosts.begin(), hosts.end());
        for (const auto& domain : domains)
            if (std::binary_search(hosts.begin(), hosts.end(), domain)) {
                urlFound = true;
                break;
            }
    }
    return {{"success", true}, {"url_found", urlFound}};
}

} // namespace Kelvra
