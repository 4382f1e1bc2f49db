#pragma once

#include "audit/AuditBand.h"
#include "db/ChangeStamp.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct sqlite3;

namespace Kelvra {

class AuditFacts;
class AuditSites;
class AuditTally;
struct AuditPasswordField;
namespace db {
class Statement;
}

// The security audit's questions about one open vault, answered on demand with
// SQL over its item and itemfield tables and, for breaches and two-factor sites,
// the audit reference store. Keeps nothing between calls but what the tally
// reads of the fields, until the database changes (its callers hold the
// vault's lock); takes no lock, the vault's connection orders concurrent
// statements. Nothing here throws.
class SecurityInspector {
public:
    using UuidList = std::vector<std::string>;
    using TextSetMap = std::unordered_map<std::string, std::unordered_set<std::string>>;
    using StrengthMap = std::unordered_map<std::string, int32_t>;
    using DaysMap = std::unordered_map<std::string, int32_t>;
    // Seconds since 1970; the system clock unless a test hands in its own.
    using Clock = std::function<int64_t()>;

    explicit SecurityInspector(sqlite3* database);
    SecurityInspector(sqlite3* database, Clock clock);
    ~SecurityInspector();

    StrengthMap getWeakItemUUIDs();
    int32_t getWeakPasswordCount();
    bool isItemWeak(const std::string& itemUuid);
    UuidList getPwnedItemUUIDs();
    int32_t getPwnedPasswordCount();
    bool isItemPwned(const std::string& itemUuid);
    UuidList getExcludedItemUUIDs();

    UuidList getExpiredItemUUIDs();
    UuidList getExpiredCreditCardItemUUIDs();
    // Items with an expired password or card, sorted, each once.
    UuidList getExpiredItemAndCardUUIDs();
    // "expire-tomorrow", "expire-week" or "expiring-soon"; any other text selects
    // only passwords that expire in the current second.
    UuidList getExpiringItemUUIDs(const std::string& filter);
    AuditBand expiringBand(const std::string& filter) const;
    UuidList getItemUUIDsExpiringBetween(int64_t upper, int64_t lower);
    // Whole days until the item's nearest expiry (0 today), or -1.
    int32_t getExpiringRemainingDays(const std::string& itemUuid);
    // The same for every item with an expiring password, in one query; items without one are absent.
    DaysMap getExpiringRemainingDaysOfItems();

    // "old-3y", "old-1y-3y", "old-6m-12m" or "old-3m-6m"; any other text selects nothing.
    UuidList getOldItemUUIDs(const std::string& filter, int64_t now);
    static AuditBand oldBand(const std::string& filter, int64_t now);
    // Items with an audited password last changed after `lower` and at or before `upper`.
    UuidList getItemUUIDsChangedBetween(int64_t upper, int64_t lower);
    // One entry per field row changed after `since` (its own or its item's change time).
    UuidList getNewerPasswordsItemUUIDs(int64_t since);

    // Fields for the identical-password index; all items when the list is empty.
    std::vector<AuditPasswordField> getDuplicatePasswordFields(const std::string& vaultUuid, const UuidList& itemUuids);

    TextSetMap getURLListForAudit();
    // From what the tally reads of the fields, so that the tally after it reads
    // nothing again.
    TextSetMap getBreachedItemsAndDomains();
    // The items whose oldest dated password is older than a breach of one of
    // their sites, with those sites. Reads no database: callers may run it
    // without the vault's lock.
    static TextSetMap matchBreaches(AuditSites& sites, const AuditFacts& facts);
    TextSetMap getTwoFAItemsAndDomains();
    UuidList getTwoFASupportedItemUUIDS();

    // Every group of AuditTally and the given bands (at most AuditTally::kMaxBands)
    // in one pass over the active items' fields, instead of one query per group;
    // the fields are read from the database again only after it has changed.
    AuditTally tally(const std::vector<AuditBand>& bands);
    // The weak items with their scores, the items expiring in a band (both in
    // uuid order) and the remaining days of the active items, as
    // getWeakItemUUIDs, getExpiringItemUUIDs and getExpiringRemainingDaysOfItems
    // give them, from what the tally reads of the fields: a list after the
    // counts reads no field again, and no list reads every field page of a
    // vault larger than the page cache. The queries answer when the fields
    // cannot be read.
    using ItemScores = std::vector<std::pair<std::string, int32_t>>;
    ItemScores weakItemsOfTally();
    UuidList expiringItemsOfTally(const std::string& filter);
    DaysMap expiringRemainingDaysOfTally();
    // What the tally reads of the fields, null when they cannot be read. Never
    // changed, only replaced once the database changed: a holder may read it
    // without the vault's lock.
    std::shared_ptr<const AuditFacts> sharedAuditFacts();
    // Lets go of what the tally keeps (the vault locks).
    void dropTallyFacts();

private:
    int64_t now() const;
    int64_t startOfDay() const;
    using Binder = std::function<bool(db::Statement&)>;
    UuidList uuidsFor(const std::string& sql, const Binder& bind, const char* failureMessage);

    const AuditFacts* auditFacts();

    sqlite3* database_;
    Clock clock_;
    std::shared_ptr<const AuditFacts> facts_;
    db::ChangeStamp factsStamp_;
};

} // namespace Kelvra
