// The events that tell the screens an item changed.
#include "cmd/ItemProcessor.h"

#include "alerts/AlertManager.h"
#include "codec/Parser.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "records/ItemMeta.h"
#include "settings/SecureSettings.h"
#include "utils/JsonText.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

namespace Kelvra {

namespace {

// What publish does once the event is out. Sync is part of both values other than Nothing.
enum class After { Nothing, Sync, AlertAndSync };

// Common path of all the item events. If the vault has no item manager or the uuid finds no item,
// it returns silently: no event, no alert and no sync. The item must therefore be stored before
// its event is published.
void publish(const std::string& itemUuid, Vault& vault, const char* name, const char* group, After after)
{
    ItemManager* items = vault.itemManager();
    if (!items)
        return;
    const auto item = items->getItemByUuid(itemUuid);
    if (!item)
        return;
    const bool favUrls = SecureSettings::instance().favUrlIconsEnabled();
    NotificationManager::instance().notify(name, group, compactJson(Parser::itemMetaToJSON(*item, favUrls)),
                                           vault.getUUID());
    // The alert needs the stored item's category, which is why only the uuid has to be passed in.
    if (after == After::AlertAndSync)
        AlertManager::getInstance().handleItemAdded(item->category, vault.getUUID());
    if (after != After::Nothing)
        scheduleSyncForVault(vault.getUUID());
}

} // namespace

void ItemProcessor::notifyItemAdded(const std::string& itemUuid, Vault& vault)
{
    publish(itemUuid, vault, "item_added", "item", After::AlertAndSync);
}

void ItemProcessor::notifyItemFolderChanged(const std::string& itemUuid, Vault& vault)
{
    // The event goes to the "folder" group and schedules no sync, so a caller that needs one must
    // arrange it itself.
    publish(itemUuid, vault, "item_folder_changed", "folder", After::Nothing);
}

void ItemProcessor::notifyItemChanged(const std::string& itemUuid, Vault& vault)
{
    publish(itemUuid, vault, "itemchanged", "item", After::Sync);
}

void ItemProcessor::notifyItemRestored(const std::string& itemUuid, Vault& vault)
{
    publish(itemUuid, vault, "restore_trash", "item", After::Sync);
}

void ItemProcessor::notifyItemAttachmentChanged(const std::string& itemUuid, Vault& vault)
{
    publish(itemUuid, vault, "item_attachment_changed", "item", After::Sync);
}

} // namespace Kelvra
