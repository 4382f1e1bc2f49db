#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kelvra {

// What a native list (or the JSON item list) asks for beside the rows
// themselves: the filter, the search, and which extra columns to fill.
struct NativeListOptions {
    std::string filter;
    std::string searchText;
    int32_t searchOptions = -1;
    bool wantUrl = false;
    bool wantTotp = false;
    bool wantAttachmentCount = false;
    bool wantStrength = false;
    bool wantExpiry = false;
    bool multipleVaults = false;
    // The caller shows no rows ("counts_only"): the summary alone is made, so
    // that a large vault's rows are not built only to be counted.
    bool countsOnly = false;
};

// Which counts a native list adds to its rows.
struct NativeCountOptions {
    // (vault uuids, folder uuids), each side a comma-separated list.
    std::vector<std::pair<std::string, std::string>> folderPairs;
    std::vector<std::string> expiringBuckets;
    std::vector<std::string> olderthanBuckets;
    std::string filter;
    bool multipleVaults = false;
    bool shouldCount = false;
    bool isSearch = false;
};

} // namespace Kelvra
