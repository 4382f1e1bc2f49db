// The own export document of a whole vault or of a selection of items.
#include "export/VaultExport.h"

#include "records/Folder.h"
#include "records/FolderManager.h"
#include "records/Item.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {

std::string dump(const nlohmann::json& document, int indent)
{
    // The replace handler turns invalid UTF-8 into U+FFFD; the default handler would throw and
    // lose the whole export over one bad string. Valid non-ASCII text stays as it is because the
    // third argument is false.
    return document.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool showsCustomIcon(const Item& item) { return item.icon.type == Icon::Custom && !item.icon.uuid.empty(); }

// Appends the items that load (and, unless items-only, their custom icons,
// repeated per item) to the document's arrays.
void appendItems(const std::vector<std::string>& uuids, Vault& vault, bool itemsOnly, nlohmann::json& items,
                 nlohmann::json& icons)
{
    // Not tested for null: exportVaultToJSON() has checked the manager and holds the vault's lock
    // before it calls this.
    ItemManager* manager = vault.itemManager();
    for (const auto& uuid : uuids) {
        // An item that does not load is left out without an error, so three uuids may give two
        // objects.
        const auto item = manager->getItem(uuid);
        if (!item)
            continue;
        items.push_back(itemToExportJSON(*item, vault, itemsOnly));
        if (!itemsOnly && showsCustomIcon(*item))
            icons.push_back(customIconToExportJSON(vault, item->icon.uuid));
    }
}

// Works for a list of pointers to anything with a uuid. Only the uuids are used, since
// appendItems() loads each full item itself.
template <typename MetaList>
std::vector<std::string> uuidsOf(const MetaList& metas)
{
    std::vector<std::string> uuids;
    uuids.reserve(metas.size());
    for (const auto& meta : metas)
        uuids.push_back(meta->uuid);
    return uuids;
}

} // namespace

std::string exportVaultToJSON(const std::shared_ptr<Vault>& vault, bool itemsOnly, bool includeTrashed,
                              bool includeArchived)
{
    if (!vault)
        return {};
    // Taken before the isOpen() test and held until the return, so the test and all reads happen
    // under one lock.
    const auto lock = vault->lock();
    ItemManager* manager = vault->itemManager();
    if (!vault->isOpen() || !manager)
        return {};
    nlohmann::json items = nlohmann::json::array();
    nlohmann::json icons = nlohmann::json::array();
    appendItems(uuidsOf(manager->getAllActiveItems()), *vault, itemsOnly, items, icons);

    // Trashed uuids come first and archived ones after them, so their items follow the active ones
    // in the document.
    std::vector<std::string> others;
    if (includeTrashed)
        others = manager->getTrashedItemUUIDs();
    if (includeArchived) {
        const auto archived = manager->getArchivedItemUUIDs();
        others.insert(others.end(), archived.begin(), archived.end());
    }
    if (!others.empty())
        appendItems(uuidsOf(manager->getItemsForUUIDs(others, false)), *vault, itemsOnly, items, icons);

    nlohmann::json folders = nlohmann::json::array();
    if (FolderManager* tags = vault->folderManager())
        for (const auto& folder : tags->getAllFolders())
            if (!folder->deleted)
                folders.push_back(folderToExportJSON(*folder));

    // Starting from an object makes an open but empty vault give "{}", distinct from the empty
    // text returned for one that is not open.
    nlohmann::json document = nlohmann::json::object();
    if (!items.empty())
        document["items"] = std::move(items);
    if (!folders.empty())
        document["folders"] = std::move(folders);
    if (!itemsOnly && !icons.empty())
        document["custom_icons"] = std::move(icons);
    return dump(document, 4);
}

std::string exportSelectedItemsToJSON(const nlohmann::json& selection, bool itemsOnly)
{
    nlohmann::json items = nlohmann::json::array();
    nlohmann::json icons = nlohmann::json::array();
    auto& registry = VaultManager::instance();
    // Entries may name different vaults, in any order; the output follows the selection. An entry
    // whose vault is unknown or closed, or whose item does not load, is skipped and the others
    // still go out.
    for (const auto& entry : selection) {
        // value() throws the JSON library's type error for an entry that is no object.
        const std::string vaultUuid = entry.value("vault_uuid", std::string());
        const std::string uuid = entry.value("uuid", std::string());
        const auto vault = registry.getVault(vaultUuid);
        if (!vault)
            continue;
        // Lives for one pass of the loop, so this function holds the lock of one entry's vault at
        // a time, and a vault named twice is locked again.
        const auto lock = vault->lock();
        ItemManager* manager = vault->itemManager();
        if (!vault->isOpen() || !manager)
            continue;
        const auto item = manager->getItem(uuid);
        if (!item)
            continue;
        items.push_back(itemToExportJSON(*item, *vault, itemsOnly));
        if (!itemsOnly && showsCustomIcon(*item)) {
            // An icon without bytes comes back as {} and is left out, so the item may name an icon
            // that "custom_icons" does not hold.
            auto icon = customIconToExportJSON(*vault, item->icon.uuid);
            if (!icon.empty())
                icons.push_back(std::move(icon));
        }
    }
    nlohmann::json document = nlohmann::json::object();
    if (!items.empty())
        document["items"] = std::move(items);
    if (!itemsOnly && !icons.empty())
        document["custom_icons"] = std::move(icons);
    // An indent of -1 puts the document on a single line.
    return dump(document, -1);
}

} // namespace Kelvra
