/*
 * Answers audit questions about the items of one database, such as which have weak, breached,
 * expired or old passwords and which use sites with known breaches or two-factor login. Most
 * methods join shared SQL fragments into a statement, run it through uuidsFor, countFor or
 * readRows and return a list or map. The site questions put the items' URLs to AuditSites. A
 * statement that cannot be prepared or bound is logged and gives an empty, zero, false or -1
 * answer, which looks the same as finding nothing.
 */
#include "audit/SecurityInspector.h"

#include "audit/AuditFacts.h"
#include "audit/AuditSites.h"
#include "audit/AuditSql.h"
#include "audit/AuditUtils.h"
#include "db/ParamList.h"
#include "db/Statement.h"
#include "records/AuditPasswordField.h"
#include "utils/Clock.h"
#include "utils/Log.h"
#include "utils/Utility.h"

#include <algorithm>
#include <limits>

namespace Kelvra {

namespace {

constexpr const char* kTag = "SecurityInspector";
constexpr int64_t kDay = 86400;

using namespace AuditSql;

// Items with at least one field matching `condition`, each once.
std::string itemsWithField(const std::string& condition)
{
    return std::string("SELECT i.uuid FROM item i WHERE ") + kActiveItem +
           " AND EXISTS (SELECT 1 FROM itemfield f WHERE f.item_uuid = i.uuid AND " + condition + ")";
}

void logFailure(const char* tag, const char* message, sqlite3* db, const std::string& sql = std::string())
{
    KLOG(LogDebug, tag) << message << sql << db::errorText(db);
}

// Reads every row; a failed step ends the loop, keeping what was read.
template <typename OnRow>
void readRows(db::Statement& s, OnRow onRow)
{
    while (s.step() == db::Statement::Step::Row)
        onRow(s);
}

// Gives the first column of the first row, and 0 on failure, so a caller such as isItemWeak then
// answers false. bind may be null for a statement without placeholders.
int32_t countFor(sqlite3* database, const std::string& sql, const std::function<bool(db::Statement&)>& bind,
                 const char* failureMessage)
{
    db::Statement s(database, sql);
    if (!s || (bind && !bind(s))) {
        logFailure(kTag, failureMessage, database);
        return 0;
    }
    return s.step() == db::Statement::Step::Row ? s.integer(0) : 0;
}

} // namespace

SecurityInspector::SecurityInspector(sqlite3* database) : SecurityInspector(database, currentTimeSeconds) {}

SecurityInspector::SecurityInspector(sqlite3* database, Clock clock)
    : database_(database), clock_(clock ? std::move(clock) : Clock(currentTimeSeconds))
{
}

SecurityInspector::~SecurityInspector() = default;

int64_t SecurityInspector::now() const { return clock_(); }

int64_t SecurityInspector::startOfDay() const
{
    const int64_t t = now();
    // With the clock at 1000000 the remainder is 49600 and the day starts at 950400. No time zone
    // is applied, so the day changes at midnight of the clock's own time.
    return t - t % kDay;
}

// Takes the first column of each row as the uuid. Repeated rows stay repeated, in the order the
// statement gives.
SecurityInspector::UuidList SecurityInspector::uuidsFor(const std::string& sql, const Binder& bind,
                                                        const char* failureMessage)
{
    UuidList out;
    db::Statement s(database_, sql);
    if (!s || (bind && !bind(s))) {
        logFailure(kTag, failureMessage, database_);
        return out;
    }
    readRows(s, [&out](db::Statement& row) { out.push_back(row.text(0)); });
    return out;
}

// DISTINCT works on the pair of item and strength, so an item with weak fields of two different
// strengths gives two rows, and the one read last stays in the map.
SecurityInspector::StrengthMap SecurityInspector::getWeakItemUUIDs()
{
    StrengthMap out;
    db::Statement s(database_, "SELECT DISTINCT f.item_uuid, f.strength" + std::string(kFieldsOfItems) + kActiveItem +
                                   " AND " + weak());
    if (!s) {
        logFailure(kTag, "Error while preparing query of getting weak passwords.", database_);
        return out;
    }
    readRows(s, [&out](db::Statement& row) { out[row.text(0)] = row.integer(1); });
    return out;
}

// Counts items, not fields: the uuid is looked up in a set, so an item with two weak passwords
// adds 1.
int32_t SecurityInspector::getWeakPasswordCount()
{
    return countFor(database_,
                    std::string("SELECT count(*) FROM item i WHERE ") + kActiveItem +
                        " AND i.uuid IN (SELECT f.item_uuid FROM itemfield f WHERE " + weak() + ")",
                    nullptr, "Error while preparing query of getting weak passwords.");
}

bool SecurityInspector::isItemWeak(const std::string& itemUuid)
{
    return countFor(
               database_,
               "SELECT count(*)" + std::string(kFieldsOfItems) + "f.item_uuid = ? AND " + kActiveItem + " AND " +
                   kPasswordField + " AND f.excluded = 0 AND f.strength IN (0, 1)",
               [&itemUuid](db::Statement& s) { return s.bind(1, itemUuid); },
               "Error while preparing query of getting weak passwords.") != 0;
}

SecurityInspector::UuidList SecurityInspector::getPwnedItemUUIDs()
{
    return uuidsFor(itemsWithField(pwned()), nullptr, "Error while preparing query of getting pwned passwords.");
}

int32_t SecurityInspector::getPwnedPasswordCount()
{
    return countFor(database_,
                    std::string("SELECT count(*) FROM item i WHERE ") + kActiveItem +
                        " AND i.uuid IN (SELECT f.item_uuid FROM itemfield f WHERE " + pwned() + ")",
                    nullptr, "Error while preparing query of getting pwned passwords.");
}

// The strength column also carries the breach mark, -2. A field holds one value, so a breached
// field is not weak for isItemWeak, though another field can still make the same item weak.
bool SecurityInspector::isItemPwned(const std::string& itemUuid)
{
    return countFor(
               database_,
               "SELECT count(*)" + std::string(kFieldsOfItems) + "f.item_uuid = ? AND " + kActiveItem + " AND " +
                   kPasswordField + " AND f.excluded = 0 AND f.strength = -2",
               [&itemUuid](db::Statement& s) { return s.bind(1, itemUuid); },
               "Error while preparing query of isItemPwned.") != 0;
}

SecurityInspector::UuidList SecurityInspector::getExcludedItemUUIDs()
{
    return uuidsFor(itemsWithField(excluded()), nullptr, "");
}

SecurityInspector::UuidList SecurityInspector::getExpiredItemUUIDs()
{
    const int64_t t = now();
    return uuidsFor(
        itemsWithField(expired()), [t](db::Statement& s) { return s.bind(1, t); },
        "Error while preparing query of getting expired passwords.");
}

// The statement reads the card expiry fields of active items as text, and isCreditCardExpired
// picks the expired ones. An item with two expired cards is listed twice.
SecurityInspector::UuidList SecurityInspector::getExpiredCreditCardItemUUIDs()
{
    UuidList out;
    db::Statement s(database_, "SELECT f.item_uuid, f.value" + std::string(kFieldsOfItems) + kActiveItem + " AND " +
                                   cardExpiry() + " ORDER BY f.item_uuid");
    if (!s) {
        logFailure(kTag, "Error in fun getExpiredCreditCardItemUUIDs.", database_);
        return out;
    }
    const int64_t t = now();
    readRows(s, [&out, t](db::Statement& row) {
        if (AuditUtils::isCreditCardExpired(Utility::trim(row.text(1)), t))
            out.push_back(row.text(0));
    });
    return out;
}

SecurityInspector::UuidList SecurityInspector::getExpiredItemAndCardUUIDs()
{
    UuidList uuids = getExpiredItemUUIDs();
    const UuidList cards = getExpiredCreditCardItemUUIDs();
    uuids.insert(uuids.end(), cards.begin(), cards.end());
    // unique drops only neighbouring repeats, so the list is sorted first: b, a joined with a, c
    // becomes a, a, b, c and then a, b, c. The result is thus in uuid order.
    std::sort(uuids.begin(), uuids.end());
    uuids.erase(std::unique(uuids.begin(), uuids.end()), uuids.end());
    return uuids;
}

// The upper bound comes first in the parameters, but the statement takes the lower one as its
// first placeholder; swapping just one of the two orders would turn the range round.
SecurityInspector::UuidList SecurityInspector::getItemUUIDsExpiringBetween(int64_t upper, int64_t lower)
{
    return uuidsFor(
        itemsWithField(audited() + " AND " + kExpiringBetween),
        [upper, lower](db::Statement& s) { return s.bind(1, lower) && s.bind(2, upper); },
        "Error while preparing query of getting expiring before passwords.");
}

// Chooses the time range for a filter. With the clock at 1000000 the day starts at 950400, so
// expire-tomorrow runs from 1000000 to 1123200 and expire-week on from there to 1555200.
AuditBand SecurityInspector::expiringBand(const std::string& filter) const
{
    const int64_t day = startOfDay();
    const int64_t t = now();
    auto band = [](int64_t upper, int64_t lower) { return AuditBand{AuditBand::Kind::Expiring, lower, upper}; };
    if (filter == "expire-tomorrow")
        return band(day + 2 * kDay, t);
    if (filter == "expire-week")
        return band(day + 7 * kDay, day + 2 * kDay);
    // Covers the two bands above together, from now to the start of the seventh day after today.
    if (filter == "expiring-soon")
        return band(day + 7 * kDay, t);
    return band(t, t);
}

SecurityInspector::UuidList SecurityInspector::getExpiringItemUUIDs(const std::string& filter)
{
    const AuditBand band = expiringBand(filter);
    return getItemUUIDsExpiringBetween(band.upper, band.lower);
}

// Whole days from the start of today to the item's nearest expiry, or -1 when there is none, when
// it lies 32767 days or more away, or when the statement fails. 0 means it falls today, even if
// the hour has already passed.
int32_t SecurityInspector::getExpiringRemainingDays(const std::string& itemUuid)
{
    db::Statement s(database_, "SELECT f.expiry, f.value_updated_at FROM itemfield f WHERE f.item_uuid = ? AND " +
                                   std::string(kPasswordField) + " AND f.excluded = 0 AND f.expiry != 0");
    if (!s || !s.bind(1, itemUuid)) {
        logFailure(kTag, "Error while preparing query of getting expiring before passwords.", database_);
        return -1;
    }
    const int64_t day = startOfDay();
    uint64_t nearest = 32767;
    readRows(s, [&nearest, day](db::Statement& row) {
        // expiry is a length of time added to the last change. With the day starting at 950400, a
        // moment of 1200000 is 249600 seconds on, which is 2 whole days.
        const int64_t moment = row.integer64(1) + row.integer64(0);
        // Unsigned on purpose: a moment before today's midnight wraps to a huge count and drops out.
        const uint64_t days = static_cast<uint64_t>(moment - day) / static_cast<uint64_t>(kDay);
        nearest = std::min(nearest, days);
    });
    return nearest < 32767 ? static_cast<int32_t>(nearest) : -1;
}

// Does in one pass over the table what getExpiringRemainingDays does for one item. Items without
// an expiry in reach have no entry, where the single version returns -1.
SecurityInspector::DaysMap SecurityInspector::getExpiringRemainingDaysOfItems()
{
    DaysMap out;
    db::Statement s(database_, "SELECT f.item_uuid, f.expiry, f.value_updated_at FROM itemfield f WHERE " +
                                   std::string(kPasswordField) + " AND f.excluded = 0 AND f.expiry != 0");
    if (!s) {
        logFailure(kTag, "Error while preparing query of getting expiring before passwords.", database_);
        return out;
    }
    const int64_t day = startOfDay();
    std::unordered_map<std::string, uint64_t> nearest;
    readRows(s, [&nearest, day](db::Statement& row) {
        const int64_t moment = row.integer64(2) + row.integer64(1);
        // As in getExpiringRemainingDays: a moment before today's midnight wraps and drops out.
        const uint64_t days = static_cast<uint64_t>(moment - day) / static_cast<uint64_t>(kDay);
        // emplace leaves an existing entry alone and points to it, so a later field can only lower
        // the count.
        auto inserted = nearest.emplace(row.text(0), days);
        if (!inserted.second)
            inserted.first->second = std::min(inserted.first->second, days);
    });
    for (const auto& entry : nearest)
        if (entry.second < 32767)
            out.emplace(entry.first, static_cast<int32_t>(entry.second));
    return out;
}

SecurityInspector::UuidList SecurityInspector::getItemUUIDsChangedBetween(int64_t upper, int64_t lower)
{
    return uuidsFor(
        itemsWithField(audited() + " AND " + kChangedBetween),
        [upper, lower](db::Statement& s) { return s.bind(1, lower) && s.bind(2, upper); },
        "Error while preparing query of getting old passwords.");
}

// The argument now hides the method of that name, so the clock plays no part. With now at
// 1000000000, old-6m-12m runs from 968464000 to 984448000. Six months are 180 days and a year is
// 365, but neighbouring bands share an edge, so no gap opens.
AuditBand SecurityInspector::oldBand(const std::string& filter, int64_t now)
{
    constexpr int64_t threeYears = 1095 * kDay;
    constexpr int64_t oneYear = 365 * kDay;
    constexpr int64_t sixMonths = 180 * kDay;
    constexpr int64_t threeMonths = 90 * kDay;
    // Each band holds the passwords at least as old as its younger edge and younger than
    // its older edge, so a password of any age lands in exactly one band.
    auto band = [](int64_t upper, int64_t lower) { return AuditBand{AuditBand::Kind::Changed, lower, upper}; };
    if (filter == "old-3y")
        return band(now - threeYears, std::numeric_limits<int64_t>::min());
    if (filter == "old-1y-3y")
        return band(now - oneYear, now - threeYears);
    if (filter == "old-6m-12m")
        return band(now - sixMonths, now - oneYear);
    if (filter == "old-3m-6m")
        return band(now - threeMonths, now - sixMonths);
    return band(now, now);
}

SecurityInspector::UuidList SecurityInspector::getOldItemUUIDs(const std::string& filter, int64_t now)
{
    const AuditBand band = oldBand(filter, now);
    return getItemUUIDsChangedBetween(band.upper, band.lower);
}

// Lists the item once for each matching field, so uuids can repeat, and a change to the item
// itself brings in all its fields. The left join keeps fields without an item row; their own
// updated_at then decides, as a comparison with NULL is not true.
SecurityInspector::UuidList SecurityInspector::getNewerPasswordsItemUUIDs(int64_t since)
{
    const std::string sql = "SELECT f.item_uuid FROM itemfield f LEFT JOIN item i ON i.uuid = f.item_uuid "
                            "WHERE f.updated_at > ? OR i.updated_at > ? OR i.meta_updated_at > ?";
    UuidList out;
    db::Statement s(database_, sql);
    if (!s || !s.bind(1, since) || !s.bind(2, since) || !s.bind(3, since)) {
        logFailure(kTag, "Error while preparing query of getNewerPasswordsItemUUIDs.", database_, sql);
        return out;
    }
    readRows(s, [&out](db::Statement& row) { out.push_back(row.text(0)); });
    return out;
}

// Collects the fields that can be compared for repeated passwords but does not compare them
// itself. An empty uuid list means no restriction by item, not an empty answer.
std::vector<AuditPasswordField> SecurityInspector::getDuplicatePasswordFields(const std::string& vaultUuid,
                                                                              const UuidList& itemUuids)
{
    const std::string base = "SELECT f.item_uuid, f.item_field_uid, f.hash, f.initial" + std::string(kFieldsOfItems) +
                             kActiveItem +
                             " AND f.value != '' AND f.hash != '' AND f.initial != '' AND f.deleted = 0 AND "
                             "f.excluded = 0 AND f.type IN ('password', 'ccTxnpassword') AND " +
                             kAuditedUid;
    std::vector<AuditPasswordField> out;
    // Numbers the placeholders from 1 for the uuids alone, so base must not hold one of its own.
    // Rows are added to out, and a failed chunk keeps what earlier ones added.
    auto run = [&](const std::string& sql, UuidList::const_iterator first, UuidList::const_iterator last) {
        db::Statement s(database_, sql);
        int index = 1;
        bool bound = static_cast<bool>(s);
        for (auto it = first; bound && it != last; ++it)
            bound = s.bind(index++, *it);
        if (!bound) {
            logFailure(kTag, "Error while preparing query of getting duplicate passwords.", database_, sql);
            return false;
        }
        readRows(s, [&](db::Statement& row) {
            out.push_back({vaultUuid, row.text(0), row.integer(1), row.text(2), row.text(3)});
        });
        return true;
    };
    if (itemUuids.empty()) {
        run(base, itemUuids.end(), itemUuids.end());
        return out;
    }
    // SQLite limits the bound parameters of a statement, so a long list is split over several.
    db::forEachChunk(itemUuids, db::kMaxBoundParameters, [&](auto first, auto last) {
        const size_t n = static_cast<size_t>(last - first);
        return run(base + " AND f.item_uuid IN (" + db::placeholders(n) + ")", first, last);
    });
    return out;
}

// Lower-casing before the insert makes URLs that differ only in case one entry. Items without an
// audited URL have no entry.
SecurityInspector::TextSetMap SecurityInspector::getURLListForAudit()
{
    TextSetMap out;
    db::Statement s(database_,
                    "SELECT f.item_uuid, f.value" + std::string(kFieldsOfItems) + kActiveItem + " AND " + kAuditedUrl);
    if (!s) {
        logFailure("Kelvra::SecurityInspector::getURLListForAudit", "", database_);
        return out;
    }
    readRows(s, [&out](db::Statement& row) { out[row.text(0)].insert(Utility::lowerAscii(row.text(1))); });
    return out;
}

SecurityInspector::TextSetMap SecurityInspector::getBreachedItemsAndDomains()
{
    // The sites are asked first, so the facts are not fetched when there are no breaches to match.
    // Without facts the answer is empty.
    AuditSites sites(true, false);
    if (!sites.hasBreaches())
        return {};
    const AuditFacts* facts = auditFacts();
    return facts ? matchBreaches(sites, *facts) : TextSetMap();
}

// Walks the fields in runs, one for each item. The first pass over a run finds its end and the
// oldest change of a dated password; the second puts the item's URLs to breachedSite with that
// time. Passwords changed at 500 and 300 give 300.
SecurityInspector::TextSetMap SecurityInspector::matchBreaches(AuditSites& sites, const AuditFacts& facts)
{
    TextSetMap out;
    const AuditFacts::OpenUrls open = facts.openUrls();
    const std::vector<AuditFacts::Field>& fields = facts.fields();
    size_t end = 0;
    // The inner loop accepts at least the field at begin, so end moves on each time and the walk
    // finishes.
    for (size_t begin = 0; begin < fields.size(); begin = end) {
        // The fields of one item come together.
        const uint32_t item = fields[begin].item;
        bool dated = false;
        int64_t oldest = std::numeric_limits<int64_t>::max();
        for (end = begin; end < fields.size() && fields[end].item == item; ++end) {
            if (fields[end].datedPassword()) {
                dated = true;
                oldest = std::min(oldest, fields[end].changed);
            }
        }
        // No dated password, or one changed at time 0, dates nothing.
        if (!dated || oldest == 0)
            continue;
        std::unordered_set<std::string> domains;
        for (size_t i = begin; i < end; ++i) {
            if (!facts.hasUrl(fields[i]))
                continue;
            if (auto site = sites.breachedSite(std::string(open.at(fields[i].extra)), oldest))
                domains.insert(std::move(*site));
        }
        if (!domains.empty())
            out.emplace(std::string(facts.uuid(item)), std::move(domains));
    }
    return out;
}

// One URL on a site with two-factor login is enough to bring in the item, and the map then holds
// all of its URLs in lower case, not just the matching one or a bare domain.
SecurityInspector::TextSetMap SecurityInspector::getTwoFAItemsAndDomains()
{
    TextSetMap out;
    AuditSites sites(false, true);
    if (!sites.hasTwoFA())
        return out;
    TextSetMap urls = getURLListForAudit();
    for (auto& [item, itemUrls] : urls) {
        const bool onSite = std::any_of(itemUrls.begin(), itemUrls.end(),
                                        [&sites](const std::string& url) { return sites.offersTwoFA(url); });
        if (onSite)
            out.emplace(item, std::move(itemUrls));
    }
    return out;
}

// Starts from the items without a field matching kSecondFactor and keeps those that
// getTwoFAItemsAndDomains also lists. The first query does not look at the item's state; the
// second step does, through getURLListForAudit.
SecurityInspector::UuidList SecurityInspector::getTwoFASupportedItemUUIDS()
{
    const UuidList candidates = [this] {
        UuidList list;
        // In SQL, NOT IN is not true for any row once the inner list holds a NULL, so the
        // candidates rely on item_uuid being set.
        db::Statement s(database_, "SELECT DISTINCT item_uuid FROM itemfield WHERE item_uuid NOT IN ("
                                   "SELECT f.item_uuid FROM itemfield f WHERE " +
                                       std::string(kSecondFactor) + ")");
        if (!s) {
            logFailure("Kelvra::SecurityInspector::getTwoFASupportedItemUUIDS", "", database_);
            return list;
        }
        readRows(s, [&list](db::Statement& row) { list.push_back(row.text(0)); });
        return list;
    }();
    if (candidates.empty())
        return {};
    const TextSetMap onSites = getTwoFAItemsAndDomains();
    UuidList out;
    for (const std::string& uuid : candidates) {
        if (onSites.count(uuid))
            out.push_back(uuid);
    }
    return out;
}

} // namespace Kelvra
