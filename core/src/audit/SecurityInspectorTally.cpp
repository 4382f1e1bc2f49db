// The audit groups of a vault in one pass over its active items' fields.
#include "audit/AuditSites.h"
#include "audit/AuditSql.h"
#include "audit/AuditTally.h"
#include "audit/AuditUtils.h"
#include "audit/SecurityInspector.h"
#include "db/Statement.h"
#include "utils/Log.h"
#include "utils/Utility.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace Kelvra {

namespace {

// The pass reads each field's plain columns once and decides every group's
// condition here; SQL would load the value again for each condition that
// names it. Each test below is the SQL condition of AuditSql under SQL's NULL
// rules: a comparison with NULL is never true.
enum Column {
    ItemUuid,
    IsPasswordType, // f.type LIKE '%password'
    HasValue,       // f.value != '', for the types whose tests name it
    Type,
    Deleted,
    Excluded,
    Strength,
    FieldUid,
    Expiry,
    ValueUpdatedAt,
    ExpiresAt,      // f.value_updated_at + f.expiry
    SiteOrCardText, // the value of url and card expiry fields only
};

// Only fields of the types that some group looks at, and their values only
// where a group tests them: loading a value costs more than the rest of the
// row. NULL becomes a value that no test of its column accepts (-1 is no
// deleted, excluded or strength value tested, 4500 lies among the unaudited
// uids, an expiry of 0 is none). The rows of one item come together.
constexpr const char* kTypesLookedAt = "(f.type LIKE '%password' OR f.type IN ('totp', '.twoFA', 'url', 'ccExpiry'))";
const std::string kSql = std::string("SELECT f.item_uuid, f.type LIKE '%password', "
                                     "CASE WHEN f.type LIKE '%password' OR f.type IN ('totp', 'url') "
                                     "THEN f.value != '' END, f.type, "
                                     "ifnull(f.deleted, -1), ifnull(f.excluded, -1), ifnull(f.strength, -1), "
                                     "ifnull(f.item_field_uid, 4500), ifnull(f.expiry, 0), f.value_updated_at, "
                                     "f.value_updated_at + f.expiry, "
                                     "CASE WHEN f.type IN ('url', 'ccExpiry') THEN f.value END") +
                         AuditSql::kFieldsOfItems + AuditSql::kActiveItem + " AND " + kTypesLookedAt +
                         " ORDER BY f.item_uuid";

// One field row, read once.
class FieldRow {
public:
    explicit FieldRow(const db::Statement& s)
        : type(s.text(Type)), passwordType(s.integer(IsPasswordType) != 0), hasValue(s.integer(HasValue) != 0),
          deleted(s.integer64(Deleted)), excluded(s.integer64(Excluded)), strength(s.integer64(Strength)),
          uid(s.integer64(FieldUid)), expiry(s.integer64(Expiry)), changedKnown(!s.isNull(ValueUpdatedAt)),
          changed(s.integer64(ValueUpdatedAt)), expiresKnown(!s.isNull(ExpiresAt)), expiresAt(s.integer64(ExpiresAt))
    {
    }

    bool passwordField() const { return passwordType && hasValue && deleted == 0; }
    bool auditedUid() const { return uid < 4001 || uid > 4998; }
    bool audited() const { return passwordField() && excluded == 0 && auditedUid(); }
    bool weak() const { return audited() && (strength == 0 || strength == 1); }
    bool pwned() const { return audited() && strength == -2; }
    bool isExcluded() const { return passwordField() && excluded == 1 && auditedUid(); }
    bool expired(int64_t now) const
    {
        return passwordField() && excluded == 0 && expiry > 0 && expiresKnown && expiresAt <= now;
    }
    bool card() const { return type == "ccExpiry" && auditedUid(); }
    bool totp() const { return deleted == 0 && type == "totp" && hasValue; }
    bool secondFactor() const { return (type == ".twoFA" && deleted == 0) || (type == "totp" && hasValue); }
    bool auditedUrl() const { return deleted == 0 && type == "url" && hasValue; }
    bool datedPassword() const { return deleted == 0 && type == "password" && hasValue && changedKnown; }
    bool inBand(const AuditBand& band) const
    {
        if (band.kind == AuditBand::Kind::Changed)
            return changedKnown && changed > band.lower && changed <= band.upper;
        return expiry != 0 && expiresKnown && expiresAt >= band.lower && expiresAt <= band.upper;
    }

    const std::string type;
    const bool passwordType;
    const bool hasValue;
    const int64_t deleted;
    const int64_t excluded;
    const int64_t strength;
    const int64_t uid;
    const int64_t expiry;
    const bool changedKnown;
    const int64_t changed;
    const bool expiresKnown;
    const int64_t expiresAt;
};

// One item's groups, gathered over its fields.
struct ItemTally {
    std::string uuid;
    uint64_t bits = 0;
    std::vector<std::string> urls;
    int64_t oldestChange = std::numeric_limits<int64_t>::max();
    bool datedPassword = false;
    bool secondFactor = false;

    void add(const FieldRow& field, const db::Statement& s, int64_t now, const std::vector<AuditBand>& bands)
    {
        const std::pair<bool, AuditTally::Group> groups[] = {{field.weak(), AuditTally::Weak},
                                                             {field.pwned(), AuditTally::Pwned},
                                                             {field.isExcluded(), AuditTally::Excluded},
                                                             {field.expired(now), AuditTally::Expired},
                                                             {field.totp(), AuditTally::Totp}};
        for (const auto& [member, group] : groups)
            bits |= member ? AuditTally::bit(group) : 0;
        if (field.card() && AuditUtils::isCreditCardExpired(Utility::trim(s.text(SiteOrCardText)), now))
            bits |= AuditTally::bit(AuditTally::Expired);
        if (field.audited())
            for (size_t i = 0; i < bands.size(); ++i)
                bits |= field.inBand(bands[i]) ? AuditTally::bandBit(i) : 0;
        secondFactor = secondFactor || field.secondFactor();
        if (field.auditedUrl())
            urls.push_back(Utility::lowerAscii(s.text(SiteOrCardText)));
        if (field.datedPassword()) {
            datedPassword = true;
            oldestChange = std::min(oldestChange, field.changed);
        }
    }

    // The site groups, then the whole item into the tally.
    void finish(AuditTally& tally, AuditSites& reference)
    {
        auto any = [this](auto&& test) { return std::any_of(urls.begin(), urls.end(), test); };
        if (reference.hasTwoFA() && !secondFactor &&
            any([&reference](const std::string& url) { return reference.offersTwoFA(url); }))
            bits |= AuditTally::bit(AuditTally::TwoFA);
        // No dated password, or one changed at time 0, dates nothing.
        const int64_t oldest = datedPassword ? oldestChange : 0;
        if (reference.hasBreaches() && oldest != 0 && any([&reference, oldest](const std::string& url) {
                return reference.breachedSite(url, oldest).has_value();
            }))
            bits |= AuditTally::bit(AuditTally::Breached);
        tally.add(uuid, bits);
    }
};

} // namespace

AuditTally SecurityInspector::tally(const std::vector<AuditBand>& wanted)
{
    AuditTally tally;
    const size_t bandCount = std::min(wanted.size(), AuditTally::kMaxBands);
    db::Statement s(database_, kSql);
    if (!s) {
        KLOG(LogDebug, "SecurityInspector") << "Error while preparing query of the audit tally." << s.errorText();
        return tally;
    }
    const int64_t t = now();
    const std::vector<AuditBand> bands(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(bandCount));
    AuditSites reference(true, true);
    ItemTally item;
    while (s.step() == db::Statement::Step::Row) {
        const char* uuid = reinterpret_cast<const char*>(s.blob(ItemUuid));
        const size_t length = static_cast<size_t>(s.bytes(ItemUuid));
        if (item.uuid.size() != length || (length != 0 && item.uuid.compare(0, length, uuid, length) != 0)) {
            item.finish(tally, reference);
            item = ItemTally();
            item.uuid = s.text(ItemUuid);
        }
        item.add(FieldRow(s), s, t, bands);
    }
    item.finish(tally, reference);
    return tally;
}

} // namespace Kelvra
