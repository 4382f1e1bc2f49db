/*
 * Searches the items of one vault and returns them as JSON rows. The request is checked first,
 * then an optional named filter narrows the candidates, and the hits are loaded into a map keyed
 * by item uuid. Extra values asked for by key are added to the rows in that map before they are
 * moved into the array. A malformed request gives an error object, while a search that cannot
 * match gives an empty array. The vault's lock is held from start to return.
 */
#include "cmd/VaultSearch.h"

#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "records/AttachmentManager.h"
#include "records/ItemField.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/ItemSearchRequest.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kelvra {

namespace {

using UuidList = std::vector<std::string>;

// Only null reads as absent; false or 0 counts as present, so the value of such a key does not
// matter.
bool present(const nlohmann::json& data, const char* key)
{
    auto it = data.find(key);
    return it != data.end() && !it->is_null();
}

bool boolMember(const nlohmann::json& data, const char* key, bool fallback)
{
    auto it = data.find(key);
    return it != data.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// The keys come out in ascending order, as the map keeps them.
UuidList keysOf(const std::map<std::string, nlohmann::json>& map)
{
    UuidList keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

} // namespace

nlohmann::json searchVaultItems(Vault& vault, const nlohmann::json& data)
{
    auto guard = vault.lock();
    if (!data.is_object() || !present(data, "search_text"))
        return makeErrorResult("Search text not found in data.", -1);
    if (!data["search_text"].is_string() || !data.contains("options") || !data["options"].is_number())
        return makeErrorResult("Unknown error or data malformed.", -1);
    nlohmann::json found = nlohmann::json::array();
    ItemManager* items = vault.itemManager();
    if (!items)
        return found;

    ItemSearchRequest search;
    search.text = data["search_text"].get<std::string>();
    // Any JSON number passes the check above, and a fraction is cut off here: 2.9 becomes 2.
    search.mode = data["options"].get<int32_t>();
    search.reservedFields = boolMember(data, "search_webform", true);
    auto filter = data.find("filter");
    // A filter that is not a string is treated like a missing one, and the whole vault is
    // searched.
    if (filter != data.end() && filter->is_string()) {
        const std::string name = filter->get<std::string>();
        if (name == "duplicate") {
            KLOG(LogDebug, "DEPRECATED") << "USE SEARCH_NATIVE instead";
            return found;
        }
        bool known = true;
        // Two outcomes are kept apart: a runtime_error becomes an error reply with its text,
        // whereas an unknown filter name finds nothing. Other exception types pass on to the
        // caller.
        try {
            search.itemUuids =
                vault.filterCandidates(name, data, true, search.searchAll, search.trashed, search.archived, known);
        } catch (const std::runtime_error& e) {
            return makeErrorResult(e.what(), -1);
        }
        if (!known)
            return found;
    } else {
        search.searchAll = true;
    }

    const UuidList hits = items->searchItems(search);
    // Keying by uuid folds repeated hits into one row and sets the order of the reply: rows are
    // sorted by uuid, not by their place in `hits`.
    std::map<std::string, nlohmann::json> objects;
    for (const auto& record : items->getItemsForUUIDs(hits, false))
        objects[record->uuid] = Parser::itemMetaToJSON(*record, SecureSettings::instance().favUrlIconsEnabled());
    UuidList uuids = keysOf(objects);
    // Adds a field's value to the row of its item under `key`; an item without a valid field of
    // that type gets no such key. Passing the size keeps the full value even if it contains a zero
    // byte.
    auto addFirstField = [&](const char* type, const char* key) {
        for (const auto& field : items->getFirstFieldOfTypeInItems(type, uuids)) {
            auto it = objects.find(field->itemUuid);
            if (field->isValid() && it != objects.end())
                it->second[key] = std::string(field->value->c_str(), field->value->size());
        }
    };
    if (present(data, "url"))
        addFirstField("url", "url");
    if (present(data, "totp"))
        addFirstField("totp", "totp");
    if (present(data, "attachment"))
        for (const auto& [uuid, count] : vault.attachmentManager()->getAttachmentCountsForItems(uuids))
            if (auto it = objects.find(uuid); it != objects.end())
                it->second["att_count"] = count;
    for (auto& entry : objects)
        found.push_back(std::move(entry.second));
    return found;
}

} // namespace Kelvra
