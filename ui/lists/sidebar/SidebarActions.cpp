// The user's operations on sidebar entries: tags, categories, drops and the trash.
#include "lists/sidebar/SidebarModel.h"

#include "lists/services/TagName.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/time/Clock.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>

namespace {

// The error code that nameResult answers with the caller's own "already exists" text.
constexpr int kNameTaken = -999;

QString tr(const char* text) { return QCoreApplication::translate("SidebarModel", text); }

// What the user reads of a refusal: the core's own message when it gave one.
QString failureText(const QJsonObject& reply)
{
    const QString message = reply.value("error").toString();
    if (!message.isEmpty())
        return message;
    return tr("Something went wrong. Error %1").arg(reply.value("error_code").toInt());
}

// An empty result means success. `takenText` is the untranslated source text; it is looked up
// here, in the same "SidebarModel" context as the other messages.
QString nameResult(const QJsonObject& reply, const char* takenText)
{
    if (Shell::replySucceeded(reply))
        return QString();
    if (reply.value("error_code").toInt() == kNameTaken)
        return tr(takenText);
    return failureText(reply);
}

// For commands that carry no new name, so a taken name needs no wording of its own.
QString plainResult(const QJsonObject& reply) { return Shell::replySucceeded(reply) ? QString() : failureText(reply); }

} // namespace

// A null `vaultUUID` leaves the key out of the command altogether, which is not the same as
// sending an empty one. Without a bridge the reply has the shape of a refusal, so the result
// helpers above show its "error" text.
QJsonObject SidebarModel::send(const QString& type, const QString& action, const QJsonObject& data,
                               const QString* vaultUUID) const
{
    if (!services_.bridge)
        return {{"success", false}, {"error", tr("Error")}};
    QJsonObject command{{"type", type}, {"action", action}, {"data", data}};
    if (vaultUUID)
        command.insert("vault_uuid", *vaultUUID);
    return services_.bridge->sendCommand(command);
}

// The command itself names the active vault, which may be "all"; the entry's own vault travels
// separately as "vault_uuid" inside `data`.
QJsonObject SidebarModel::sendForActiveVault(const QString& type, const QString& action, const QJsonObject& data) const
{
    const QString vault = activeVault();
    return send(type, action, data, &vault);
}

// Goes through the handed-in clock, so that a manual clock also decides the "updated_at" stamps.
qint64 SidebarModel::nowSeconds() const
{
    const QDateTime now = services_.clock ? services_.clock->now() : QDateTime::currentDateTimeUtc();
    return now.toSecsSinceEpoch();
}

// A name that normalises to nothing, such as ", :", sends no command and returns the same empty
// text as a success.
QString SidebarModel::sidebarFolderNewClicked(const QString& name, const QString& parentUUID, const QString& vaultUUID)
{
    const QString title = normaliseTagName(name);
    if (title.isEmpty() || !services_.bridge)
        return QString();
    // In the all-vaults view the parent's vaults are spelled out from the vault model, while the
    // command itself keeps "all".
    const QString parentVaults = vaultUUID == "all" && vaults_ ? vaults_->allVaultUUIDs() : vaultUUID;
    const QJsonObject data{{"uuid", generateUuid(*services_.bridge)},
                           {"title", title},
                           {"icon", "1008"},
                           {"updated_at", nowSeconds()},
                           {"parent_uuid", parentUUID},
                           {"parent_vault_uuid", parentVaults}};
    return nameResult(send("folder", "add_folder", data, &vaultUUID), "Tag already exists.");
}

// The tag's vault is read from the loaded tree, so a uuid that the tree does not hold goes out
// with an empty "vault_uuid".
QString SidebarModel::sidebarFolderRenamed(const QString& uuid, const QString& newName)
{
    const QString title = normaliseTagName(newName);
    if (title.isEmpty())
        return QString();
    const QJsonObject data{{"title", title}, {"uuid", uuid}, {"vault_uuid", folderVault(uuid)}};
    return nameResult(sendForActiveVault("folder", "update_folder", data), "Tag already exists.");
}

// Uses the same action as a rename but sends no title, only the new icon, written as text.
QString SidebarModel::sidebarFolderIconChanged(const QString& uuid, int iconID)
{
    const QJsonObject data{{"icon", QString::number(iconID)}, {"uuid", uuid}, {"vault_uuid", folderVault(uuid)}};
    return plainResult(sendForActiveVault("folder", "update_folder", data));
}

QString SidebarModel::sidebarFolderDeleteClicked(const QString& uuid)
{
    return plainResult(
        sendForActiveVault("folder", "delete_folder", {{"uuid", uuid}, {"vault_uuid", folderVault(uuid)}}));
}

// The vault stands only inside the data here: the null argument keeps "vault_uuid" out of the
// command itself. The name goes out as typed, since the tag rules for commas and colons are not
// applied to categories.
QString SidebarModel::sidebarCategoryNewClicked(const QString& nameOfCategory, int iconID, const QString& vaultUUID)
{
    if (!services_.bridge)
        return tr("Error");
    const QJsonObject data{{"uuid", generateUuid(*services_.bridge)},
                           {"title", nameOfCategory},
                           {"icon", QString::number(iconID)},
                           {"updated_at", nowSeconds()},
                           {"vault_uuid", vaultUUID}};
    return nameResult(send("template", "add_category", data, nullptr), "Category already exists.");
}

// The vault comes from the loaded categories, so this relies on the entry still being in that list
// when the command is built.
QString SidebarModel::sidebarCategoryRenamed(const QString& uuid, const QString& newName)
{
    const QJsonObject data{{"uuid", uuid}, {"title", newName}, {"vault_uuid", categoryVault(uuid)}};
    return nameResult(sendForActiveVault("template", "update_category", data), "Category already exists.");
}

QString SidebarModel::sidebarCategoryIconChanged(const QString& uuid, int iconID)
{
    const QJsonObject data{{"uuid", uuid}, {"icon", QString::number(iconID)}, {"vault_uuid", categoryVault(uuid)}};
    return plainResult(sendForActiveVault("template", "update_category", data));
}

QString SidebarModel::sidebarCategoryDeleteClicked(const QString& uuid)
{
    return plainResult(
        sendForActiveVault("template", "delete_category", {{"uuid", uuid}, {"vault_uuid", categoryVault(uuid)}}));
}

// The flag is fixed at 1: a drop adds favourites and never toggles them off.
QString SidebarModel::dropItemsOnFavorites(const QVariantList& itemMetaList)
{
    const QJsonObject data{{"favorite", 1}, {"item_meta_list", QJsonArray::fromVariantList(itemMetaList)}};
    return plainResult(sendForActiveVault("item", "update_fav", data));
}

// "uuid" and "vault_uuid" describe the category dropped on, as given by the caller; they are not
// looked up in the loaded list as a rename does.
QString SidebarModel::dropItemsOnCategory(const QVariantList& itemMetaList, const QString& categoryUUID,
                                          const QString& categoryVaultUUID)
{
    const QJsonObject data{{"item_meta_list", QJsonArray::fromVariantList(itemMetaList)},
                           {"uuid", categoryUUID},
                           {"vault_uuid", categoryVaultUUID}};
    return plainResult(sendForActiveVault("item", "change_item_category", data));
}

// Sent as a "folder" command, unlike the two drops above, which are "item" commands.
QString SidebarModel::dropItemsOnFolder(const QVariantList& itemMetaList, const QString& folderUUID,
                                        const QString& folderVaultUUID)
{
    const QJsonObject data{{"item_meta_list", QJsonArray::fromVariantList(itemMetaList)},
                           {"uuid", folderUUID},
                           {"vault_uuid", folderVaultUUID}};
    return plainResult(sendForActiveVault("folder", "add_item_folders", data));
}

// Sends no data, so the active vault named in the command is the only thing that says whose trash
// is meant.
QString SidebarModel::emptyTrash() { return plainResult(sendForActiveVault("vault", "empty_trash", {})); }

// Also accepts one member uuid of a merged node, through getFolderVariantForUUID, and then answers
// with the vault text of the whole node. An unknown uuid gives an empty text.
QString SidebarModel::folderVault(const QString& uuid) const
{
    return getFolderVariantForUUID(uuid).value("vault_uuid").toString();
}

// Unlike folderVault, this needs the category's whole uuid text; one member of a joined uuid finds
// nothing.
QString SidebarModel::categoryVault(const QString& uuid) const
{
    return getCategoryVariantForUUID(uuid).value("vault_uuid").toString();
}
