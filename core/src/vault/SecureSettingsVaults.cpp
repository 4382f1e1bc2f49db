// The members of the secure settings that read the open vaults: the identical-password
// index is filled from each vault's security inspector.
#include "settings/SecureSettings.h"

#include "audit/SecurityInspector.h"
#include "db/ParamList.h"
#include "db/Statement.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <set>

namespace Kelvra {

namespace {

constexpr const char* kTag = "SecureSettings";
// Followed by a vault's uuid, this is the key under which that vault's last update time is looked
// up.
constexpr const char* kLastUpdate = "LASTUPDATE:";
constexpr const char* kVersionKey = "identical_version_info_key";
// A stored version other than this one makes rebuildIdenticalPasswords build the index anew.
constexpr int32_t kCurrentVersion = 4;

} // namespace

// Collects the hashes of the item's passwords from one vault, or from every open vault for "all",
// then counts the distinct items that the index lists under those hashes. An item without hashes
// is not identical to anything.
bool SecureSettings::isItemIdentical(const std::string& vaultUuid, const std::string& itemUuid)
{
    if (!isOpen())
        return false;
    const bool all = vaultUuid == "all";
    std::vector<VaultManager::VaultPtr> vaults;
    if (all) {
        for (const auto& vault : VaultManager::instance().getOpenVaults())
            if (vault && vault->isOpen())
                vaults.push_back(vault);
    } else {
        auto vault = VaultManager::instance().getVault(vaultUuid);
        if (!vault || !vault->isOpen())
            return false;
        vaults.push_back(vault);
    }
    std::set<std::string> hashes;
    // One vault's lock at a time, never with the settings' lock held.
    for (const auto& vault : vaults) {
        auto guard = vault->lock();
        if (ItemManager* items = vault->itemManager())
            for (const auto& hash : items->getAllPWHashforItem(itemUuid))
                hashes.insert(hash);
    }
    if (hashes.empty())
        return false;
    const std::vector<std::string> list(hashes.begin(), hashes.end());
    std::set<std::string> items;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The vaults were read without mutex_, so the settings may have been closed since the first
    // test.
    if (!open_)
        return false;
    // Chunks of the hash list: distinct items are gathered across them.
    const size_t chunk = db::kMaxBoundParameters - (all ? 0 : 1);
    // For a single vault the uuid takes parameter 1 and the hashes start at 2, which is why such a
    // chunk is one hash smaller: three hashes then use four parameters.
    const bool ok = db::forEachChunk(list, chunk, [&](auto first, auto last) {
        db::Statement s(db(), std::string("select distinct item_uuid from identical_passwords where ") +
                                  (all ? "" : "vault_uuid=? and ") + "hash in (" +
                                  db::placeholders(static_cast<size_t>(last - first)) + ")");
        if (!s || (!all && !s.bind(1, vaultUuid)) || !db::bindTexts(s, all ? 1 : 2, first, last))
            return false;
        while (s.step() == db::Statement::Step::Row)
            items.insert(s.text(0));
        return true;
    });
    if (!ok) {
        KLOG(LogDebug, kTag) << "Error while preparing query of isItemIdentical." << db::errorText(db());
        return false;
    }
    // The item asked about is normally in the index itself and counts as one, so a match with
    // another item shows only from two on.
    return items.size() > 1;
}

bool SecureSettings::rebuildIdenticalPasswords(const std::vector<std::string>& vaultUuids)
{
    // An index already at the current version is left alone.
    if (intForKey(kVersionKey, 0, kPrimary) == kCurrentVersion)
        return true;
    bool ok = clear_identical();
    for (const auto& uuid : vaultUuids) {
        if (!ok)
            break;
        auto vault = VaultManager::instance().getVault(uuid);
        ok = vault && refreshIdenticalPasswords(*vault, true);
    }
    if (!ok)
        return false;
    // The version is stored only after every vault was refreshed, so a failure part way makes the
    // next call start again from an empty index.
    return setIntForKey(kVersionKey, kCurrentVersion, kPrimary);
}

bool SecureSettings::refreshIdenticalPasswords(Vault& vault, bool full)
{
    // The vault's lock first; the settings' own lock only inside each call below.
    auto guard = vault.lock();
    SecurityInspector* inspector = vault.securityInspector();
    if (!inspector || !isOpen())
        return false;
    const std::string uuid = vault.getUUID();
    std::vector<std::string> changed;
    if (full) {
        // A full refresh drops all of the vault's entries and leaves changed empty.
        remove_from_identical(uuid);
    } else {
        // With no stored time the default 0 is used. The set then removes uuids that are reported
        // more than once.
        const auto newer = inspector->getNewerPasswordsItemUUIDs(int64ForKey(kLastUpdate + uuid, 0, uuid));
        const std::set<std::string> unique(newer.begin(), newer.end());
        changed.assign(unique.begin(), unique.end());
        if (changed.empty())
            return true;
        remove_from_identical(uuid, changed);
    }
    // An empty list gets here only on a full refresh, because a partial one with nothing changed
    // has already returned.
    return identical_fill_passwords(inspector->getDuplicatePasswordFields(uuid, changed));
}

bool SecureSettings::refreshIdenticalPasswordsOfVault(const std::string& vaultUuid, bool full)
{
    auto vault = VaultManager::instance().getVault(vaultUuid);
    if (!vault || !vault->isOpen())
        return false;
    return refreshIdenticalPasswords(*vault, full);
}

} // namespace Kelvra
