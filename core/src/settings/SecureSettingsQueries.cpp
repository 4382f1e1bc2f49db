// Groups of the identical-password index.
#include "settings/SecureSettings.h"

#include "db/Statement.h"
#include "utils/Log.h"

#include <set>

namespace Kelvra {

namespace {

constexpr const char* kTag = "SecureSettings";

// The rows of the identical-password index whose hash occurs more than once
// (within ?1, or "all": anywhere).
std::string reusedRows(bool all)
{
    // The per-vault text names ?1 twice, so a single bind fills both places; the "all" text has no
    // parameter and callers must skip the bind. A hash found once in vault A and once in vault B
    // is selected by "all" but by neither vault alone. Rows with a NULL hash are not selected,
    // since NULL is not a match for "in".
    return all ? "select vault_uuid,item_uuid,initial from identical_passwords where hash in (select hash from "
                 "identical_passwords group by hash having count(*)>1)"
               : "select vault_uuid,item_uuid,initial from identical_passwords where vault_uuid=?1 and hash in "
                 "(select hash from identical_passwords where vault_uuid=?1 group by hash having count(*)>1)";
}

} // namespace

// The callback runs for each row while mutex_ is held; the mutex is recursive, so it may call back
// into this object on the same thread. Failures are only logged with the caller's text, and the
// caller then simply sees no rows.
void SecureSettings::forEachIdenticalRow(
    const std::string& vaultUuid, const char* failure,
    const std::function<void(const std::string&, const std::string&, const std::string&)>& row)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return;
    // The text "all" is a reserved value that lifts the vault filter.
    const bool all = vaultUuid == "all";
    db::Statement s(db(), reusedRows(all));
    if (!s || (!all && !s.bind(1, vaultUuid))) {
        KLOG(LogDebug, kTag) << failure << db::errorText(db());
        return;
    }
    while (s.step() == db::Statement::Step::Row)
        row(s.text(0), s.text(1), s.text(2));
}

// Lists item uuids in the order the rows arrive, without their vaults. Rows with an empty initial
// form a group of their own.
void SecureSettings::get_identical_passwords_for_vault(std::map<std::string, std::vector<std::string>>& groups,
                                                       const std::string& vaultUuid)
{
    groups.clear();
    std::map<std::string, std::set<std::pair<std::string, std::string>>> seen;
    forEachIdenticalRow(vaultUuid, "Error fetching identical passwords in get_identical_passwords_for_vault().",
                        [&](const std::string& vault, const std::string& item, const std::string& initial) {
                            // The check is on the (vault, item) pair: the same item uuid in two
                            // vaults is listed twice, but a repeated row of one vault only once.
                            if (seen[initial].insert({vault, item}).second)
                                groups[initial].push_back(item);
                        });
    // Rows sharing a hash can differ in initial: with initials A, A and B, group A stays with two
    // items and B, left with one, is dropped.
    for (auto it = groups.begin(); it != groups.end();)
        it = it->second.size() < 2 ? groups.erase(it) : std::next(it);
}

// Counts in SQL what get_identical_passwords_for_vault would list, so a change to the grouping
// there must be made here too. Groups of 3, 1 and 2 entries give 3 + 2 = 5. The sum over no groups
// is NULL, which coalesce turns into 0.
int32_t SecureSettings::countIdenticalPasswordEntries(const std::string& vaultUuid)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return 0;
    const bool all = vaultUuid == "all";
    // As get_identical_passwords_for_vault groups them: distinct (vault, item)
    // per initial, a NULL read as empty text, groups of one left out.
    const std::string sql = "select coalesce(sum(n),0) from (select count(*) as n from (select distinct "
                            "ifnull(vault_uuid,''),ifnull(item_uuid,''),ifnull(initial,'') as i from (" +
                            reusedRows(all) + ")) group by i having count(*)>1)";
    db::Statement s(db(), sql);
    if (!s || (!all && !s.bind(1, vaultUuid))) {
        KLOG(LogDebug, kTag) << "Error counting identical passwords. " << db::errorText(db());
        return 0;
    }
    return s.step() == db::Statement::Step::Row ? s.integer(0) : 0;
}

} // namespace Kelvra
