// The audit groups of a vault in one pass over its active items' fields.
#include "audit/AuditFacts.h"
#include "audit/AuditSites.h"
#include "audit/AuditTally.h"
#include "audit/SecurityInspector.h"
#include "db/ChangeStamp.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace Kelvra {

namespace {

using Field = AuditFacts::Field;

// One item's groups, gathered over its fields.
struct ItemTally {
    std::string uuid;
    // One bit per group and per band. Fields only ever set bits, so an item counts once in a group
    // however many of its fields belong to it.
    uint64_t bits = 0;
    std::vector<std::string> urls;
    int64_t oldestChange = std::numeric_limits<int64_t>::max();
    bool datedPassword = false;
    bool secondFactor = false;

    void add(const Field& field, const AuditFacts& facts, const AuditFacts::OpenUrls& open, int64_t now,
             const std::vector<AuditBand>& bands)
    {
        // Expired stands here twice, since an expired password and an expired card set the same
        // bit.
        const std::pair<bool, AuditTally::Group> groups[] = {{field.weak(), AuditTally::Weak},
                                                             {field.pwned(), AuditTally::Pwned},
                                                             {field.isExcluded(), AuditTally::Excluded},
                                                             {field.expired(now), AuditTally::Expired},
                                                             {facts.cardExpired(field, now), AuditTally::Expired},
                                                             {field.totp(), AuditTally::Totp}};
        for (const auto& [member, group] : groups)
            bits |= member ? AuditTally::bit(group) : 0;
        if (field.audited())
            for (size_t i = 0; i < bands.size(); ++i)
                bits |= field.inBand(bands[i]) ? AuditTally::bandBit(i) : 0;
        // Gathered over the whole item: a second factor in any field, even the last, keeps the
        // item out of the TwoFA group. That is why the site groups wait for finish().
        secondFactor = secondFactor || field.secondFactor();
        if (facts.hasUrl(field))
            urls.emplace_back(open.at(field.extra));
        if (field.datedPassword()) {
            datedPassword = true;
            oldestChange = std::min(oldestChange, field.changed);
        }
    }

    // The site groups, then the whole item into the tally.
    void finish(AuditTally& tally, AuditSites& reference)
    {
        // The sites are looked up only after the cheaper flags have passed, and an item without
        // urls joins neither site group.
        auto any = [this](auto&& test) { return std::any_of(urls.begin(), urls.end(), test); };
        if (reference.hasTwoFA() && !secondFactor &&
            any([&reference](const std::string& url) { return reference.offersTwoFA(url); }))
            bits |= AuditTally::bit(AuditTally::TwoFA);
        // No dated password, or one changed at time 0, dates nothing.
        const int64_t oldest = datedPassword ? oldestChange : 0;
        // The oldest change decides: with passwords changed at 100 and 500, each site is asked
        // about 100, so a newer password does not hide the older one.
        if (reference.hasBreaches() && oldest != 0 && any([&reference, oldest](const std::string& url) {
                return reference.breachedSite(url, oldest).has_value();
            }))
            bits |= AuditTally::bit(AuditTally::Breached);
        tally.add(uuid, bits);
    }
};

} // namespace

// The temporary shared pointer ends here but facts_ still owns the object, so the raw pointer
// holds until facts_ is replaced or dropped.
const AuditFacts* SecurityInspector::auditFacts() { return sharedAuditFacts().get(); }

std::shared_ptr<const AuditFacts> SecurityInspector::sharedAuditFacts()
{
    // Whatever wrote to the database since the fields were read, they are read again.
    const db::ChangeStamp stamp = db::changeStampOf(database_);
    // The stamp is taken before the read, so a write that lands during the read leaves an older
    // stamp behind and the next call reads again. A failed read leaves facts_ null and is also
    // tried again.
    if (!facts_ || stamp != factsStamp_) {
        // Released first, so that the old and the new fields are not both held here during the
        // read.
        facts_.reset();
        facts_ = AuditFacts::read(database_);
        factsStamp_ = stamp;
    }
    return facts_;
}

void SecurityInspector::dropTallyFacts() { facts_.reset(); }

AuditTally SecurityInspector::tally(const std::vector<AuditBand>& wanted)
{
    AuditTally tally;
    const AuditFacts* facts = auditFacts();
    if (!facts)
        return tally;
    // Bands past kMaxBands are ignored, which keeps the index given to bandBit in range.
    const size_t bandCount = std::min(wanted.size(), AuditTally::kMaxBands);
    // One moment for all fields, so that no item is judged by a later clock than another.
    const int64_t t = now();
    const std::vector<AuditBand> bands(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(bandCount));
    AuditSites reference(true, true);
    const AuditFacts::OpenUrls open = facts->openUrls();
    ItemTally item;
    uint32_t current = AuditFacts::kNone;
    for (const Field& field : facts->fields()) {
        if (field.item != current) {
            // A change of item closes the one before, which relies on an item's fields being
            // adjacent. The first field closes the blank starting item, whose bits are 0.
            item.finish(tally, reference);
            item = ItemTally();
            item.uuid = std::string(facts->uuid(field.item));
            current = field.item;
        }
        item.add(field, *facts, open, t, bands);
    }
    // Closes the last item, which no further field follows.
    item.finish(tally, reference);
    return tally;
}

} // namespace Kelvra
