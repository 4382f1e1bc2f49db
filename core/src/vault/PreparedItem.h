#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelvra {

class Item;

// The values one field's row stores that are derived from the field: its
// digest, its stored value (sealed for a password), strength and history.
struct PreparedField {
    std::string hash;
    // A password's sealed text, the value itself for other fields; empty when deleted.
    SecureString stored;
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
