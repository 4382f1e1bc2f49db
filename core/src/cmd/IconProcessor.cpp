/*
 * Answers icon commands by action name: listing, finding, saving, deleting and copying custom
 * icons, and looking up site-icon addresses. Listing and lookup walk the vaults they are given,
 * saving uses the first of them, while deleting and copying find their vaults through
 * VaultManager. A vault's icon manager is used under that vault's lock, and stored changes lead to
 * a dirty mark and a scheduled sync. Expected failures come back as JSON replies, but a value of
 * the wrong JSON type that is not checked first makes the JSON library throw.
 */
#include "cmd/IconProcessor.h"

#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "favicon/FaviconController.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/IconManager.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/JsonText.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace Kelvra {

namespace {

using VaultPtr = std::shared_ptr<Vault>;

constexpr const char* kNoUuid = "Icon uuid is not found or is not a string.";

// The pointer goes into data, so it is valid only while that object lives unchanged. A missing key
// and a value of another type both give null, which the callers answer with kNoUuid.
const std::string* iconUuid(const nlohmann::json& data)
{
    const auto it = data.find("icon_uuid");
    return it != data.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A missing key gives an empty string, but a value that is present and not a string, null
// included, makes get throw.
std::string textOr(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it == data.end() ? std::string() : it->get<std::string>();
}

// Both callers hold the vault's lock. The flag is set before the sync is scheduled, so a sync that
// starts at once already finds the change marked.
void markIconsChanged(Vault& vault)
{
    vault.markDirty(DirtyCustomIcons, true);
    scheduleSyncForVault(vault.getUUID());
}

nlohmann::json allCustomIcons(const nlohmann::json& data, const std::vector<VaultPtr>& vaults)
{
    const auto type = data.find("type");
    if (type == data.end() || !type->is_number())
        return makeErrorResult("Icon Type is not found or is not a number.", ErrorCode::kFailed);
    const int32_t kind = type->get<int32_t>();
    struct Entry {
        int64_t updatedAt;
        nlohmann::json json;
    };
    std::vector<Entry> entries;
    // copyIcon keeps the uuid, so one icon can turn up in several vaults. The first vault in the
    // list that has it wins, even if a later one holds a newer copy.
    std::set<std::string> seen;
    for (const auto& vault : vaults) {
        auto lock = vault->lock();
        IconManager* icons = vault->iconManager();
        if (!icons)
            continue;
        for (const auto& icon : icons->getAllCustomIcons(kind))
            if (seen.insert(icon.uuid).second)
                entries.push_back(
                    {icon.updatedAt, {{"path", icon.path}, {"uuid", icon.uuid}, {"vault_uuid", vault->getUUID()}}});
    }
    // Newest first; equal times keep the order in which they were found. Times 50, 90, 50 come out
    // as 90, then the two 50s with the earlier vault's icon ahead.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.updatedAt > b.updatedAt; });
    nlohmann::json list = nlohmann::json::array();
    for (auto& entry : entries)
        list.push_back(std::move(entry.json));
    return {{"icons", list}};
}

nlohmann::json getIcon(const nlohmann::json& data, const std::vector<VaultPtr>& vaults)
{
    const std::string* uuid = iconUuid(data);
    if (!uuid)
        return makeErrorResult(kNoUuid, ErrorCode::kFailed);
    for (const auto& vault : vaults) {
        auto lock = vault->lock();
        IconManager* icons = vault->iconManager();
        if (!icons)
            continue;
        // An empty path means that this vault has no answer, so the next one is tried; the first
        // vault with a path ends the search.
        const std::string path = icons->getCustomIconPath(*uuid);
        if (!path.empty())
            return {{"path", path}, {"success", true}};
    }
    return makeErrorResult("Icon not found for given uuid.", ErrorCode::kFailed);
}

nlohmann::json saveIcon(const nlohmann::json& data, Vault& vault)
{
    const std::string* uuid = iconUuid(data);
    if (!uuid)
        return makeErrorResult(kNoUuid, ErrorCode::kFailed);
    const std::string path = data.at("path").get<std::string>();
    // The size is checked before the bytes are read: a huge file is never loaded.
    const int64_t size = Utility::getFileSize(path);
    // Zero counts as not found, so an empty file gets the same reply as a missing one. With the
    // limit at 100,000, a file of 99,999 bytes passes and one of 100,000 is refused.
    if (size <= 0)
        return makeErrorResult("file not found on path.", ErrorCode::kFailed);
    if (size >= IconProcessor::kMaxIconBytes)
        return makeErrorResult("Icon data size is greater than expected. " + std::to_string(size),
                               ErrorCode::kIconTooLarge);
    const auto bytes = Utility::readDataFromfilePath(path);
    if (!bytes || bytes->length <= 0)
        return makeErrorResult("file not found on path.", ErrorCode::kFailed);
    // The file can change between the size query and the read, so the limit is applied again to
    // the bytes really loaded.
    if (bytes->length >= IconProcessor::kMaxIconBytes)
        return makeErrorResult("Icon data size is greater than expected. " + std::to_string(bytes->length),
                               ErrorCode::kIconTooLarge);
    const auto type = data.find("type");
    const int32_t kind = type != data.end() ? type->get<int32_t>() : 0;
    // Taken only after the file has been read, so slow disk access does not block other users of
    // the vault.
    auto lock = vault.lock();
    IconManager* icons = vault.iconManager();
    const bool ok = icons && icons->addOrUpdateIcon(*uuid, bytes.get(), kind, currentTimeSeconds());
    if (ok) {
        // The shared cache file would keep serving the replaced picture.
        IconManager::removeCachedIcon(*uuid);
        markIconsChanged(vault);
    }
    return {{"success", ok}};
}

nlohmann::json deleteIcon(const nlohmann::json& data)
{
    const std::string* uuid = iconUuid(data);
    if (!uuid)
        return makeErrorResult(kNoUuid, ErrorCode::kFailed);
    // Read once, so the item events of all vaults are built with the same setting.
    const bool favicons = SecureSettings::instance().favUrlIconsEnabled();
    bool ok = true;
    auto& manager = VaultManager::instance();
    for (const auto& vault : manager.getOpenVaults()) {
        auto lock = vault->lock();
        IconManager* icons = vault->iconManager();
        ItemManager* items = vault->itemManager();
        if (!icons || !items)
            continue;
        if (ok)
            ok = icons->deleteIcon(*uuid);
        IconManager::removeCachedIcon(*uuid);
        // The uuids returned here select the items to announce, one event each, so that screens
        // showing the deleted icon can redraw.
        const auto changed = items->removeCustomIconFromItems(*uuid);
        vault->markDirty(DirtyCustomIcons, true);
        for (const auto& item : items->getItemsForUUIDs(changed, false))
            NotificationManager::instance().notify(
                "itemchanged", "item", compactJson(Parser::itemMetaToJSON(*item, favicons)), vault->getUUID());
        scheduleSyncForVault(vault->getUUID());
    }
    // Runs after the loop, when no vault lock from it is held any more. However many vaults used
    // the icon, a single reload event is sent.
    if (!manager.resetVaultsUsingIcon(*uuid).empty())
        NotificationManager::instance().notify("reload", "vault", "{}", "primary");
    return {{"success", ok}};
}

nlohmann::json favUrlForDomain(const nlohmann::json& data)
{
    // The reply starts as a copy of the request, so the caller gets its own keys back beside the
    // result.
    nlohmann::json reply = data;
    const std::string domain = textOr(data, "domain");
    const auto replace = data.find("replace_prev_favicon");
    const bool force = replace != data.end() && replace->get<bool>();
    const std::string url = FaviconController::instance().getOrFetchFavUrlForDomain(domain, reply, force);
    reply["fav_url"] = url;
    const auto it = reply.find("domain");
    // Success depends on the domain key in the reply after the controller call, not on the
    // address: an empty fav_url can come with success true.
    reply["success"] = it != reply.end() && !it->is_null();
    return reply;
}

nlohmann::json copyIcon(const nlohmann::json& data)
{
    const std::string target = textOr(data, "target_vault_uuid");
    const std::string source = textOr(data, "src_vault_uuid");
    const std::string uuid = textOr(data, "uuid");
    const auto type = data.find("type");
    const int32_t kind = type != data.end() ? type->get<int32_t>() : 0;
    if (uuid.empty() || target.empty())
        return {{"success", false}};
    auto& manager = VaultManager::instance();
    const VaultPtr from = manager.getVault(source);
    const VaultPtr to = manager.getVault(target);
    if (!from || !to || !from->isOpen() || !to->isOpen())
        return {{"success", false}};
    // The bytes are taken out under the source's lock, which ends with this block before the
    // target's lock is taken. Holding both could deadlock two copies running in opposite
    // directions.
    std::unique_ptr<SecureMemory::ByteArray> bytes;
    {
        auto lock = from->lock();
        if (IconManager* icons = from->iconManager())
            bytes = icons->getIconData(uuid);
    }
    if (!bytes || bytes->length <= 0)
        return {{"success", false}};
    auto lock = to->lock();
    IconManager* icons = to->iconManager();
    // The copy keeps the uuid and gets the current time, and its kind comes from the request (0 if
    // absent), not from the source icon.
    const bool ok = icons && icons->addOrUpdateIcon(uuid, bytes.get(), kind, currentTimeSeconds());
    markIconsChanged(*to);
    return {{"success", ok}};
}

} // namespace

nlohmann::json IconProcessor::processCommand(const std::string& action, const nlohmann::json& data,
                                             const std::vector<std::shared_ptr<Vault>>& vaults)
{
    // at throws std::out_of_range on an empty list, so every action needs at least one vault, even
    // those that do not use it.
    const VaultPtr& first = vaults.at(0);
    if (action == "get_all_custom_icons")
        return allCustomIcons(data, vaults);
    if (action == "get_icon")
        return getIcon(data, vaults);
    if (action == "save_icon")
        return saveIcon(data, *first);
    // The given vaults play no part: deletion covers all the vaults that VaultManager has open.
    if (action == "delete_icon")
        return deleteIcon(data);
    if (action == "get_fav_url_for_domain")
        return favUrlForDomain(data);
    if (action == "retry_all_favicons") {
        FaviconController::instance().queueFavUrlFetch(7, nlohmann::json::object());
        return {{"success", true}};
    }
    // Despite its name, this action reports no status; it starts a retry and answers success
    // whatever comes of it.
    if (action == "get_last_status_favicon") {
        FaviconController::instance().retryFailedQuery();
        return {{"success", true}};
    }
    if (action == "copy_icon_vault")
        return copyIcon(data);
    return makeErrorResult("Unknown Value:'" + action + "' for key -Action-.", ErrorCode::kFailed);
}

} // namespace Kelvra
