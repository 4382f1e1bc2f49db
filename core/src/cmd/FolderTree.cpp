/*
 * Builds the nested folder tree level by level, merging tags that share a full path across the
 * open vaults. Each merged node carries its uuids and vault uuids as parallel comma lists, and the
 * recursion splits these again to find the children in the right vaults. One set of placed tags is
 * shared by the whole descent, which guarantees that it ends.
 */
#include "cmd/FolderProcessor.h"

#include "records/Folder.h"
#include "records/FolderManager.h"
#include "utils/StringUtils.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace Kelvra {

namespace {

// Every tag uuid already placed on the way down, per vault: a tag that is its
// own ancestor (damaged data) is cut where it would repeat.
using Seen = std::set<std::pair<std::string, std::string>>;

// Siblings come out sorted by full path, the key of the map. Each vault's lock is released before
// the recursion starts, so deeper levels lock the vaults afresh.
nlohmann::json buildLevel(const std::string& parentUuids, const std::vector<std::shared_ptr<Vault>>& vaults,
                          const std::string& parentPath, const std::string& vaultUuids, Seen& seen)
{
    std::map<std::string, std::unique_ptr<Folder>> level;
    const auto parents = StringUtils::split(parentUuids, ',', -1);
    const auto owners = StringUtils::split(vaultUuids, ',', -1);
    for (const auto& vault : vaults) {
        if (!vault || !vault->isOpen())
            continue;
        auto lock = vault->lock();
        FolderManager* folders = vault->folderManager();
        if (!folders)
            continue;
        const std::string vaultUuid = vault->getUUID();
        std::vector<std::unique_ptr<Folder>> children;
        if (parentUuids.empty()) {
            children = folders->getChildFolders("", parentPath);
        } else {
            // Entries beyond the shorter list have no partner and are ignored.
            for (size_t i = 0; i < parents.size() && i < owners.size(); ++i)
                if (owners[i] == vaultUuid)
                    for (auto& child : folders->getChildFolders(parents[i], parentPath))
                        children.push_back(std::move(child));
        }
        for (auto& child : children) {
            if (!seen.insert({vaultUuid, child->uuid}).second)
                continue;
            const auto found = level.find(child->fullPath);
            if (found == level.end()) {
                child->vaultUuid = vaultUuid;
                level.emplace(child->fullPath, std::move(child));
                continue;
            }
            // If "Work" is a in v1 and b in v2, the node ends with uuid "a,b" and vaultUuid
            // "v1,v2". Both must grow together to keep the pairs aligned.
            found->second->uuid += "," + child->uuid;
            found->second->vaultUuid += "," + vaultUuid;
        }
    }
    nlohmann::json result = nlohmann::json::array();
    for (const auto& entry : level) {
        const Folder& record = *entry.second;
        nlohmann::json node = record.toJSON();
        // Passes the joined lists down, so the children of all merged tags meet on one level.
        node["children"] = buildLevel(record.uuid, vaults, record.fullPath, record.vaultUuid, seen);
        result.push_back(std::move(node));
    }
    return result;
}

} // namespace

nlohmann::json FolderProcessor::buildFolderTree(const std::string& parentUuids,
                                                const std::vector<std::shared_ptr<Vault>>& vaults,
                                                const std::string& parentPath, const std::string& vaultUuids)
{
    Seen seen;
    return buildLevel(parentUuids, vaults, parentPath, vaultUuids, seen);
}

} // namespace Kelvra
