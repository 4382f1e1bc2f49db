/*
 * Reads the active items' fields in one ordered query and packs them into small records. fieldOf()
 * reduces a row to flags and numbers, while uuids, addresses and card month ends go to side arrays
 * that a record refers to by index. read() seals the addresses once all are collected, and
 * openUrls() opens a copy for a tally.
 */
#include "audit/AuditFacts.h"

#include "audit/AuditSql.h"
#include "audit/AuditUtils.h"
#include "db/Statement.h"
#include "utils/Log.h"
#include "utils/Utility.h"

namespace Kelvra {

namespace {

// These are the column positions in kSql's SELECT list; a change to one needs the same change in
// the other.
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

// The clamp has to come before the cast: 256 cast directly would become 0 and pass for "not
// deleted", whereas here it becomes 101.
int8_t small(int64_t value) { return value >= -100 && value <= 100 ? static_cast<int8_t>(value) : int8_t{101}; }

// The comparisons are exact while LIKE ignores ASCII case, so a type "Password" is OtherPassword
// yet still has passwordType set. The query admits no other types, so what falls through ends in
// "password".
AuditFacts::Kind kindOf(std::string_view type)
{
    using Kind = AuditFacts::Kind;
    if (type == "password")
        return Kind::Password;
    if (type == "totp")
        return Kind::Totp;
    if (type == ".twoFA")
        return Kind::TwoFA;
    if (type == "url")
        return Kind::Url;
    if (type == "ccExpiry")
        return Kind::CardExpiry;
    return Kind::OtherPassword;
}

AuditFacts::Field fieldOf(const db::Statement& s)
{
    AuditFacts::Field f;
    f.kind = kindOf(s.textView(Type));
    f.passwordType = s.integer(IsPasswordType) != 0;
    f.hasValue = s.integer(HasValue) != 0;
    f.deleted = small(s.integer64(Deleted));
    f.excluded = small(s.integer64(Excluded));
    f.strength = small(s.integer64(Strength));
    const int64_t uid = s.integer64(FieldUid);
    // Both ends of the range are left out: 4000 is audited, 4001 and 4998 are not, and neither is
    // the 4500 that replaces NULL.
    f.auditedUid = uid < 4001 || uid > 4998;
    const int64_t expiry = s.integer64(Expiry);
    f.expirySign = static_cast<int8_t>(expiry > 0 ? 1 : expiry < 0 ? -1 : 0);
    f.changedKnown = !s.isNull(ValueUpdatedAt);
    f.changed = s.integer64(ValueUpdatedAt);
    // The SQL sum is NULL when either operand is, so a known expiresAt needs both the change time
    // and the expiry.
    f.expiresKnown = !s.isNull(ExpiresAt);
    f.expiresAt = f.expiresKnown ? s.integer64(ExpiresAt) : expiry;
    return f;
}

// A field that no group's test accepts changes no item's groups.
bool counts(const AuditFacts::Field& f, bool hasExtra)
{
    return f.passwordField() || f.totp() || f.secondFactor() || f.datedPassword() || hasExtra;
}

} // namespace

// Returns null if the query cannot be prepared or the addresses cannot be sealed, so no object
// with readable addresses is handed out.
std::unique_ptr<AuditFacts> AuditFacts::read(sqlite3* connection)
{
    db::Statement s(connection, kSql);
    if (!s) {
        KLOG(LogDebug, "AuditFacts") << "Error while preparing query of the audit tally." << s.errorText();
        return nullptr;
    }
    std::unique_ptr<AuditFacts> facts(new AuditFacts());
    while (s.step() == db::Statement::Step::Row) {
        Field field = fieldOf(s);
        // As in AuditSql::cardExpiry(), the deleted column is not tested for cards. An end of -1
        // leaves extra at kNone, and counts() then drops the field.
        if (field.kind == Kind::CardExpiry && field.auditedUid) {
            const int64_t end = AuditUtils::creditCardExpiryEnd(Utility::trim(s.text(SiteOrCardText)));
            if (end != -1) {
                field.extra = static_cast<uint32_t>(facts->cardEnds_.size());
                facts->cardEnds_.push_back(end);
            }
        } else if (field.deleted == 0 && field.kind == Kind::Url && field.hasValue) {
            field.extra = static_cast<uint32_t>(facts->urlEnds_.size());
            const size_t start = facts->urls_.size();
            facts->urls_ += s.textView(SiteOrCardText);
            // Only ASCII letters are lowered, in place, so the byte length and the end offset
            // recorded next stay right.
            for (size_t i = start; i < facts->urls_.size(); ++i)
                if (facts->urls_[i] >= 'A' && facts->urls_[i] <= 'Z')
                    facts->urls_[i] = static_cast<char>(facts->urls_[i] - 'A' + 'a');
            facts->urlEnds_.push_back(facts->urls_.size());
        }
        // This comes before the uuid is stored, so an item gets a place only once one of its
        // fields counts.
        if (!counts(field, field.extra != kNone))
            continue;
        const std::string_view uuid = s.textView(ItemUuid);
        // Comparing with the last uuid is enough because the rows are ordered by item; unordered
        // rows would give one item several places.
        if (facts->uuidEnds_.empty() || facts->uuid(static_cast<uint32_t>(facts->uuidEnds_.size() - 1)) != uuid) {
            facts->uuids_ += uuid;
            facts->uuidEnds_.push_back(static_cast<uint32_t>(facts->uuids_.size()));
        }
        field.item = static_cast<uint32_t>(facts->uuidEnds_.size() - 1);
        facts->fields_.push_back(field);
    }
    facts->fields_.shrink_to_fit();
    facts->uuids_.shrink_to_fit();
    facts->uuidEnds_.shrink_to_fit();
    // Sealing must follow the last append, since it covers the whole buffer in one call. The end
    // offsets stay in the clear.
    if (!facts->seal_.apply(facts->urls_.data(), facts->urls_.size())) {
        KLOG(LogDebug, "AuditFacts") << "no key to seal the addresses";
        return nullptr;
    }
    return facts;
}

std::string_view AuditFacts::uuid(uint32_t item) const
{
    // An item's text starts where the previous one ends: with ends 36 and 72, item 1 is the 36
    // characters from offset 36.
    const size_t start = item == 0 ? 0 : uuidEnds_[item - 1];
    return std::string_view(uuids_).substr(start, uuidEnds_[item] - start);
}

bool AuditFacts::cardExpired(const Field& field, int64_t now) const
{
    // The kind is checked first because a url's extra indexes urlEnds_, not cardEnds_. A card
    // whose end equals now has not expired yet.
    return field.kind == Kind::CardExpiry && field.extra != kNone && cardEnds_[field.extra] < now;
}

AuditFacts::OpenUrls AuditFacts::openUrls() const
{
    OpenUrls open;
    open.text_ = urls_;
    // Only a pointer to the offsets is kept, so this AuditFacts must outlive the OpenUrls. If
    // opening fails the text is emptied, and at() then returns empty views.
    open.ends_ = &urlEnds_;
    if (!seal_.apply(open.text_.data(), open.text_.size()))
        open.text_.clear();
    return open;
}

std::string_view AuditFacts::OpenUrls::at(uint32_t index) const
{
    if (!ends_ || index >= ends_->size() || (*ends_)[index] > text_.size())
        return {};
    const size_t start = index == 0 ? 0 : (*ends_)[index - 1];
    // The view points into text_ and is valid only while this OpenUrls lives unchanged.
    return std::string_view(text_).substr(start, (*ends_)[index] - start);
}

} // namespace Kelvra
