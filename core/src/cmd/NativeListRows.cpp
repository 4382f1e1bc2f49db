#include "cmd/NativeListRows.h"

#include "audit/SecurityInspector.h"
#include "cmd/NativeListResult.h"
#include "records/AttachmentManager.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/MemoryCipher.h"
#include "utils/StringUtils.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace Kelvra {

namespace {

std::vector<std::string> textElements(const nlohmann::json& data, const char* key)
{
    std::vector<std::string> texts;
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return texts;
    for (const auto& element : *it)
        texts.push_back(element.get<std::string>());
    return texts;
}

} // namespace

NativeListOptions parseNativeListOptions(const nlohmann::json& data, bool multipleVaults)
{
    NativeListOptions options;
    if (data.contains("filter"))
        options.filter = data.at("filter").get<std::string>();
    if (data.contains("search_text"))
        options.searchText = data.at("search_text").get<std::string>();
    if (data.contains("options"))
        options.searchOptions = data.at("options").get<int32_t>();
    options.wantUrl = data.contains("url");
    options.wantTotp = data.contains("totp");
    options.wantAttachmentCount = data.contains("attachment");
    options.wantStrength = options.filter == "weak";
    options.wantExpiry = options.filter == "expiring";
    options.multipleVaults = multipleVaults;
    return options;
}

NativeCountOptions parseNativeCountOptions(const nlohmann::json& data, bool multipleVaults)
{
    NativeCountOptions options;
    options.multipleVaults = multipleVaults;
    if (data.contains("filter"))
        options.filter = data.at("filter").get<std::string>();
    if (data.contains("SHOULD_COUNT"))
        options.shouldCount = data.at("SHOULD_COUNT").get<bool>();
    if (!options.shouldCount)
        return options;
    for (const auto& pair : textElements(data, "folders")) {
        const auto sides = StringUtils::split(pair, ':', -1);
        if (sides.size() == 2)
            options.folderPairs.emplace_back(sides[0], sides[1]);
    }
    options.expiringBuckets = textElements(data, "expiring");
    options.olderthanBuckets = textElements(data, "olderthan");
    return options;
}

void buildNativeListRows(Vault& vault, const std::vector<std::unique_ptr<ItemMeta>>& items,
                         const NativeListOptions& options, std::vector<NativeListRow>& rows)
{
    std::map<std::string, NativeListRow> byUuid;
    std::set<std::string> favDomains;
    for (const auto& item : items) {
        if (!item || byUuid.count(item->uuid))
            continue;
        NativeListRow row;
        row.uuid = item->uuid;
        row.vault_uuid = item->vaultUuid;
        row.title = item->title;
        row.category = item->category;
        row.subtitle = item->subtitle;
        row.fav_url = item->icon.fav;
        row.icon = item->icon.toJSONString();
        row.initial = item->duplicateGroup;
        row.favorite = item->favorite;
        row.trashed = item->trashed;
        row.archived = item->archived;
        row.wearable = item->wearable;
        row.usage_count = item->usageCount;
        row.last_used = item->lastUsed;
        row.meta_updated_at = item->metaUpdatedAt;
        row.field_updated_at = item->fieldUpdatedAt;
        row.created_at = item->createdAt;
        if (!item->icon.fav.empty())
            favDomains.insert(item->icon.fav);
        byUuid.emplace(item->uuid, std::move(row));
    }
    if (byUuid.empty())
        return;

    // fav_url holds the domain until the addresses of all domains are read at once.
    const auto favUrls =
        SecureSettings::instance().getFavUrlsForDomains(std::vector<std::string>(favDomains.begin(), favDomains.end()));
    for (auto& entry : byUuid) {
        const auto found = favUrls.find(entry.second.fav_url);
        entry.second.fav_url = found == favUrls.end() ? std::string() : found->second;
    }

    ItemManager& itemManager = *vault.itemManager();
    if (options.wantUrl) {
        const auto urls = itemManager.getUUIDsAndFirstFieldValueOfAllItems("url");
        for (auto& entry : byUuid) {
            const auto found = urls.find(entry.first);
            if (found != urls.end())
                entry.second.url = found->second;
        }
    }
    if (options.wantTotp) {
        // The seed is a secret: rows carry it as protected text, like every command reply.
        const auto seeds = itemManager.getUUIDsAndFirstFieldValueOfAllItems("totp");
        for (auto& entry : byUuid) {
            const auto found = seeds.find(entry.first);
            if (found != seeds.end())
                entry.second.totp = MemoryCipher::instance().encrypt(found->second);
        }
    }
    std::vector<std::string> uuids;
    uuids.reserve(byUuid.size());
    for (const auto& entry : byUuid)
        uuids.push_back(entry.first);
    if (options.wantAttachmentCount) {
        const auto counts = vault.attachmentManager()->getAttachmentCountsForItems(uuids);
        for (auto& entry : byUuid) {
            const auto found = counts.find(entry.first);
            entry.second.att_count = found == counts.end() ? 0 : found->second;
        }
    }
    if (options.wantStrength) {
        const auto weak = vault.securityInspector()->getWeakItemUUIDs();
        for (auto& entry : byUuid) {
            const auto found = weak.find(entry.first);
            entry.second.strength = found == weak.end() ? 0 : found->second;
        }
    }
    if (options.wantExpiry) {
        const auto days = vault.securityInspector()->getExpiringRemainingDaysOfItems();
        for (auto& entry : byUuid) {
            const auto found = days.find(entry.first);
            entry.second.expiring_in = found == days.end() ? -1 : found->second;
        }
    }
    rows.reserve(rows.size() + byUuid.size());
    for (auto& entry : byUuid)
        rows.push_back(std::move(entry.second));
}

} // namespace Kelvra
