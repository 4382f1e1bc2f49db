/*
 * Follows each folder record's parents by uuid and cuts the link that would close a ring. Visit
 * marks are shared between the walks, so no record is followed twice.
 */
#include "utils/FolderRecords.h"

#include <string>
#include <unordered_map>

namespace ImportHelper {

void clearParentCycles(nlohmann::json& records)
{
    std::unordered_map<std::string, nlohmann::json*> byUuid;
    // For a repeated uuid, emplace keeps the first record as the parent.
    for (nlohmann::json& record : records)
        byUuid.emplace(record.value("uuid", std::string()), &record);

    // 0 unvisited, 1 on the current chain, 2 known to reach the top.
    std::unordered_map<const nlohmann::json*, int> state;
    for (nlohmann::json& start : records) {
        std::vector<nlohmann::json*> chain;
        nlohmann::json* record = &start;
        while (record && state[record] == 0) {
            state[record] = 1;
            chain.push_back(record);
            const auto parent = byUuid.find(record->value("parent_uuid", std::string()));
            nlohmann::json* next = parent == byUuid.end() ? nullptr : parent->second;
            // With A in B and B in A, the walk from A reaches B, finds A on the chain and clears
            // B's parent, so A stays in B.
            if (next && state[next] == 1) {
                (*record)["parent_uuid"] = "";
                next = nullptr;
            }
            record = next;
        }
        for (nlohmann::json* visited : chain)
            state[visited] = 2;
    }
}

} // namespace ImportHelper
