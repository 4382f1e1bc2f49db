// Groups of the identical-password index and its refresh from a vault.
#include "records/SecureSettings.h"

#include "audit/SecurityInspector.h"
#include "db/Statement.h"
#include "utils/Log.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <set>

namespace Kelvra {

namespace {

constexpr const char* kTag = "SecureSettings";
// Key prefix of a vault's last update time; the vault's uuid is appended to it.
constexpr const char* kLastUpdate = "LASTUPDATE:";

} // namespace

// Calls row with the vault, item and initial of index rows whose hash occurs more than once. For
// "all" the hashes are counted across vaults; for a vault uuid both the counting and the rows stay
// inside that vault, so a password shared by one item here and one in another vault is found by
// "all" alone. The callback runs while the mutex is held.
void SecureSettings::forEachIdenticalRow(
    const std::string& vaultUuid, const char* failure,
    const std::function<void(const std::string&, const std::string&, const std::string&)>& row)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return;
    const bool all = vaultUuid == "all";
    const std::string sql =
        all ? "select vault_uuid,item_uuid,initial from identical_passwords where hash in (select hash from "
              "identical_passwords group by hash having count(*)>1)"
            : "select vault_uuid,item_uuid,initial from identical_passwords where vault_uuid=?1 and hash in (select "
              "hash from identical_passwords where vault_uuid=?1 group by hash having count(*)>1)";
    db::Statement s(db(), sql);
    // The text for a single vault names ?1 twice, and one bind fills both places. The text for
    // "all" has no parameter, so binding is skipped.
    if (!s || (!all && !s.bind(1, vaultUuid))) {
        KLOG(LogDebug, kTag) << failure << db::errorText(db());
        return;
    }
    while (s.step() == db::Statement::Step::Row)
        row(s.text(0), s.text(1), s.text(2));
}

void SecureSettings::get_identical_passwords_for_vault(std::map<std::string, std::vector<std::string>>& groups,
                                                       const std::string& vaultUuid)
{
    groups.clear();
    std::map<std::string, std::set<std::pair<std::string, std::string>>> seen;
    forEachIdenticalRow(vaultUuid, "Error fetching identical passwords in get_identical_passwords_for_vault().",
                        [&](const std::string& vault, const std::string& item, const std::string& initial) {
                            // An item yields one row per matching field; the set lets it into its
                            // group once.
                            if (seen[initial].insert({vault, item}).second)
                                groups[initial].push_back(item);
                        });
    // Repeated fields of one item can leave a group of one. If item A uses the same password in
    // two fields and no other item has it, two rows arrive, one is kept, and the group is dropped
    // here.
    for (auto it = groups.begin(); it != groups.end();)
        it = it->second.size() < 2 ? groups.erase(it) : std::next(it);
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
        // Filling replaces rows it writes again but leaves others, so the vault's old rows have to
        // go first.
        remove_from_identical(uuid);
    } else {
        const auto newer = inspector->getNewerPasswordsItemUUIDs(int64ForKey(kLastUpdate + uuid, 0, uuid));
        const std::set<std::string> unique(newer.begin(), newer.end());
        changed.assign(unique.begin(), unique.end());
        // An empty list is what a full refresh passes on below, so an incremental run with nothing
        // newer has to stop here.
        if (changed.empty())
            return true;
        remove_from_identical(uuid, changed);
    }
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
