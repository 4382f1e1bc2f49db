// Field edits of an item used by the item commands.
#include "records/Item.h"

#include "utils/Clock.h"
#include "utils/Random.h"

#include <algorithm>
#include <set>

namespace Kelvra {

int32_t Item::addField(const std::string& type, const std::string& label, const SecureString& value, int64_t time,
                       bool sensitive, bool reservedRange)
{
    const int32_t low = reservedRange ? 4001 : 5001;
    const uint32_t span = reservedRange ? 998 : 4998; // 4001..4998 or 5001..9998
    std::set<int32_t> taken;
    int32_t highestOrder = 0;
    for (const auto& f : fields) {
        taken.insert(f->uid);
        highestOrder = std::max(highestOrder, f->order);
    }
    int32_t uid = -1;
    // A free uid is found at random first; a nearly full range falls back to the first free one.
    for (int attempt = 0; attempt < 64 && uid < 0; ++attempt) {
        const uint32_t draw = randomUniform(span);
        if (draw == kRandomFailure)
            return -1;
        if (!taken.count(low + static_cast<int32_t>(draw)))
            uid = low + static_cast<int32_t>(draw);
    }
    for (int32_t candidate = low; uid < 0 && candidate < low + static_cast<int32_t>(span); ++candidate)
        if (!taken.count(candidate))
            uid = candidate;
    if (uid < 0)
        return -1;
    auto field = std::make_unique<ItemField>(uuid, uid, label, type, std::make_unique<SecureString>(value), 0,
                                             sensitive ? 1 : 0, 1, time, time, highestOrder + 1, 0, 0, 0);
    field->changed = true;
    fields.push_back(std::move(field));
    return uid;
}

ItemField& Item::firstFieldOfType(const std::string& type)
{
    sortFieldsByOrder();
    for (auto& f : fields)
        if (f->type == type && f->deleted == 0)
            return *f;
    return *placeholder;
}

int32_t Item::setOrAddFieldValue(const std::string& type, const std::string& value, const std::string& label,
                                 int64_t time)
{
    const auto secureValue = makeSecureString(value.c_str());
    int32_t uid = -1;
    sortFieldsByOrder();
    for (auto& f : fields) {
        if (f->type != type || f->deleted != 0 || !f->value->empty())
            continue;
        f->setValue(*secureValue);
        f->updatedAt = time;
        f->valueUpdatedAt = time;
        f->changed = true;
        uid = f->uid;
        break;
    }
    if (uid < 0)
        uid = addField(type, label, *secureValue, time, false);
    if (uid >= 0)
        fieldUpdatedAt = time;
    return uid;
}

std::unique_ptr<Item> Item::cloneWithNewUuid(const std::string& newUuid) const
{
    auto copy = std::make_unique<Item>(newUuid, vaultUuid, createdAt, metaUpdatedAt, fieldUpdatedAt, title, subtitle,
                                       note ? std::make_unique<SecureString>(*note) : nullptr, icon, favorite, trashed,
                                       deleted, autoSubmit, category, templateType, wearable, usageCount, lastUsed);
    copy->archived = archived;
    for (const auto& f : fields) {
        auto field = std::make_unique<ItemField>(*f, newUuid);
        field->changed = true;
        copy->fields.push_back(std::move(field));
    }
    return copy;
}

} // namespace Kelvra
