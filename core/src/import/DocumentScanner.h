#pragma once
// Reading an import document's text event by event, so that no more of it is
// held than one custom icons or tags array, or one item.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>

namespace Kelvra::DocumentScanner {

// What one reading of the whole text finds.
struct Parts {
    bool null = false;
    // The last value of each key; null when the key is missing.
    nlohmann::json customIcons;
    nlohmann::json folders;
    // How many "items" keys the top object has, and whether the last one is an array with an entry.
    size_t itemsKeys = 0;
    bool hasItems = false;
};

// Throws the JSON library's parse error for text that is no JSON.
Parts scan(const std::string& text);
// Hands each entry of the array under the given "items" key (counted from 1)
// to `take`, one at a time; an exception of `take` ends the reading.
void readItems(const std::string& text, size_t itemsKey, const std::function<void(const nlohmann::json&)>& take);

} // namespace Kelvra::DocumentScanner
