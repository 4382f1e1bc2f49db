// New fields, uid choice, look-ups by type, deep copies and debug text of an item.
#include "records/Item.h"

#include "utils/Clock.h"
#include "utils/Random.h"

#include <algorithm>

namespace Kelvra {

namespace {

// A failing random source returns the same number for ever; after this many
// draws the free uids are searched in order instead.
constexpr int kMaxUidDraws = 10000;

// Linear search over the list, deleted fields included, so a deleted field still holds its uid.
bool hasUid(const std::vector<std::unique_ptr<ItemField>>& fields, int32_t uid)
{
    return std::any_of(fields.begin(), fields.end(),
                       [uid](const std::unique_ptr<ItemField>& f) { return f->uid == uid; });
}

// A null text gives an empty string, so the result is never null. Copying by data and size keeps a
// NUL inside the text.
std::unique_ptr<SecureString> copyOf(const SecureString* text)
{
    auto copy = makeSecureString(nullptr);
    if (text)
        copy->assign(text->data(), text->size());
    return copy;
}

} // namespace

// Draws until a free uid turns up. The remainder runs from low to high - 1 and low itself is
// thrown away, so reserved uids lie in 4001 to 4998, the band ItemField::isAuditExcludedUid tests,
// and others in 5001 to 9998. A reserved draw of 1998 gives 1998 % 999 + 4000 = 4000 and is
// repeated; 1999 gives 4001.
int32_t Item::generateFieldUid(bool reserved) const
{
    const uint32_t low = reserved ? 4000 : 5000;
    const uint32_t high = reserved ? 4999 : 9999;
    for (int draw = 0; draw < kMaxUidDraws; ++draw) {
        const uint32_t r = randomUInt32() % (high - low) + low;
        if (r <= low || r >= high)
            continue;
        if (!hasUid(fields, static_cast<int32_t>(r)))
            return static_cast<int32_t>(r);
    }
    for (uint32_t r = low + 1; r < high; ++r)
        if (!hasUid(fields, static_cast<int32_t>(r)))
            return static_cast<int32_t>(r);
    return 0; // every uid of the range is taken
}

// Deleted fields count too. The floor of 1 means that the first field added to an empty item gets
// order 2.
int32_t Item::getMaxFieldOrder() const
{
    int32_t highest = 1;
    for (const auto& f : fields)
        highest = std::max(highest, f->order);
    return highest;
}

// Uid and order are worked out from the fields already there, before the new one joins them.
// fieldUpdatedAt is left to the caller.
int32_t Item::addField(const std::string& type, const std::string& label, std::unique_ptr<SecureString> value,
                       int64_t time, bool sensitive, bool reserved)
{
    const int32_t uid = generateFieldUid(reserved);
    const int32_t order = getMaxFieldOrder() + 1;
    if (!value)
        value = makeSecureString(nullptr);
    auto field = std::make_unique<ItemField>(uuid, uid, label, type, std::move(value), 0, sensitive ? 1 : 0, 1, time,
                                             time, order, 0, 0, 0);
    field->changed = true;
    fields.push_back(std::move(field));
    return uid;
}

void Item::clearFieldLabels()
{
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        (*it)->label.clear();
}

// Sorts first, so the order value decides which match is returned. The reference points into the
// field or the placeholder and must not be used once that value is replaced.
const SecureString& Item::getFirstFieldValueOfType(const std::string& type)
{
    sortFieldsByOrder();
    for (const auto& f : fields)
        if (f->type == type && !f->deleted && !f->value->empty() && f->isValid())
            return *f->value;
    return *placeholder->value;
}

std::vector<std::string> Item::getUrlFieldValues() const
{
    std::vector<std::string> urls;
    for (const auto& f : fields)
        if (f->type == "url" && !f->deleted && !f->value->empty())
            urls.emplace_back(f->value->data(), f->value->size());
    return urls;
}

std::unique_ptr<Item> Item::cloneWithNewUuid(const std::string& newUuid) const
{
    const int64_t now = currentTimeSeconds();
    auto copy = std::make_unique<Item>(newUuid, vaultUuid, now, now, now, title, subtitle, copyOf(note.get()), icon,
                                       favorite, 0, 0, autoSubmit, category, templateType, 0, 0, 0);
    // Fields go straight into the list, without addField, so uids and orders match the source,
    // deleted fields included. The ItemField copy reads the clock itself; setting its times again
    // gives the whole clone one time.
    for (const auto& f : fields) {
        auto field = std::make_unique<ItemField>(*f, newUuid);
        field->updatedAt = now;
        field->valueUpdatedAt = now;
        copy->fields.push_back(std::move(field));
    }
    return copy;
}

std::string Item::toDebugString() const
{
    std::string text = "\n\nUUID: " + uuid + "\tTemplate_type: " + templateType + "\tCategory: " + category +
                       "\tTitle: " + title + "\tSubtitle: " + subtitle + "\tWearable: " + std::to_string(wearable) +
                       "\tFavorite: " + std::to_string(favorite) + "\t\n";
    for (const auto& f : fields)
        text += f->toDebugString() + "\n";
    return text + "\n\n\n";
}

} // namespace Kelvra
