#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

// What to look for in one vault's items (ItemManager::searchItems).
struct ItemSearchRequest {
    enum Mode : int32_t { Titles = 0, Everything = 1, Passwords = 2 };

    std::string text;
    int32_t mode = Titles;
    // When not empty, only these items are searched.
    std::vector<std::string> itemUuids;
    // Mode 1: fields with uids 4000 to 4999 take part only when set.
    bool reservedFields = true;
    int32_t trashed = 0;
    int32_t archived = 0;
    // When clear, an empty uuid list finds nothing; when set it means every item.
    bool searchAll = false;
};

} // namespace Kelvra
