// The audit's lists from the fields the tally keeps.
#include "audit/AuditFacts.h"
#include "audit/SecurityInspector.h"

#include <algorithm>

namespace Kelvra {

namespace {

constexpr int64_t kDay = 86400;

} // namespace

// Borrows its pointer from facts_, so nothing called while the loop runs may refresh or drop the
// facts. Without facts it falls back to the query.
SecurityInspector::ItemScores SecurityInspector::weakItemsOfTally()
{
    const AuditFacts* facts = auditFacts();
    ItemScores out;
    if (!facts) {
        const StrengthMap weak = getWeakItemUUIDs();
        out.assign(weak.begin(), weak.end());
        // The hash map has no order, so the query's result is sorted by uuid here.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The fields of an item come together in the query's order, so the same field's score wins.
    for (const AuditFacts::Field& field : facts->fields()) {
        if (!field.weak())
            continue;
        const std::string_view uuid = facts->uuid(field.item);
        // Comparing with the last entry is enough because an item's fields are adjacent: weak
        // scores 20 and then 35 leave one entry with 35.
        if (out.empty() || out.back().first != uuid)
            out.emplace_back(std::string(uuid), field.strength);
        else
            out.back().second = field.strength;
    }
    return out;
}

SecurityInspector::UuidList SecurityInspector::expiringItemsOfTally(const std::string& filter)
{
    const AuditFacts* facts = auditFacts();
    if (!facts)
        return getExpiringItemUUIDs(filter);
    const AuditBand band = expiringBand(filter);
    UuidList out;
    for (const AuditFacts::Field& field : facts->fields()) {
        if (!field.audited() || !field.inBand(band))
            continue;
        const std::string_view uuid = facts->uuid(field.item);
        if (out.empty() || out.back() != uuid)
            out.emplace_back(uuid);
    }
    return out;
}

SecurityInspector::DaysMap SecurityInspector::expiringRemainingDaysOfTally()
{
    const AuditFacts* facts = auditFacts();
    if (!facts)
        return getExpiringRemainingDaysOfItems();
    // Read once, so that the whole pass counts from the same midnight.
    const int64_t day = startOfDay();
    DaysMap out;
    // kNone means that no item has been started, which makes the first finish() add nothing.
    uint32_t current = AuditFacts::kNone;
    uint64_t nearest = 0;
    const auto finish = [&] {
        if (current != AuditFacts::kNone && nearest < 32767)
            out.emplace(std::string(facts->uuid(current)), static_cast<int32_t>(nearest));
    };
    for (const AuditFacts::Field& field : facts->fields()) {
        if (!field.passwordField() || field.excluded != 0 || field.expirySign == 0)
            continue;
        if (field.item != current) {
            finish();
            current = field.item;
            nearest = UINT64_MAX;
        }
        // As getExpiringRemainingDaysOfItems: a moment before today's midnight wraps and drops out.
        const uint64_t days = static_cast<uint64_t>(field.expiresAt - day) / static_cast<uint64_t>(kDay);
        // An expiry 90000 seconds after midnight gives 1 day, one a second before it about 2.1e14.
        // The minimum lets a coming expiry win over a passed one, and finish() drops the item only
        // if nothing below 32767 days is left.
        nearest = std::min(nearest, days);
    }
    // No later field closes the last item, so it is closed here.
    finish();
    return out;
}

} // namespace Kelvra
