// The one-command functions of CommandProcessorUI: each builds one command
// object with fixed type, action and data keys and returns the one reply value
// its callers need.
#include "shell/bridge/CommandProcessorUI.h"

#include "shell/bridge/BridgeJson.h"
#include "shell/bridge/CoreCalls.h"
#include "shell/bridge/CoreEntry.h"
#include "shell/bridge/GuiThreadTimer.h"
#include "shell/bridge/ItemsListBuilder.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

QJsonObject command(const char* type, const char* action, const QJsonObject& data)
{
    return {{"type", type}, {"action", action}, {"data", data}};
}

// The vault's id lands beside "type" and "action", not inside "data"; a command that carries it in
// both places, such as get_for_item, must also put it into its data.
QJsonObject command(const char* type, const char* action, const QJsonObject& data, const QString& vaultUuid)
{
    QJsonObject object = command(type, action, data);
    object.insert("vault_uuid", vaultUuid);
    return object;
}

// Bytes go into the JSON as text read up to their first NUL byte.
QString bytesText(const QByteArray& bytes) { return QString::fromUtf8(bytes.constData()); }

QString bytesText(const QString& text) { return bytesText(text.toUtf8()); }

} // namespace

ItemsList CommandProcessorUI::buildItemsList(const QString& action, const QJsonObject& data,
                                             const QString& vaultUuid) const
{
    // The leading :: picks the free function; without it the name would resolve to this member,
    // which takes no core.
    return ::buildItemsList(*core_, action, data, vaultUuid);
}

ItemRows CommandProcessorUI::fetchItemsListNow(const QString& action, const QJsonObject& data,
                                               const QString& vaultUuid) const
{
    return buildItemsList(action, data, vaultUuid).itemsList;
}

QString CommandProcessorUI::fetchFirstFieldProtectedValue(const QString& itemUuid, const QString& vaultUuid,
                                                          const QString& fieldType) const
{
    const QJsonObject reply =
        sendCommand(command("item", "get_first_field_value",
                            {{"uuid", itemUuid}, {"vault_uuid", vaultUuid}, {"field_type", fieldType}}, vaultUuid));
    // A failed call and a successful one with an empty or missing value look the same to the
    // caller: an empty string.
    return Shell::replySucceeded(reply) ? reply.value("value").toString() : QString();
}

QString CommandProcessorUI::fetchFirstFieldValue(const QString& itemUuid, const QString& vaultUuid,
                                                 const QString& fieldType) const
{
    // Takes two core calls: the first brings the value in its protected form, the second decrypts
    // it. An empty protected value ends here, so decryption is not asked to handle empty text.
    const QString protectedValue = fetchFirstFieldProtectedValue(itemUuid, vaultUuid, fieldType);
    if (protectedValue.isEmpty())
        return {};
    // A failed decryption arrives as a null secret and becomes an empty string; c_str makes the
    // text end at its first NUL.
    const Secret value = decryptToSecureString(protectedValue);
    return value ? QString::fromUtf8(value->c_str()) : QString();
}

QVariantList CommandProcessorUI::fetchItemAttachments(const QString& itemUuid, const QString& vaultUuid) const
{
    const QJsonObject reply =
        sendCommand(command("attachment", "get_for_item", {{"uuid", itemUuid}, {"vault_uuid", vaultUuid}}, vaultUuid));
    return Shell::replySucceeded(reply) ? reply.value("attachments").toArray().toVariantList() : QVariantList();
}

QString CommandProcessorUI::generateTotp(const QString& key) const
{
    const QJsonObject reply = sendCommand(command("utils", "generate_totp", {{"key", key}}));
    return Shell::replySucceeded(reply) ? reply.value("value").toString() : QString();
}

QString CommandProcessorUI::exportVault(const QString& vaultUuid, bool onlyItems, bool includeTrashed,
                                        bool includeArchived) const
{
    const QJsonObject data{{"import_export_data_only_items", onlyItems},
                           {"import_export_data_include_trashed", includeTrashed},
                           {"import_export_data_include_archived", includeArchived}};
    // "success" is not looked at: a reply without a "result" string gives an empty string, which
    // is the caller's only sign of failure.
    return sendCommand(command("import_export", "export", data, vaultUuid)).value("result").toString();
}

QString CommandProcessorUI::exportSelectedItems(const QVariantList& selectedItems, bool onlyItems) const
{
    // The selection travels as a string that holds JSON text, not as a nested array, so its quotes
    // are escaped once more in the request.
    const QByteArray selection =
        QJsonDocument(QJsonArray::fromVariantList(selectedItems)).toJson(QJsonDocument::Indented);
    const QJsonObject data{{"import_export_data_only_items", onlyItems},
                           {"import_export_data_selected", bytesText(selection)}};
    return sendCommand(command("import_export", "export_selected", data)).value("result").toString();
}

QJsonObject CommandProcessorUI::importIntoVault(const QByteArray& document, const QString& vaultUuid,
                                                const QString& folderName) const
{
    const QJsonObject data{{"import_export_data", bytesText(document)},
                           {"import_export_data_folder_name", bytesText(folderName)}};
    // The core answers with its envelope alone: "success", and "error" and "error_code" on failure.
    return sendCommand(command("import_export", "import", data, vaultUuid));
}

bool CommandProcessorUI::exportKeyFileForVault(const QString& vaultUuid, const QString& path) const
{
    return Shell::replySucceeded(
        sendCommand(command("vault", "export_keyfile_for_vault", {{"path", bytesText(path)}}, vaultUuid)));
}

void CommandProcessorUI::eraseAllVaults(std::function<void(bool ok)> done)
{
    // This object may be gone when the job runs, and a raw this would then dangle; the guard turns
    // that case into done(false). done may itself be empty, hence the checks.
    QPointer<CommandProcessorUI> self(this);
    fireOnGuiThread(0, [self, done] {
        if (!self) {
            if (done)
                done(false);
            return;
        }
        // The sync data goes first and its result is ignored: ok reports only the master command.
        self->eraseAllSyncData();
        // Delivered to its receivers here, at once, so that each one has heard it when the erase starts.
        emit self->localNotification("vault_erasing_all", "vault", QJsonObject(), "all");
        const bool ok = Shell::replySucceeded(self->sendCommand(command("master", "erase_all", {})));
        if (done)
            done(ok);
    });
}

bool CommandProcessorUI::eraseAllSyncData() const
{
    return Shell::replySucceeded(sendCloudCommand(command("sync", "erase_all", {})));
}

bool CommandProcessorUI::disableSync(const QString& vaultUuid, bool clearCloudCopy)
{
    // Only this path answers through the return value. The clearing path starts a pool task and
    // returns false at once, which says nothing about success; the outcome comes later with
    // emitDisconnectSyncResult.
    if (!clearCloudCopy)
        return Shell::replySucceeded(sendCloudCommand(command("sync", "disable_sync", {{"vault_uuid", vaultUuid}})));
    // This object is also the receiver, so the connection ends with it and the lambda is not
    // called on a destroyed object.
    runSyncTask(command("sync", "clear_data_from_cloud", {{"vault_uuid", vaultUuid}}), this,
                [this, vaultUuid](bool disconnected) { emit emitDisconnectSyncResult(disconnected, vaultUuid); });
    return false;
}

void CommandProcessorUI::syncVault(const QString& vaultUuid, int seconds) const
{
    // A value of 0 or less asks for a sync now, 30 for a scheduled one; "seconds" is sent either
    // way. The reply is dropped, so the caller does not hear of a failure.
    sendCloudCommand(command("sync", seconds <= 0 ? "sync_now" : "schedule_sync",
                             {{"seconds", seconds}, {"vault_uuid", vaultUuid}}));
}

void CommandProcessorUI::syncNowAll()
{
    // A failed reply, or one without the count, still emits the signal, with 0.
    const QJsonObject reply = sendCloudCommand(command("sync", "sync_now_all", {}));
    emit syncedVaultCountRecieved(reply.value("synced_vault_count").toInt());
}

QJsonObject CommandProcessorUI::generateShare(const QJsonObject& options, const QString& key) const
{
    // The share calls go through callShare instead of sendCommand. The whole reply is returned, so
    // the caller has to check "success" itself.
    return Shell::callShare(
        *core_,
        command("share", "share_generate", {{"share_data_options", options}, {"share_data_key", bytesText(key)}}),
        QString(""));
}

QJsonObject CommandProcessorUI::shareFile(const QString& file, const QString& key) const
{
    return Shell::callShare(
        *core_,
        command("share", "share_file", {{"share_data_file", bytesText(file)}, {"share_data_key", bytesText(key)}}),
        QString(""));
}

QJsonObject CommandProcessorUI::shareLink(const QString& link, const QString& key) const
{
    return Shell::callShare(
        *core_,
        command("share", "share_link", {{"share_data_link", bytesText(link)}, {"share_data_key", bytesText(key)}}),
        QString(""));
}

bool CommandProcessorUI::importSharedFile(const QString& filePath, const QJsonArray& options, const QString& vaultUuid,
                                          const QString& key) const
{
    // The options stay a JSON array here, unlike the selection in exportSelectedItems, which is
    // packed into a string.
    const QJsonObject data{
        {"share_data_file", bytesText(filePath)}, {"share_data_options", options}, {"share_data_key", bytesText(key)}};
    // The vault is handed over twice, in the command and as callShare's own argument; change both
    // together.
    return Shell::replySucceeded(
        Shell::callShare(*core_, command("share", "share_import_file", data, vaultUuid), vaultUuid));
}

bool CommandProcessorUI::importSharedLink(const QString& link, const QJsonArray& options, const QString& vaultUuid,
                                          const QString& key) const
{
    const QJsonObject data{
        {"share_data_link", bytesText(link)}, {"share_data_options", options}, {"share_data_key", bytesText(key)}};
    return Shell::replySucceeded(
        Shell::callShare(*core_, command("share", "share_import_link", data, vaultUuid), vaultUuid));
}
