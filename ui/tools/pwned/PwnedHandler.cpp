/*
 * Runs breach checks by sending "audit" commands through the bridge and following the events that
 * come back. A check method raises its running flag, sends the command and settles at once if the
 * reply is a refusal; otherwise onNotificationChanged routes later events to the handlers that
 * update flags and counters and emit the result signals. The single-field check and the vault
 * check keep separate flags, so one does not disturb the other. File-level defaults supply the
 * services and checker type for instances that are built without explicit ones.
 */
#include "tools/pwned/PwnedHandler.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"

#include <QMap>
#include <QPointer>

#include <functional>

namespace {

// QPointer turns null when its object is destroyed, so a handler built after that gets null
// instead of a dangling pointer.
QPointer<CommandProcessorUI> gDefaultBridge;
QPointer<NotificationManagerUI> gDefaultEvents;
QString gConfiguredChecker = QStringLiteral("HIBP");

bool hasError(const QJsonObject& data) { return data.value("error").toBool(false); }

// A missing or non-numeric count reads as 0, which also covers the empty reply given without a
// bridge.
int count(const QJsonObject& reply, const char* key) { return reply.value(key).toInt(0); }

} // namespace

void PwnedHandler::setDefaultServices(CommandProcessorUI* bridge, NotificationManagerUI* events)
{
    gDefaultBridge = bridge;
    gDefaultEvents = events;
}

void PwnedHandler::setConfiguredChecker(const QString& checkerType)
{
    // An empty type restores the default. Existing handlers keep the type they have until
    // setPwnedHandler is called on them.
    gConfiguredChecker = checkerType.isEmpty() ? QStringLiteral("HIBP") : checkerType;
}

PwnedHandler::PwnedHandler(QQuickItem* parent) : PwnedHandler(gDefaultBridge.data(), gDefaultEvents.data(), parent) {}

PwnedHandler::PwnedHandler(CommandProcessorUI* bridge, NotificationManagerUI* events, QQuickItem* parent)
    : QQuickItem(parent), bridge_(bridge)
{
    if (events)
        connect(events, &NotificationManagerUI::notification, this, &PwnedHandler::onNotificationChanged);
    // Gives handlerUsed_ its first value, which audit puts into each command.
    setPwnedHandler();
}

// data is taken by value, so adding the checker type leaves the caller's object alone. Without a
// bridge the result is an empty object, which refused counts as a refusal.
QJsonObject PwnedHandler::audit(const char* action, QJsonObject data) const
{
    if (!bridge_)
        return {};
    data.insert("pwned_checker_type", handlerUsed_);
    return bridge_->sendCommand({{"type", "audit"}, {"action", action}, {"data", data}});
}

void PwnedHandler::setPwnedHandler() { setHandlerUsed(gConfiguredChecker); }

namespace {

// The core echoes an accepted request and answers a refused one with "success" false;
// without a core nothing was sent.
bool refused(const QJsonObject& reply)
{
    // A reply without "success" counts as accepted: {"uuid": "x"} passes, while {} and {"success":
    // false} are refused.
    return reply.isEmpty() || (reply.contains("success") && !reply.value("success").toBool());
}

} // namespace

void PwnedHandler::checkPwnedPassword()
{
    setSingleRunning(true);
    bool isNumber = false;
    // The core is sent a numeric field id. "12" becomes 12; text that is no decimal number, or an
    // empty id, becomes 0.
    const int uid = fieldUUID_.toInt(&isNumber, 10);
    const QJsonObject reply = audit(
        "check_pwned", {{"uuid", itemUUID_}, {"item_field_uid", isNumber ? uid : 0}, {"vault_uuid", itemVaultUUID_}});
    // A refused check sends no result event: it ends here.
    if (refused(reply)) {
        setSingleRunning(false);
        setSingleErrorOccured(true);
        emit checkSinglePwnedPasswordFinished(reply);
    }
}

void PwnedHandler::checkQueuedPwnedPasswords(const QString& vaultUUID, bool scanAll)
{
    // The flag goes up before the command is sent, so that every outcome below can end the run by
    // lowering it.
    setRunning(true);
    setCheckingVaultUUID(vaultUUID);
    // Each batch reports its own result, an empty one too.
    setResultRecevied(false);
    const QJsonObject reply = audit("check_pwned_all", {{"recheck_all", scanAll}, {"vault_uuid", vaultUUID}});
    const int toCheck = count(reply, "toCheckCount");
    // The total has to be stored first, because the next line reads currentTotal_. With totalCount
    // 40 and toCheckCount 15, 25 entries count as checked already, and each partial result then
    // adds one.
    setCurrentTotal(count(reply, "totalCount"));
    setCurrentChecked(currentTotal_ - toCheck);
    // The core announces nothing for an empty queue or a refused start: the
    // check is over at once. Entries still queued from an earlier run do report.
    // A started check is answered with its counts alone; only a refusal says "success".
    if (reply.isEmpty() || reply.value("success") == QJsonValue(false)) {
        // The error is set before running falls, so whoever reacts to the end of the run already
        // sees why it ended.
        setErrorOccurred(true);
        setRunning(false);
    } else if (toCheck == 0) {
        setRunning(false);
        setResultRecevied(true);
    }
}

QVariantMap PwnedHandler::getLastPwnedStatus(const QString& vaultUUID)
{
    return audit("get_pwned_status", {{"vault_uuid", vaultUUID}}).toVariantMap();
}

void PwnedHandler::retry()
{
    setRunning(true);
    // The vault is the one remembered in checkingVaultUUID_. The counters are not reset, so
    // further partial results continue the old count.
    if (refused(audit("retry_last_pwned", {{"vault_uuid", checkingVaultUUID_}}))) {
        setErrorOccurred(true);
        setRunning(false);
    }
}

// The reply is ignored and running_ stays up here; it falls when "pwnd_partial_stopped" or another
// closing event arrives.
void PwnedHandler::stop() { audit("stop_check_pwned", {{"vault_uuid", checkingVaultUUID_}}); }

void PwnedHandler::onNotificationChanged(const QString& name, const QString& type, const QJsonObject& dataObject,
                                         const QString&)
{
    // Sync events are settled here and do not reach the table below, whose names belong to audit
    // and item events.
    if (type == "sync") {
        if (name == "local_vault_changed")
            emit refreshUI();
        return;
    }
    if (type != "audit" && type != "item")
        return;
    using Handler = std::function<void(PwnedHandler*, const QJsonObject&)>;
    // Built once, on the first audit or item event, and shared by all instances. The entries
    // therefore take the handler as an argument; a captured this would tie the table to the first
    // instance.
    static const QMap<QString, Handler> handlers{
        {"pwnd_result", &PwnedHandler::handleSingleResult},
        {"pwnd_partial_result", &PwnedHandler::handlePartialResult},
        {"pwnd_partial_finish", &PwnedHandler::handlePartialFinish},
        {"pwnd_partial_stopped",
         [](PwnedHandler* self, const QJsonObject&) {
             self->setRunning(false);
             emit self->checkPwnedPasswordPartialStopped();
         }},
        {"itemchanged", [](PwnedHandler* self, const QJsonObject&) { emit self->refreshUI(); }},
        {"item_added", [](PwnedHandler* self, const QJsonObject&) { emit self->refreshUI(); }},
        {"trashed", [](PwnedHandler* self, const QJsonObject&) { emit self->refreshUI(); }},
    };
    // Names without an entry are ignored, so the core may send other events of these types.
    const auto handler = handlers.constFind(name);
    if (handler != handlers.constEnd())
        (*handler)(this, dataObject);
}

void PwnedHandler::handleSingleResult(const QJsonObject& data)
{
    // The flags are updated before the signal goes out, so its receivers read the final state.
    setSingleRunning(false);
    if (hasError(data)) {
        setSingleErrorOccured(true);
    } else {
        setSingleErrorOccured(false);
        setSingleResultReceived(true);
    }
    emit checkSinglePwnedPasswordFinished(data);
}

void PwnedHandler::handlePartialResult(const QJsonObject& data)
{
    // An error ends the run from this side: the entry is not counted and no partial signal
    // follows.
    if (hasError(data)) {
        setErrorOccurred(true);
        setRunning(false);
        emit checkPwnedPasswordFinished(data);
        return;
    }
    setErrorOccurred(false);
    // Entries left from an earlier run can report after running_ was lowered, so each good result
    // raises it again.
    setRunning(true);
    setCurrentChecked(currentChecked_ + 1);
    emit checkPwnedPasswordPartial(data);
}

void PwnedHandler::handlePartialFinish(const QJsonObject& data)
{
    // On an error resultRecevied_ keeps its value; the finish signal is emitted either way.
    setRunning(false);
    if (hasError(data))
        setErrorOccurred(true);
    else
        setResultRecevied(true);
    emit checkPwnedPasswordPartialFinished(data);
}

// Emits even when the value is unchanged, so a second error in a row is announced again. The two
// counter setters below do the same.
void PwnedHandler::setErrorOccurred(bool isError)
{
    errorOccurred_ = isError;
    emit errorOccurredChanged(isError);
}

void PwnedHandler::setCurrentChecked(int num)
{
    currentChecked_ = num;
    emit currentCheckedChanged(num);
}

void PwnedHandler::setCurrentTotal(int num)
{
    currentTotal_ = num;
    emit currentTotalChanged(num);
}

namespace {

// The member is written before the callback runs, so a slot that reads the property sees the new
// value. Equal values stop early, which also ends loops between two-way bindings.
template <typename T, typename Emit>
void storeIfChanged(T& member, const T& value, Emit emitChange)
{
    if (member == value)
        return;
    member = value;
    emitChange(value);
}

} // namespace

void PwnedHandler::setfieldUUID(const QString& value)
{
    storeIfChanged(fieldUUID_, value, [this](const QString& v) { emit fieldUUIDChanged(v); });
}
void PwnedHandler::setItemUUID(const QString& value)
{
    storeIfChanged(itemUUID_, value, [this](const QString& v) { emit itemUUIDChanged(v); });
}
void PwnedHandler::setItemVaultUUID(const QString& value)
{
    storeIfChanged(itemVaultUUID_, value, [this](const QString& v) { emit itemVaultUUIDChanged(v); });
}
void PwnedHandler::setHandlerUsed(const QString& value)
{
    storeIfChanged(handlerUsed_, value, [this](const QString& v) { emit handlerUsedChanged(v); });
}
void PwnedHandler::setCheckingVaultUUID(const QString& value)
{
    storeIfChanged(checkingVaultUUID_, value, [this](const QString& v) { emit checkingVaultUUIDChanged(v); });
}
// Emits on a real flip only, so the setRunning(true) of each partial result stays silent during a
// run.
void PwnedHandler::setRunning(bool value)
{
    storeIfChanged(running_, value, [this](bool v) { emit runningChanged(v); });
}
void PwnedHandler::setResultRecevied(bool value)
{
    storeIfChanged(resultRecevied_, value, [this](bool v) { emit resultReceviedChanged(v); });
}
void PwnedHandler::setSingleRunning(bool value)
{
    storeIfChanged(singleRunning_, value, [this](bool v) { emit singleRunningChanged(v); });
}
void PwnedHandler::setSingleResultReceived(bool value)
{
    storeIfChanged(singleResultReceived_, value, [this](bool v) { emit singleResultReceivedChanged(v); });
}
void PwnedHandler::setSingleErrorOccured(bool value)
{
    storeIfChanged(singleErrorOccured_, value, [this](bool v) { emit singleErrorOccuredChanged(v); });
}
