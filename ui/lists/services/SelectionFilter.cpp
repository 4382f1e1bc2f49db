/*
 * Turns a sidebar selection into the "filter" key and its companion keys of a list request,
 * writing straight into the caller's object and leaving its other keys in place. A selection type
 * without a case of its own adds nothing.
 */
#include "lists/services/SelectionFilter.h"

#include "shell/enums/KelvraEnum.h"

void addSelectionFilter(QJsonObject& data, int type, const QString& uuid, const QString& vaultUuid)
{
    switch (type) {
    case KelvraEnum::SidebarSelection_Favorites:
        data.insert("filter", "favorites");
        break;
    case KelvraEnum::SidebarSelection_Categories:
        data.insert("filter", "category");
        data.insert("uuid", uuid);
        data.insert("vault_uuid", vaultUuid);
        break;
    case KelvraEnum::SidebarSelection_Folders:
        data.insert("filter", "folder");
        data.insert("uuid", uuid);
        data.insert("vault_uuid", vaultUuid);
        break;
    case KelvraEnum::SidebarSelection_Audit:
        // These five audit keys are also the filter names and pass through unchanged. The others
        // are translated: "identical" becomes "duplicate", and "old-1y-3y" becomes "olderthan"
        // with the group itself in "olderuuid". An unknown key adds no filter.
        if (uuid == "pwned" || uuid == "breached" || uuid == "twoFA" || uuid == "weak" || uuid == "excluded") {
            data.insert("filter", uuid);
        } else if (uuid == "identical") {
            data.insert("filter", "duplicate");
        } else if (uuid.startsWith("old-")) {
            data.insert("filter", "olderthan");
            data.insert("olderuuid", uuid);
        } else if (uuid == "expired") {
            // Needs its own branch: both prefixes tested below end in a dash, so "expired" matches
            // neither.
            data.insert("filter", "expired");
            data.insert("expiryuuid", uuid);
        } else if (uuid.startsWith("expire-") || uuid.startsWith("expiring-")) {
            data.insert("filter", "expiring");
            data.insert("expiryuuid", uuid);
        }
        break;
    case KelvraEnum::SidebarSelection_TOTP:
        data.insert("filter", "totp");
        break;
    case KelvraEnum::SidebarSelection_Trash:
        data.insert("filter", "trash");
        break;
    case KelvraEnum::SidebarSelection_Attachment:
        data.insert("filter", "attachment");
        break;
    case KelvraEnum::SidebarSelection_Archived:
        data.insert("filter", "archived");
        break;
    default:
        break;
    }
}
