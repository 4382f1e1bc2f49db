/*
 * Chooses what a field's row stores, as a view that lasts only while this object and the field do.
 */
#include "vault/PreparedItem.h"

#include "records/Item.h"

namespace Kelvra {

std::string_view PreparedField::storedValue(const ItemField& field) const
{
    if (field.deleted)
        return {};
    if (field.isPasswordType())
        return sealed;
    return std::string_view(field.value->data(), field.value->size());
}

} // namespace Kelvra
