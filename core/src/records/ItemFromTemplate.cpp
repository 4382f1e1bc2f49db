/*
 * Builds an item from a template through the main constructor, with one empty field for each
 * template field.
 */
#include "records/Item.h"

#include "records/Template.h"
#include "utils/Clock.h"

namespace Kelvra {

Item::Item(const Template& shape, const std::string& uuid_, const std::string& vaultUuid_)
    : Item(uuid_, vaultUuid_, 0, 0, 0, shape.title, std::string(), makeSecureString(""), shape.icon, 0, 0, 0, 1,
           shape.categoryUuid, shape.uuid, 0, 0, 0)
{
    // One clock reading replaces the three zeros passed above, so the times agree.
    createdAt = metaUpdatedAt = fieldUpdatedAt = currentTimeSeconds();
    fields.reserve(shape.fields.size());
    for (const auto& field : shape.fields)
        fields.push_back(std::make_unique<ItemField>(field, uuid));
}

} // namespace Kelvra
