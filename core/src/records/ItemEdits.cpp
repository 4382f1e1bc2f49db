// Field edits of an item used by the item commands.
#include "records/Item.h"

#include "utils/Clock.h"
#include "utils/Random.h"

#include <algorithm>

namespace Kelvra {

// Unlike getFirstFieldValueOfType, this accepts a field with an empty value. Without a match the
// caller gets the shared placeholder, to be told apart by isValid().
ItemField& Item::firstFieldOfType(const std::string& type)
{
    sortFieldsByOrder();
    for (auto& f : fields)
        if (f->type == type && f->deleted == 0)
            return *f;
    return *placeholder;
}

// Fills the first empty live field of the type and never overwrites a filled one: with a filled
// and an empty url, the empty one takes the value; with only filled ones, a field is added.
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
        uid = addField(type, label, std::make_unique<SecureString>(*secureValue), time, false, false);
    if (uid >= 0)
        fieldUpdatedAt = time;
    return uid;
}

} // namespace Kelvra
