/*
 * Answers folder commands by choosing a handler from the action name and returning a JSON reply.
 * Listing, tag search and full-name lookup walk the vault list handed in by the caller, while the
 * other handlers look up each vault by the uuid in the data. The changing handlers lock one vault
 * at a time, write through its folder manager, mark the vault dirty and announce the request to
 * listeners. Keys and list positions read with at() throw when they are absent, and nothing here
 * catches that, so the exception reaches the caller.
 */
#include "cmd/FolderProcessor.h"

#include "cmd/CommandTexts.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/Folder.h"
#include "records/FolderManager.h"
#include "utils/Clock.h"
#include "utils/FormatString.h"
#include "utils/JsonText.h"
#include "utils/StringUtils.h"
#include "utils/Utility.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace Kelvra {

namespace {

using VaultPtr = std::shared_ptr<Vault>;
using List = std::vector<std::string>;

constexpr const char* kNameTaken = "Folder name alrady exists";
constexpr const char* kMalformed = "Unknown error or data malformed.";

// A missing key is the empty text; a value of another kind throws (the exception reply).
std::string textOrEmpty(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it == data.end() ? std::string() : it->get<std::string>();
}

// Null counts as absent here, whereas textOrEmpty throws on a null because it is not a string.
bool isMissing(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it == data.end() || it->is_null();
}

// An empty entry holds its place: "a,,c" gives three parts, so the third uuid still meets the
// third vault.
List keepingEmpty(const std::string& text) { return StringUtils::split(text, ',', -1); }
List droppingEmpty(const std::string& text) { return Utility::splitAny(text, ","); }

// The vault named in the data, when it is open with its folder store; a pair
// whose vault is not open changes nothing.
VaultPtr openVault(const std::string& uuid)
{
    auto vault = VaultManager::instance().getVault(uuid);
    return vault && vault->isOpen() && vault->folderManager() ? vault : nullptr;
}

// The request itself becomes the event's data, so listeners see the same uuid lists that the
// command carried. Without a vault argument the event goes out under the primary vault's uuid,
// whichever vaults were changed.
void announce(const char* name, const nlohmann::json& data, const std::string& vault = Vault::kPrimaryUuid)
{
    NotificationManager::instance().notify(name, "folder", compactJson(data), vault);
}

// The change is recorded before a sync of this one vault is requested. The callers here hold the
// vault's lock at that moment.
void markChanged(Vault& vault, int32_t flag, bool sync)
{
    vault.markDirty(flag, true);
    if (sync)
        scheduleSyncForVault(vault.getUUID());
}

// Without a string parent_uuid both lists stay empty and the tree starts at the top level. Once a
// parent is given, vault_uuid is required too, because a parent uuid is looked up only in the
// vault paired with it.
nlohmann::json listFolders(const nlohmann::json& data, const std::vector<VaultPtr>& vaults)
{
    std::string parent, owners;
    const auto it = data.find("parent_uuid");
    if (it != data.end() && it->is_string()) {
        parent = it->get<std::string>();
        owners = data.at("vault_uuid").get<std::string>();
    }
    return {{"folders", FolderProcessor::buildFolderTree(parent, vaults, "", owners)}, {"success", true}};
}

// Applies the same edit to each pair of uuid and vault, so a tag merged from several vaults
// changes in all of them. After a failure the remaining pairs are still read and tested for a name
// clash, but no more are written. One event, sent after the loop, covers all pairs.
nlohmann::json updateFolder(const nlohmann::json& data)
{
    const List uuids = keepingEmpty(textOrEmpty(data, "uuid"));
    const List vaultUuids = keepingEmpty(textOrEmpty(data, "vault_uuid"));
    bool ok = true;
    for (size_t i = 0; i < vaultUuids.size(); ++i) {
        const std::string& uuid = uuids.at(i); // a shorter list throws: the exception reply
        const VaultPtr vault = openVault(vaultUuids[i]);
        if (!vault) {
            ok = false;
            continue;
        }
        // Held until the end of this pass, so that reading the folder, testing its name and
        // storing it form one step for this vault. The next pass locks its own vault.
        auto lock = vault->lock();
        FolderManager& folders = *vault->folderManager();
        auto folder = folders.getFolder(uuid);
        // A folder that is unknown or already deleted is passed over without making the reply a
        // failure. The same goes for one whose new data the parser refuses below.
        if (!folder || folder->deleted)
            continue;
        const std::string oldTitle = folder->title;
        if (!Parser::parseFolderJSONForUpdate(data, *folder))
            continue;
        // The lookup receives only a title and a parent and cannot exclude the folder being
        // edited. Testing for a changed title first keeps an edit that leaves the name alone from
        // clashing with the folder's own entry.
        if (folder->title != oldTitle &&
            folders.checkIfFolderNameAlreadyExistsInParent(folder->title, folder->parentUuid))
            return {{"error", kNameTaken}, {"error_code", ErrorCode::kNameTaken}};
        if (!ok)
            continue;
        if (folders.updateFolder(*folder))
            markChanged(*vault, DirtyFolders, true);
        else
            ok = false;
    }
    if (ok)
        announce("folder_changed", data);
    return {{"success", ok}};
}

// Deletes pair by pair and stops writing at the first failure. The event is sent only when no pair
// failed.
nlohmann::json deleteFolder(const nlohmann::json& data)
{
    const List uuids = keepingEmpty(textOrEmpty(data, "uuid"));
    if (uuids.empty())
        return makeErrorResult(formatString("-%s- key not found.", "uuid"), ErrorCode::kFailed);
    const List vaultUuids = keepingEmpty(textOrEmpty(data, "vault_uuid"));
    bool ok = true;
    for (size_t i = 0; i < vaultUuids.size(); ++i) {
        // Read before the test of ok, so a uuid list shorter than the vault list throws even after
        // an earlier pair has failed.
        const std::string& uuid = uuids.at(i);
        if (!ok)
            continue;
        const VaultPtr vault = openVault(vaultUuids[i]);
        if (!vault) {
            ok = false;
            continue;
        }
        auto lock = vault->lock();
        if (vault->folderManager()->deleteFolders({uuid}))
            markChanged(*vault, DirtyFolders, true);
        else
            ok = false;
    }
    if (ok)
        announce("folder_removed", data);
    return {{"success", ok}};
}

// Serves as the depth of a tag when sorting: a path without a colon gives 0 and "a:b:c" gives 2.
size_t colons(const nlohmann::json& folder)
{
    const std::string path = folder.value("path", "");
    return static_cast<size_t>(std::count(path.begin(), path.end(), ':'));
}

// Returns one node per full path. The first vault in the list that holds a path supplies the node;
// unlike in the folder tree, the uuids of the other vaults are not joined to it.
nlohmann::json matchingTags(const nlohmann::json& data, const std::vector<VaultPtr>& vaults)
{
    const std::string search = textOrEmpty(data, "search_text");
    const std::string parentPath = textOrEmpty(data, "parent_path");
    nlohmann::json result = nlohmann::json::array();
    std::set<std::string> seen;
    for (const auto& vault : vaults) {
        if (!vault || !vault->isOpen())
            continue;
        auto lock = vault->lock();
        FolderManager* folders = vault->folderManager();
        if (!folders)
            continue;
        for (const auto& uuid : folders->getMatchingTags(search)) {
            const auto folder = folders->getFolder(uuid);
            if (!folder)
                continue;
            const std::string fullName = folders->getFullNameForTag(uuid);
            // An empty parent_path lets every match through; otherwise the full name has to begin
            // with that text.
            if (!parentPath.empty() && fullName.compare(0, parentPath.size(), parentPath) != 0)
                continue;
            if (!seen.insert(fullName).second)
                continue;
            nlohmann::json json = folder->toJSON();
            json["path"] = fullName;
            result.push_back(std::move(json));
        }
    }
    // Shallow tags come first: "b" with no colon precedes "a:x" with one. The sort is stable, so
    // tags of equal depth stay in the order in which the vaults yielded them.
    std::stable_sort(result.begin(), result.end(),
                     [](const nlohmann::json& a, const nlohmann::json& b) { return colons(a) < colons(b); });
    return {{"folders", result}, {"success", true}};
}

// Both lists are split by the same rule so that the i-th tag stays with the
// i-th vault; a pair the store cannot count adds nothing rather than -1.
nlohmann::json countItems(const nlohmann::json& data)
{
    const auto uuid = data.find("uuid");
    if (uuid == data.end() || uuid->is_null())
        return makeErrorResult("Folder UUID not found in data.", ErrorCode::kFailed);
    if (!uuid->is_string())
        return makeErrorResult(kMalformed, ErrorCode::kFailed);
    const List vaultUuids = keepingEmpty(data.at("vault_uuid").get<std::string>());
    const List uuids = keepingEmpty(uuid->get<std::string>());
    int32_t total = 0;
    for (size_t i = 0; i < vaultUuids.size(); ++i) {
        const std::string& tag = uuids.at(i);
        const VaultPtr vault = openVault(vaultUuids[i]);
        // An empty uuid only fills its position: "t1,,t3" against "v1,v2,v3" counts t1 in v1 and
        // t3 in v3. A vault that is not open is left out of the total and does not fail the reply.
        if (!vault || tag.empty())
            continue;
        auto lock = vault->lock();
        const int count = vault->folderManager()->getChildItemCount(tag);
        // Counts of 3, -1 and 4 add up to 7.
        if (count > 0)
            total += count;
    }
    return {{"count", total}, {"success", true}};
}

// Adds the folder to each listed vault. An empty parent list is accepted and leaves the parent as
// the parser set it. After one pair fails, later pairs are still checked but not added.
nlohmann::json addFolder(const nlohmann::json& data)
{
    const List parents = droppingEmpty(data.at("parent_uuid").get<std::string>());
    const List vaultUuids = droppingEmpty(data.at("parent_vault_uuid").get<std::string>());
    // The i-th parent belongs to the i-th vault: a short parent list cannot be paired.
    if (!parents.empty() && parents.size() < vaultUuids.size())
        return makeErrorResult("Folder attributes are missing or malformed.", ErrorCode::kFailed);
    nlohmann::json reply = nlohmann::json::object();
    bool ok = true;
    for (size_t i = 0; i < vaultUuids.size(); ++i) {
        // Parsed anew on each pass, because the parent uuid written into the folder below differs
        // from vault to vault.
        auto folder = Parser::parseFolderJSON(data);
        if (!folder)
            return makeErrorResult("Folder attributes are missing or malformed.", ErrorCode::kFailed);
        if (!parents.empty())
            folder->parentUuid = parents[i];
        const VaultPtr vault = openVault(vaultUuids[i]);
        if (!vault) {
            ok = false;
            reply["error"] = CommandText::kVaultNotOpened;
            continue;
        }
        auto lock = vault->lock();
        FolderManager& folders = *vault->folderManager();
        if (folders.checkIfFolderNameAlreadyExistsInParent(folder->title, folder->parentUuid)) {
            reply["error"] = kNameTaken;
            reply["error_code"] = ErrorCode::kNameTaken;
            ok = false;
            continue;
        }
        // Testing ok first keeps addFolder from running after a failure; control then drops to the
        // error branch below. Each added folder is announced at once, so two vaults give two
        // events, where an update sends one for all.
        if (ok && folders.addFolder(*folder)) {
            vault->markDirty(DirtyFolders, true);
            announce("folder_added", data);
            scheduleSyncForVault(vault->getUUID());
            continue;
        }
        ok = false;
        if (!folders.lastError().empty())
            reply["error"] = folders.lastError();
    }
    reply["success"] = ok;
    return reply;
}

// The checks and grouping shared by linking and unlinking; an error reply, or
// null with the groups (vault uuid to item uuids) and the two lists filled.
nlohmann::json readItemLinks(const nlohmann::json& data, std::map<std::string, List>& groups, List& tags,
                             List& vaultUuids)
{
    if (isMissing(data, "item_meta_list"))
        return makeErrorResult("Item UUID not found in data.", ErrorCode::kFailed);
    if (isMissing(data, "uuid"))
        return makeErrorResult("Folder UUID not found in data.", ErrorCode::kFailed);
    if (isMissing(data, "vault_uuid"))
        return makeErrorResult("Vault UUID not found in data.", ErrorCode::kFailed);
    // A vault_uuid that is not a string is not answered here: reading it on the next line throws.
    if (!data.at("uuid").is_string() || !data.at("item_meta_list").is_array())
        return makeErrorResult(kMalformed, ErrorCode::kFailed);
    vaultUuids = droppingEmpty(data.at("vault_uuid").get<std::string>());
    tags = droppingEmpty(data.at("uuid").get<std::string>());
    // Items a of v1, b of v2 and c of v1 become the groups v1 with a and c, and v2 with b, so each
    // vault is locked and written once.
    for (const auto& item : data.at("item_meta_list"))
        groups[item.at("vault_uuid").get<std::string>()].push_back(item.at("uuid").get<std::string>());
    // This converts to a JSON null, which linkItems tests to tell success from an error reply.
    return nullptr;
}

// Links or unlinks the items vault by vault, in the order of the vault uuids, since the groups sit
// in a sorted map. After the first failure no further group is written.
nlohmann::json linkItems(const nlohmann::json& data, bool add)
{
    std::map<std::string, List> groups;
    List tags, vaultUuids;
    const nlohmann::json refused = readItemLinks(data, groups, tags, vaultUuids);
    if (!refused.is_null())
        return refused;
    bool ok = true;
    for (const auto& group : groups) {
        // The position of the vault in its list selects the tag: with tags "t1,t2" and vaults
        // "v1,v2", items of v2 are found at index 1 and go with t2. A group whose vault is not
        // listed is skipped and does not fail the reply.
        const auto at = std::find(vaultUuids.begin(), vaultUuids.end(), group.first);
        if (at == vaultUuids.end())
            continue;
        const std::string& tag = tags.at(static_cast<size_t>(at - vaultUuids.begin()));
        if (!ok)
            continue;
        const VaultPtr vault = openVault(group.first);
        if (!vault) {
            ok = false;
            continue;
        }
        auto lock = vault->lock();
        FolderManager& folders = *vault->folderManager();
        const bool done = add ? folders.addItemsToFolder(group.second, tag, currentTimeSeconds())
                              : folders.removeItemsFromFolder(group.second, tag);
        if (!done) {
            ok = false;
            continue;
        }
        vault->markDirty(DirtyFolderItems, true);
        // Unlinking is announced for each vault under that vault's uuid as soon as it is done.
        // Linking is announced once, after all groups have succeeded.
        if (!add)
            announce("items_removed_folder", data, vault->getUUID());
    }
    if (add && ok)
        announce("items_added_folder", data);
    return {{"success", ok}};
}

nlohmann::json folderNames(const nlohmann::json& data)
{
    const auto uuid = data.find("uuid");
    if (uuid == data.end() || !uuid->is_string())
        return makeErrorResult("Item UUID not found or is not a string.", ErrorCode::kFailed);
    const VaultPtr vault = openVault(data.at("vault_uuid").get<std::string>());
    if (!vault)
        return {{"success", false}};
    auto lock = vault->lock();
    nlohmann::json list = vault->folderManager()->getFoldersOfItemWithParents(uuid->get<std::string>());
    // The reply carries an array even when the store returns another kind of value, such as null.
    if (!list.is_array())
        list = nlohmann::json::array();
    return {{"foldernames", list}, {"success", true}};
}

// Only the first uuid and the first vault are used. That is enough for a merged tag, because its
// uuids were joined for having the same full path. The vault is sought in the caller's list, and
// one without a folder store ends the search with a failure reply.
nlohmann::json fullNameForTag(const nlohmann::json& data, const std::vector<VaultPtr>& vaults)
{
    const List uuids = droppingEmpty(data.at("uuid").get<std::string>());
    const List vaultUuids = droppingEmpty(data.at("vault_uuid").get<std::string>());
    if (uuids.empty() || vaultUuids.empty())
        return {{"success", false}};
    for (const auto& vault : vaults) {
        if (!vault || vault->getUUID() != vaultUuids.front())
            continue;
        auto lock = vault->lock();
        FolderManager* folders = vault->folderManager();
        if (!folders)
            break;
        return {{"name", folders->getFullNameForTag(uuids.front())}, {"success", true}};
    }
    return {{"success", false}};
}

} // namespace

// Handlers that receive `vaults` see only the caller's selection; the rest reach their vaults
// through the vault manager and ignore that list.
nlohmann::json FolderProcessor::processCommand(const std::string& action, const nlohmann::json& data,
                                               const std::vector<std::shared_ptr<Vault>>& vaults)
{
    if (action == "list")
        return listFolders(data, vaults);
    if (action == "update_folder")
        return updateFolder(data);
    if (action == "delete_folder")
        return deleteFolder(data);
    if (action == "get_matching_tags")
        return matchingTags(data, vaults);
    if (action == "count")
        return countItems(data);
    if (action == "add_folder")
        return addFolder(data);
    if (action == "add_item_folders")
        return linkItems(data, true);
    if (action == "remove_item_folders")
        return linkItems(data, false);
    if (action == "get_folder_names")
        return folderNames(data);
    if (action == "get_full_name_for_tag")
        return fullNameForTag(data, vaults);
    return makeErrorResult(formatString("Unknown action:'%s' for type 'Folder'.", action.c_str()), ErrorCode::kFailed);
}

} // namespace Kelvra
