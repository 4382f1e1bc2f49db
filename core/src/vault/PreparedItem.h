#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kelvra {

class Item;
class ItemField;

// The values one field's row stores that are derived from the field: its
// digest, its sealed value (a password's), strength and history.
struct PreparedField {
    // What the row's value column holds: the sealed text of a password, the
    // field's own value otherwise, nothing for a deleted field.
    std::string_view storedValue(const ItemField& field) const;

    std::string hash;
    // Hex of a password's sealed value; empty for other fields.
    std::string sealed;
    std::string initial;
    int32_t strength = -1;
    std::unique_ptr<SecureString> history;
    std::string extra;
};

// A new item with everything its rows need, made apart from the write (and on
// any thread), so that the write only binds and steps.
struct PreparedItem {
    std::unique_ptr<Item> item;
    std::unique_ptr<SecureMemory::ByteArray> key;
    // One per entry of item->fields, in the same order.
    std::vector<PreparedField> fields;
};

} // namespace Kelvra
