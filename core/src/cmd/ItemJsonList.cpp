/*
 * Builds two replies for JSON clients: the rows of an item list and the counts of the sidebar. For
 * the list, the options are read once; then each vault is locked, its items are selected by
 * listItemsOfVault, and itemListToJSON keys the rows by uuid so that each option can attach its
 * extra value. The counts are summed over the vaults into shared totals, again under each vault's
 * lock, with the audit numbers taken from one tally per vault. Failures of the list become an
 * error reply, while those of the counts reach the caller as exceptions.
 */
#include "cmd/ItemJsonList.h"

#include "audit/AuditTally.h"
#include "audit/SecurityInspector.h"
#include "cmd/ItemFilters.h"
#include "cmd/ItemListReaders.h"
#include "cmd/NativeListOptions.h"
#include "codec/ErrorResult.h"
#include "codec/Parser.h"
#include "records/AttachmentManager.h"
#include "records/FolderManager.h"
#include "records/ItemField.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/Clock.h"
#include "utils/MemoryCipher.h"
#include "utils/StringUtils.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace Kelvra {

namespace {

using Vaults = std::vector<std::shared_ptr<Vault>>;
using UuidList = std::vector<std::string>;

// Keys of the item-list family take their default only when absent; a value
// of another type fails the request.
bool boolOption(const nlohmann::json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->get<bool>();
}

NativeListOptions listOptionsOf(const nlohmann::json& data)
{
    NativeListOptions options;
    const auto filter = data.find("filter");
    if (filter != data.end())
        options.filter = filter->get<std::string>();
    // The mere presence of "url" asks for the addresses, whatever its value; the two options below
    // must be true.
    options.wantUrl = data.contains("url");
    options.wantTotp = boolOption(data, "totp");
    options.wantAttachmentCount = boolOption(data, "attachment");
    // Strengths come from the tally of weak items, so they are attached only for the filter that
    // lists those.
    options.wantStrength = options.filter == "weak";
    options.multipleVaults = true;
    return options;
}

// The length is passed explicitly, so a zero byte inside the value does not cut the text short.
// The value pointer is dereferenced unchecked; the caller tests isValid() first.
std::string valueText(const ItemField& field) { return std::string(field.value->data(), field.value->size()); }

// Narrowed to the type of the counters it is added to.
int32_t size(const UuidList& list) { return static_cast<int32_t>(list.size()); }

// Requested bucket names to their running totals, every name present.
nlohmann::json bucketTotals(const nlohmann::json* names)
{
    // Made an object explicitly, so an empty request list replies {} and not null. A name given
    // twice shares one total.
    nlohmann::json totals = nlohmann::json::object();
    if (names)
        for (const auto& name : *names)
            totals[name.get<std::string>()] = 0;
    return totals;
}

} // namespace

// Collects the rows in a map and then runs each optional lookup once for the whole list, attaching
// its results by uuid. Results for items outside the list are passed over.
nlohmann::json itemListToJSON(Vault& vault, const std::vector<std::unique_ptr<ItemMeta>>& items,
                              const NativeListOptions& options)
{
    nlohmann::json result = nlohmann::json::array();
    ItemManager* itemManager = vault.itemManager();
    if (!itemManager)
        return result;
    // By uuid: one object per item, and the same order on every run.
    std::map<std::string, nlohmann::json> byUuid;
    std::map<std::string, std::string> favDomains;
    for (const auto& item : items) {
        // A uuid that occurs twice in `items`, as when two folders share an item, overwrites its
        // earlier row and so yields one object.
        byUuid[item->uuid] = Parser::itemMetaToJSON(*item, false);
        favDomains[item->uuid] = item->icon.fav;
    }
    if (byUuid.empty())
        return result;
    if (SecureSettings::instance().favUrlIconsEnabled()) {
        // The addresses of all domains are read at once, not one query per item.
        std::set<std::string> domains;
        // The set removes repeats and items without an icon domain are left out: "a.com", "a.com"
        // and "" lead to one lookup.
        for (const auto& entry : favDomains)
            if (!entry.second.empty())
                domains.insert(entry.second);
        const auto favUrls =
            SecureSettings::instance().getFavUrlsForDomains(std::vector<std::string>(domains.begin(), domains.end()));
        // With icons enabled every row gets "fav_url", empty when no address is known; with icons
        // disabled the key is absent.
        for (auto& entry : byUuid) {
            // Both maps were filled with the same uuids, so the subscript finds an existing entry
            // and inserts nothing.
            const auto found = favUrls.find(favDomains[entry.first]);
            entry.second["fav_url"] = found == favUrls.end() ? std::string() : found->second;
        }
    }
    UuidList uuids;
    uuids.reserve(byUuid.size());
    for (const auto& entry : byUuid)
        uuids.push_back(entry.first);

    // An item without a valid url field keeps its row, only without the "url" key.
    if (options.wantUrl) {
        for (const auto& field : itemManager->getFirstFieldOfTypeInItems("url", uuids)) {
            const auto found = byUuid.find(field->itemUuid);
            if (field->isValid() && found != byUuid.end())
                found->second["url"] = valueText(*field);
        }
    }
    if (options.wantTotp) {
        // The seed is a secret: it leaves the core as protected text, like the native rows'.
        for (const auto& field : itemManager->getFirstFieldOfTypeInItems("totp", uuids)) {
            const auto found = byUuid.find(field->itemUuid);
            if (field->isValid() && found != byUuid.end())
                found->second["totp"] = MemoryCipher::instance().encryptText(*field->value);
        }
    }
    // A count of zero is not written, so a missing "att_count" in a requested list means no
    // attachments were counted.
    if (options.wantAttachmentCount && vault.attachmentManager()) {
        for (const auto& entry : vault.attachmentManager()->getAttachmentCountsForItems(uuids)) {
            const auto found = byUuid.find(entry.first);
            if (found != byUuid.end() && entry.second > 0)
                found->second["att_count"] = entry.second;
        }
    }
    // The tally covers the weak items of the vault as a whole, so entries that are not among the
    // rows are skipped.
    if (options.wantStrength && vault.securityInspector()) {
        for (const auto& entry : vault.securityInspector()->weakItemsOfTally()) {
            const auto found = byUuid.find(entry.first);
            if (found != byUuid.end())
                found->second["strength"] = entry.second;
        }
    }
    // The rows are moved out, which leaves the map unusable from here on.
    for (auto& entry : byUuid)
        result.push_back(std::move(entry.second));
    return result;
}

nlohmann::json listItemsAsJSON(const nlohmann::json& data, const Vaults& vaults)
{
    // The reply is local to this block, so an exception in the options, a filter or a row discards
    // what earlier vaults had already contributed. The client gets the full list or an error, not
    // a part of it.
    try {
        nlohmann::json reply = {{"items", nlohmann::json::array()}};
        // Read once, yet only when some vault is listed: without one, bad options fail nothing.
        const NativeListOptions options = vaults.empty() ? NativeListOptions() : listOptionsOf(data);
        for (const auto& vault : vaults) {
            // Held while the items are selected and turned into rows, so both steps see the same
            // state. It is released before the next vault is locked.
            auto lock = vault->lock();
            // A vault that is not ready is left out, and the request still succeeds.
            if (!vault->isReady())
                continue;
            for (auto& row : itemListToJSON(*vault, listItemsOfVault(vault, data), options))
                reply["items"].push_back(std::move(row));
        }
        reply["success"] = true;
        return reply;
    } catch (const std::exception& error) {
        return makeErrorResult(error.what(), ErrorCode::kFailed);
    }
}

nlohmann::json countAllItemsToJSON(const nlohmann::json& data, const Vaults& vaults)
{
    const nlohmann::json* categories = arrayMember(data, "categories");
    const nlohmann::json* folders = arrayMember(data, "folders");
    const auto auditIt = data.find("audit");
    // A non-null "audit" of whatever type asks for the audit numbers, but only an object can carry
    // the bucket lists read below.
    const bool withAudit = auditIt != data.end() && !auditIt->is_null();
    const nlohmann::json* olderthan = withAudit && auditIt->is_object() ? arrayMember(*auditIt, "olderthan") : nullptr;
    const nlohmann::json* expiring = withAudit && auditIt->is_object() ? arrayMember(*auditIt, "expiring") : nullptr;

    int32_t allitems = 0, favorites = 0, trash = 0, archived = 0, totp = 0, attachments = 0, uncategorized = 0,
            wearable = 0;
    int32_t expired = 0, weak = 0, pwned = 0, expiringSoon = 0, excluded = 0, breached = 0, twoFA = 0, identical = 0;
    // Adding up per-vault counts would miss passwords shared between vaults, so several vaults are
    // counted once in the common scope. A single vault is counted inside the loop, and only when
    // the audit is asked for.
    if (vaults.size() > 1)
        identical = identicalEntryCount("all");
    nlohmann::json categoryCounts = nlohmann::json::object();
    nlohmann::json folderCounts = nlohmann::json::object();
    nlohmann::json olderCounts = bucketTotals(olderthan);
    nlohmann::json expiringCounts = bucketTotals(expiring);
    // Each requested text is present from the start, so it is replied as 0 even when no vault can
    // be counted. The key is the whole text, which may itself be a comma-separated list.
    if (categories)
        for (const auto& entry : *categories)
            categoryCounts[entry.get<std::string>()] = 0;
    if (folders)
        for (const auto& entry : *folders)
            folderCounts[entry.get<std::string>()] = 0;

    // Read once, so that the age buckets of all vaults are measured from the same moment.
    const int64_t now = currentTimeSeconds();
    for (const auto& vault : vaults) {
        auto lock = vault->lock();
        ItemManager* items = vault->itemManager();
        SecurityInspector* inspector = vault->securityInspector();
        FolderManager* folderManager = vault->folderManager();
        // A vault that is closed or lacks one of the managers adds nothing to the totals. The
        // pointers are taken and used under its lock.
        if (!vault->isOpen() || !items || !inspector || !folderManager)
            continue;
        allitems += items->getActiveItemsCount();
        favorites += items->getFavoriteItemsCount();
        trash += items->getTrashedItemsCount();
        archived += items->getArchivedItemsCount();
        attachments += size(items->getItemUUIDsWithAttachments());
        wearable += items->getWearableItemsCount();
        const auto byCategory = items->getActiveItemCountsByCategory();
        // A category without active items has no entry in the grouped counts and must read as 0.
        auto categoryCount = [&byCategory](const std::string& category) {
            const auto found = byCategory.find(category);
            return found == byCategory.end() ? 0 : found->second;
        };
        uncategorized += categoryCount("uncategorized");
        // The counts of a comma list are added up: "c1,c2" with 3 and 4 active items adds 7 to
        // that key's total.
        for (auto& entry : categoryCounts.items())
            for (const auto& category : StringUtils::split(entry.key(), ',', -1))
                entry.value() = entry.value().get<int32_t>() + categoryCount(category);
        for (auto& entry : folderCounts.items()) {
            // Folders are joined as a set, so an item linked to several of them counts once: f1
            // with a, b and f2 with b, c give 3 for "f1,f2", not 4.
            std::set<std::string> linked;
            for (const auto& folder : StringUtils::split(entry.key(), ',', -1))
                for (auto& uuid : folderManager->getChildItemUuids(folder))
                    linked.insert(std::move(uuid));
            entry.value() = entry.value().get<int32_t>() + static_cast<int32_t>(linked.size());
        }
        // Without an audit a plain query gives the totp count; with one it comes from the tally,
        // which is why it is added in two places but once per vault.
        if (!withAudit) {
            totp += items->getTotpItemsCount();
            continue;
        }
        // Every audit number of the vault from one pass over its fields.
        std::vector<AuditBand> bands;
        const size_t soon = bandIndex(bands, inspector->expiringBand("expiring-soon"));
        // Remembers which total each band belongs to. The pointers lead into olderCounts and
        // expiringCounts, so no key may be added to or removed from those objects before the
        // totals are updated below.
        std::vector<std::pair<nlohmann::json*, size_t>> bandOfCount;
        for (auto& entry : olderCounts.items())
            bandOfCount.emplace_back(&entry.value(), bandIndex(bands, SecurityInspector::oldBand(entry.key(), now)));
        for (auto& entry : expiringCounts.items())
            bandOfCount.emplace_back(&entry.value(), bandIndex(bands, inspector->expiringBand(entry.key())));
        // All bands must be registered before this call, because their counts are read back by the
        // index each one received.
        const AuditTally tally = inspector->tally(bands);
        totp += tally.count(AuditTally::Totp);
        expired += tally.count(AuditTally::Expired);
        weak += tally.count(AuditTally::Weak);
        pwned += tally.count(AuditTally::Pwned);
        expiringSoon += tally.bandCount(soon);
        excluded += tally.count(AuditTally::Excluded);
        breached += tally.count(AuditTally::Breached);
        twoFA += tally.count(AuditTally::TwoFA);
        if (vaults.size() == 1)
            identical += identicalEntryCount(vault->getUUID());
        // The old value is kept and added to, since the same totals collect the numbers of every
        // vault.
        for (auto& [count, band] : bandOfCount)
            *count = count->get<int32_t>() + tally.bandCount(band);
    }

    // This total is taken from the primary vault alone, whichever vaults were passed in, and stays
    // 0 when that vault is missing or closed. The loop has released its locks by now, so the
    // primary is locked anew.
    int32_t total = 0;
    if (auto primary = VaultManager::instance().getPrimaryVault()) {
        auto lock = primary->lock();
        if (primary->isOpen() && primary->itemManager())
            total = primary->itemManager()->getItemsCount();
    }
    nlohmann::json audit = {
        {"weak", weak},           {"pwned", pwned},       {"expired", expired},   {"expiring-soon", expiringSoon},
        {"identical", identical}, {"excluded", excluded}, {"breached", breached}, {"twoFA", twoFA}};
    // The bucket objects appear only when the request sent the matching array; the fixed audit
    // numbers are in every reply.
    if (olderthan)
        audit["olderthan"] = std::move(olderCounts);
    if (expiring)
        audit["expiring"] = std::move(expiringCounts);
    return {{"total", total},
            {"allitems", allitems},
            {"favorites", favorites},
            {"trash", trash},
            {"archived", archived},
            {"totp", totp},
            {"attachment_items", attachments},
            {"uncategorize_count", uncategorized},
            {"wearable", wearable},
            {"categories", std::move(categoryCounts)},
            {"folders", std::move(folderCounts)},
            {"audit", std::move(audit)},
            {"success", true}};
}

} // namespace Kelvra
