/*
 * Builds JSON commands for items, folders, tags and advisories and sends them over the command
 * bridge, handing back the reply, a success flag or nothing. The public functions shape a command,
 * some through a shared item layout, and one helper picks the bridge and sends it. Nothing is kept
 * between calls, so a failure shows only in what the reply holds.
 */
#include "shell/app/CommandBuilders.h"

#include "shell/app/Application.h"
#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CommandProcessorUI.h"

namespace {

// Without a bridge (before the application has made one) a command fails as
// an unreadable reply would.
QJsonObject send(CommandProcessorUI* bridge, const QJsonObject& command)
{
    // The application's bridge is looked up at each call, so no pointer to it is held here.
    if (!bridge)
        bridge = Application::commandProcessorUI();
    return bridge ? bridge->sendCommand(command) : QJsonObject();
}

// The vault goes in twice, inside data and at the top level.
QJsonObject itemCommand(const char* type, const char* action, const QString& itemUuid, const QString& vaultUuid)
{
    return {{"type", type},
            {"action", action},
            {"data", QJsonObject{{"uuid", itemUuid}, {"vault_uuid", vaultUuid}}},
            {"vault_uuid", vaultUuid}};
}

} // namespace

bool addRecentItem(const QString& itemUuid, const QString& vaultUuid, CommandProcessorUI* bridge)
{
    QJsonObject command = itemCommand("item", "add_recent", itemUuid, vaultUuid);
    // This command carries its vault only inside data, so the shared layout's top-level copy comes
    // out before sending.
    command.remove("vault_uuid");
    return Shell::replySucceeded(send(bridge, command));
}

void markAdvisoryShown(const QString& tag, CommandProcessorUI* bridge)
{
    // The reply is dropped, so the caller does not learn whether the command succeeded.
    send(bridge, {{"type", "alert"},
                  {"action", "handle_advisory_shown_for_tag"},
                  {"data", QJsonObject{{"handle_advisory_tag", tag}}}});
}

QJsonObject createItem(const QString& itemUuid, const QString& vaultUuid, CommandProcessorUI* bridge)
{
    return send(bridge, itemCommand("item", "create_item", itemUuid, vaultUuid));
}

QJsonObject fetchItem(const QString& itemUuid, const QString& vaultUuid, CommandProcessorUI* bridge)
{
    return send(bridge, itemCommand("item", "get_item", itemUuid, vaultUuid));
}

QJsonObject fetchFolderNames(const QString& itemUuid, const QString& vaultUuid, CommandProcessorUI* bridge)
{
    return send(bridge, itemCommand("folder", "get_folder_names", itemUuid, vaultUuid));
}

QJsonObject fetchMatchingTags(const QString& searchText, const QString& parentPath, CommandProcessorUI* bridge)
{
    return send(bridge, {{"type", "folder"},
                         {"action", "get_matching_tags"},
                         {"data", QJsonObject{{"search_text", searchText}, {"parent_path", parentPath}}},
                         {"vault_uuid", "all"}});
}
