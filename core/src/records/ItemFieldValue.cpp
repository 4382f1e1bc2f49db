/*
 * Writes a value to the live fields of one type, keeping replaced values as history, and sets two
 * plain texts of the item.
 */
#include "records/Item.h"

#include <algorithm>

namespace Kelvra {

// Without overwrite only empty fields are filled. An equal value is skipped, so it adds no history
// and moves no time. Returns the uid of the last field changed, or -1 if none was.
int32_t Item::setFieldValueOfType(const std::string& type, const std::string& value, int64_t time, bool overwrite)
{
    int32_t result = -1;
    for (auto& field : fields) {
        if (field->type != type || field->deleted || (!overwrite && !field->value->empty()))
            continue;
        if (field->value->size() == value.size() && std::equal(value.begin(), value.end(), field->value->data()))
            continue;
        auto former = std::move(field->value);
        field->value = makeSecureString(nullptr);
        field->value->assign(value.data(), value.size());
        if (field->historical && !former->empty())
            field->addHistory(std::make_unique<FieldHistoryEntry>(std::move(former), field->updatedAt));
        field->updatedAt = time;
        field->valueUpdatedAt = time;
        field->changed = true;
        result = field->uid;
    }
    if (result != -1)
        fieldUpdatedAt = time;
    return result;
}

void Item::setVaultUuid(const std::string& uuid) { vaultUuid = uuid; }

void Item::setIdenticalGroupKey(const std::string& key) { duplicateGroup = key; }

} // namespace Kelvra
