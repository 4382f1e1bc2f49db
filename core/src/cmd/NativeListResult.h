#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kelvra {

// One item row of the native item list, in plain values the screens publish
// under these names.
struct NativeListRow {
    std::string uuid;
    std::string vault_uuid;
    std::string title;
    std::string category;
    std::string subtitle;
    std::string fav_url;
    std::string icon;
    std::string url;
    std::string totp;
    std::string initial;
    int32_t strength = 0;
    int32_t att_count = 0;
    int32_t favorite = 0;
    int64_t meta_updated_at = 0;
    int64_t field_updated_at = 0;
    int64_t created_at = 0;
    int64_t last_used = 0;
    int32_t usage_count = 0;
    int32_t wearable = 0;
    int32_t trashed = 0;
    int32_t archived = 0;
    int32_t expiring_in = -1;
};

// Counts that go with a native list when the request asks for them.
struct NativeListSummary {
    std::map<std::string, int32_t> categories;
    std::map<std::string, int32_t> folders;
    std::map<std::string, int32_t> expiring;
    std::map<std::string, int32_t> olderthan;
    int32_t allitems = 0;
    int32_t favorites = 0;
    int32_t trash = 0;
    int32_t archived = 0;
    int32_t totp = 0;
    int32_t attachment_items = 0;
    int32_t weak = 0;
    int32_t identical = 0;
    int32_t uncategorize_count = 0;
    int32_t excluded = 0;
    int32_t wearable = 0;
    int32_t pwned = 0;
    int32_t expired = 0;
    int32_t breached = 0;
    int32_t twoFA = 0;

    // Adds every map entry and counter of the other summary into this one.
    void add(const NativeListSummary& other);
};

// The answer of the native item-list entry: rows and counts, or an error text.
struct NativeListResult {
    std::vector<NativeListRow> rows;
    NativeListSummary summary;
    std::string errorMessage;
    bool error = false;
};

} // namespace Kelvra
