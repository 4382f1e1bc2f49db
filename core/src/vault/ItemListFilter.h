#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Kelvra {

// A request of the native item list: the sidebar group (filter), the search
// text and mode, and the command's data with the group's own values
// ("uuid", "olderuuid", "expiryuuid", "search_webform").
struct ItemListFilter {
    std::string filter;
    std::string searchText;
    int32_t searchMode = 0;
    nlohmann::json data = nlohmann::json::object();
};

} // namespace Kelvra
