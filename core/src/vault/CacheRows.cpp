/*
 * Gathers credential lookup rows in memory, keyed by item, web domain and app package. Every row
 * goes through add, which picks the target by field type. addStored puts a new item's fields
 * through the same path after dropping the ones a read from the database would not return.
 */
#include "vault/CacheRows.h"

#include "records/Item.h"
#include "utils/DomainOfUrl.h"
#include "vault/PreparedItem.h"

#include <algorithm>
#include <tuple>

namespace Kelvra {

namespace {

constexpr const char* kPackageType = ".Android#";
constexpr const char* kWww = "www.";

// Must name the same types as the branches of add. A field of another type is dropped here, so it
// costs no comparison and leaves no empty entry in items.
bool feedsCache(const std::string& type)
{
    return type == "username" || type == "email" || type == "password" || type == "url" || type == kPackageType;
}

} // namespace

void CacheRows::add(const std::string& itemUuid, const std::string& type, const std::string& hash,
                    std::string_view value)
{
    // The entry is made before the type is looked at, so an item with only urls still appears in
    // items, with both hash lists empty.
    CacheItemHashes& hashes = items[itemUuid];
    if (type == "username" || type == "email") {
        if (!hash.empty())
            hashes.userNameHashes.push_back(hash);
    } else if (type == "password") {
        // substr takes what there is, so a digest shorter than the prefix is kept whole.
        if (!hash.empty())
            hashes.passwordHashes.push_back(hash.substr(0, kPasswordPrefix));
    } else if (type == "url") {
        const std::string domain = domainOfUrl(std::string(value), hostname_);
        if (domain.empty())
            return;
        domains[domain].add(itemUuid);
        if (domain.compare(0, 4, kWww) == 0 && domain.size() > 4)
            domains[domain.substr(4)].add(itemUuid);
    } else if (type == kPackageType) {
        packages[std::string(value)].add(itemUuid);
    }
}

void CacheRows::addStored(const PreparedItem& prepared)
{
    const Item& item = *prepared.item;
    // A new item is neither deleted nor archived; a trashed one feeds no lookup.
    if (item.trashed != 0)
        return;
    using Row = std::tuple<const std::string*, const std::string*, std::string_view>;
    // Holds pointers and views into the item and the prepared rows, which outlive the loop, so no
    // value is copied.
    std::vector<Row> seen;
    const auto& fields = item.fields;
    for (size_t i = 0; i < fields.size(); ++i) {
        const ItemField& field = *fields[i];
        // Fields and prepared rows are matched by index, so both lists must have the same order
        // and length.
        const PreparedField& row = prepared.fields[i];
        const std::string_view stored = row.storedValue(field);
        // A later field of the same uid overwrote this one's row.
        const bool overwritten = std::any_of(fields.begin() + static_cast<std::ptrdiff_t>(i) + 1, fields.end(),
                                             [&](const auto& later) { return later->uid == field.uid; });
        if (overwritten || stored.empty() || !feedsCache(field.type))
            continue;
        // The rows are read back distinct.
        const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const Row& earlier) {
            return *std::get<0>(earlier) == field.type && *std::get<1>(earlier) == row.hash &&
                   std::get<2>(earlier) == stored;
        });
        if (repeated)
            continue;
        seen.emplace_back(&field.type, &row.hash, stored);
        add(item.uuid, field.type, row.hash, stored);
    }
}

} // namespace Kelvra
