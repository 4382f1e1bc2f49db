/*
 * Writes and clears the identical-password index, whose rows tie a password hash to a vault, item
 * and field. Work on a list runs in one transaction, while clearing a whole vault is a single
 * statement. After the rows have been changed, each method stamps the vaults it touched with the
 * current time through the preferences. The stamps follow the commit, so a failed change leaves
 * the earlier times in place.
 */
#include "settings/SecureSettings.h"

#include "db/ParamList.h"
#include "db/RowReplace.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "utils/Clock.h"
#include "utils/Log.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace Kelvra {

namespace {

// The vault uuid is appended and the row is also filed under that vault: vault V1 has key
// "LASTUPDATE:V1" in vault V1.
constexpr const char* kLastUpdate = "LASTUPDATE:";

// Keeps the order of first appearance: entries from vaults A, B, A give A, B, so each vault is
// stamped once.
std::vector<std::string> distinctVaults(const std::vector<AuditPasswordField>& entries)
{
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (const auto& e : entries)
        if (seen.insert(e.vaultUuid).second)
            out.push_back(e.vaultUuid);
    return out;
}

} // namespace

// The caller must hold mutex_. The time is stored as decimal text in seconds, one value for all
// the vaults; a failed stamp is not reported, so the callers' true speaks for the index rows.
void SecureSettings::stampVaultsLocked(const std::vector<std::string>& vaultUuids)
{
    const std::string now = std::to_string(currentTimeSeconds());
    for (const auto& vault : vaultUuids)
        setStringForKeyLocked(kLastUpdate + vault, now.data(), now.size(), vault);
}

bool SecureSettings::identical_fill_passwords(const std::vector<AuditPasswordField>& entries)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return false;
    if (entries.empty())
        return true;
    db::Transaction tx(db());
    if (!tx.active())
        return false;
    // In key order the unique index is written page after page instead of at random.
    std::vector<const AuditPasswordField*> ordered;
    ordered.reserve(entries.size());
    for (const auto& e : entries)
        ordered.push_back(&e);
    // Sorts pointers, so the entries and their hashes are not copied. Within one vault, (b,2),
    // (a,9), (a,3) become (a,3), (a,9), (b,2). The sort is not stable: of two entries with the
    // same key, which one is written last is not fixed.
    std::sort(ordered.begin(), ordered.end(), [](const AuditPasswordField* a, const AuditPasswordField* b) {
        return std::tie(a->vaultUuid, a->itemUuid, a->fieldUid) < std::tie(b->vaultUuid, b->itemUuid, b->fieldUid);
    });
    for (const AuditPasswordField* entry : ordered) {
        const AuditPasswordField& e = *entry;
        // The three columns marked true are those of the table's unique constraint and identify
        // the row to replace; hash and initial are its new content.
        const bool written = db::replaceRow(db(), "identical_passwords",
                                            {{"vault_uuid", e.vaultUuid, true},
                                             {"item_uuid", e.itemUuid, true},
                                             {"item_field_uid", int64_t(e.fieldUid), true},
                                             {"hash", e.hash},
                                             {"initial", e.initial}});
        if (!written) {
            KLOG(LogDebug, "Kelvra::SecureSettings::identical_fill_passwords")
                << "Error executing query: " << db::errorText(db());
            // Leaving without a commit also drops the rows already written in this call.
            return false;
        }
    }
    if (!tx.commit())
        return false;
    stampVaultsLocked(distinctVaults(entries));
    return true;
}

bool SecureSettings::remove_from_identical(const std::string& vaultUuid)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return false;
    db::Statement s(db(), "delete from identical_passwords where vault_uuid=?");
    if (!s || !s.bind(1, vaultUuid) || !s.run()) {
        KLOG(LogDebug, "Kelvra::SecureSettings::remove_from_identical")
            << "Error removing data from identical passwords table." << db::errorText(db());
        return false;
    }
    // Reached even when the vault had no rows, because a delete that matches nothing still
    // succeeds.
    stampVaultsLocked({vaultUuid});
    return true;
}

bool SecureSettings::remove_from_identical(const std::string& vaultUuid, const std::vector<std::string>& itemUuids)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An empty item list gives false here, whereas the overload taking entries answers true.
    if (!open_ || vaultUuid.empty() || itemUuids.empty())
        return false;
    db::Transaction tx(db());
    // One parameter is kept for the vault uuid, which leaves 998 items per statement: 2000 items
    // are deleted in chunks of 998, 998 and 4. An inactive transaction skips the deletes
    // altogether.
    const bool ok = tx.active() && db::forEachChunk(itemUuids, db::kMaxBoundParameters - 1, [&](auto first, auto last) {
                        db::Statement s(db(), "delete from identical_passwords where vault_uuid=? and item_uuid in (" +
                                                  db::placeholders(static_cast<size_t>(last - first)) + ")");
                        return s.bind(1, vaultUuid) && db::bindTexts(s, 2, first, last) && s.run();
                    });
    if (!ok || !tx.commit()) {
        KLOG(LogDebug, "Kelvra::SecureSettings::remove_from_identical")
            << "Error removing data from identical passwords table." << db::errorText(db());
        return false;
    }
    stampVaultsLocked({vaultUuid});
    return true;
}

bool SecureSettings::remove_from_identical(const std::vector<AuditPasswordField>& entries)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return false;
    if (entries.empty())
        return true;
    db::Transaction tx(db());
    db::Statement s(db(), "delete from identical_passwords where vault_uuid=? and item_uuid=? and item_field_uid=?");
    if (!tx.active() || !s)
        return false;
    // A failed entry is logged and passed over; the other deletes go on and are committed, so true
    // does not promise that each row is gone.
    for (const auto& e : entries) {
        if (!s.bind(1, e.vaultUuid) || !s.bind(2, e.itemUuid) || !s.bind(3, e.fieldUid) || !s.run()) {
            KLOG(LogDebug, "Kelvra::SecureSettings::remove_from_identical")
                << "Error removing data from identical passwords table." << db::errorText(db());
        }
        // Runs after a failure too, so that the next entry can be bound.
        s.reset();
    }
    if (!tx.commit()) {
        KLOG(LogDebug, "Kelvra::SecureSettings::remove_from_identical")
            << "Error removing data from identical passwords table." << tx.error();
        return false;
    }
    stampVaultsLocked(distinctVaults(entries));
    return true;
}

} // namespace Kelvra
