/*
 * Turns calls from the screens into "icon" commands for the core and its replies into plain values
 * or list rows. Requests from the class pass through send, which answers with an empty object when
 * there is no bridge, so lists come out empty and checks come out false. copyCustomIconToVault
 * stands apart, so that other models can use it with only a bridge.
 */
#include "items/icons/CustomIconModel.h"

#include "items/services/LocalPath.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include <QJsonArray>

CustomIconModel::CustomIconModel(CommandProcessorUI* bridge, QObject* parent) : QObject(parent), bridge_(bridge) {}

QJsonObject CustomIconModel::send(const char* action, const QJsonObject& data, const QString& vaultUuid)
{
    if (!bridge_)
        return {};
    return bridge_->sendCommand({{"type", "icon"}, {"action", action}, {"data", data}, {"vault_uuid", vaultUuid}});
}

QVariantList CustomIconModel::listIcons(int iconType)
{
    // The vault name "all" makes this one request for every vault, which is why each row carries
    // its own vault_uuid.
    const QJsonObject reply = send("get_all_custom_icons", {{"type", iconType}}, "all");
    QVariantList rows;
    for (const QJsonValue& icon : reply.value("icons").toArray()) {
        const QJsonObject object = icon.toObject();
        // The prefix tells CustomIconProvider to load the rest as a file path. Passing both texts
        // to one arg() call keeps a "%1" inside a path from being replaced.
        rows.append(QVariantMap{
            {"path", QString("image://customicon/%1%2").arg("customiconpath_", object.value("path").toString())},
            {"uuid", object.value("uuid").toString()},
            {"vault_uuid", object.value("vault_uuid").toString()}});
    }
    return rows;
}

QVariantList CustomIconModel::getAllCustomIconsForVault() { return listIcons(VaultIcon); }

QVariantList CustomIconModel::getAllCustomIconsForItems() { return listIcons(ItemIcon); }

bool CustomIconModel::checkIfFavIconExistsForDomain(const QString& domain)
{
    // The core answers every named domain, with an empty address for one it has no icon of.
    const QJsonObject reply = send("get_fav_url_for_domain", {{"domain", domain}}, "all");
    return Shell::replySucceeded(reply) && !reply.value("fav_url").toString().isEmpty();
}

void CustomIconModel::saveFavIconForDomain(const QString&, const QString&, const QString&) {}

void CustomIconModel::getCustomIconWithUUID(const QString& uuid, const QString& vaultUUID)
{
    send("get_icon", {{"icon_uuid", uuid}}, vaultUUID);
}

bool CustomIconModel::saveCustomIcon(const QString& path, int iconType, const QString& vaultUUID)
{
    // Checked here as well as in send, because generateUuid below dereferences the bridge.
    if (!bridge_)
        return false;
    // A picker hands over a file URL; the core reads a path.
    const QString local = localFilePath(path);
    // Each save gets a fresh uuid, so saving the same file twice asks for two icons. When no local
    // path results, the text is sent as given.
    const QJsonObject reply =
        send("save_icon",
             {{"icon_uuid", generateUuid(*bridge_)}, {"path", local.isEmpty() ? path : local}, {"type", iconType}},
             vaultUUID);
    return Shell::replySucceeded(reply);
}

bool CustomIconModel::saveCustomIcon(const QString& path, int iconType)
{
    return saveCustomIcon(path, iconType, "primary");
}

bool CustomIconModel::deleteCustomIcon(const QString& uuid)
{
    return Shell::replySucceeded(send("delete_icon", {{"icon_uuid", uuid}}, "all"));
}

// The command is addressed to commandVaultUuid, which may differ from both the source and the
// target vault.
void copyCustomIconToVault(CommandProcessorUI& bridge, const QString& iconUuid, const QString& sourceVaultUuid,
                           const QString& targetVaultUuid, const QString& commandVaultUuid)
{
    bridge.sendCommand(
        {{"type", "icon"},
         {"action", "copy_icon_vault"},
         {"data",
          QJsonObject{{"src_vault_uuid", sourceVaultUuid}, {"target_vault_uuid", targetVaultUuid}, {"uuid", iconUuid}}},
         {"vault_uuid", commandVaultUuid}});
}
