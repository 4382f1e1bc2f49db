#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Kelvra {

struct PreparedItem;

// What one item contributes to the credential lookups.
struct CacheItemHashes {
    std::vector<std::string> userNameHashes;
    std::vector<std::string> passwordHashes;
};

// The items of one domain or package, each once, in the order first added:
// membership is a set lookup, so gathering many items of one site stays linear.
class CacheUuidList {
public:
    void add(const std::string& uuid)
    {
        if (seen_.insert(uuid).second)
            uuids_.push_back(uuid);
    }
    const std::vector<std::string>& uuids() const { return uuids_; }
    // The stored form: a JSON array of the uuids.
    nlohmann::json toJson() const { return nlohmann::json(uuids_); }

private:
    std::vector<std::string> uuids_;
    std::unordered_set<std::string> seen_;
};

// The autofill cache rows that a set of item field rows makes, gathered
// before they are written: the hashes of each item, and the items of each web
// domain and app package.
class CacheRows {
public:
    // Hex digits of a password's digest that its row keeps, and a lookup compares.
    static constexpr std::size_t kPasswordPrefix = 5;

    // `matchHostname`: a url counts under its whole host rather than its registrable domain.
    explicit CacheRows(bool matchHostname) : hostname_(matchHostname) {}

    // One live field row as the vault holds it: its type, digest and stored value.
    // Only a url's or a package's value is read.
    void add(const std::string& itemUuid, const std::string& type, const std::string& hash, std::string_view value);
    // The rows of a new item just written, as reading its live fields back would give them.
    void addStored(const PreparedItem& prepared);

    std::map<std::string, CacheItemHashes> items;
    std::map<std::string, CacheUuidList> packages;
    std::map<std::string, CacheUuidList> domains;

private:
    bool hostname_;
};

} // namespace Kelvra
