/*
 * Filters the core's notifications into a priority queue and turns the head of that queue into the
 * texts a popup can bind to. handleNotification decides what is kept, and queue() stores it as
 * indented JSON text, which serves both as the duplicate test and as the source that is parsed
 * again later. Queuing shows nothing by itself: newNotification is the cue, and showCurrentAlert
 * then copies the head into the properties without removing it. The head stays until
 * removeCurrentAlert, removeAllAlerts or the end of a sync takes it out.
 */
#include "assistant/alerts/AlertsManager.h"

#include "shell/app/CommandBuilders.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// The sync events worth queuing. The same list tells withdrawSyncAlerts what it may take out and
// showCurrentAlert what goes to showSyncError.
const QStringList& syncAlertNames()
{
    static const QStringList names{"sync_error", "sync_cloud_empty", "sync_vault_differ"};
    return names;
}

// Each name here has a branch in showCurrentAlert, so newNotification is raised just for alerts
// that can be displayed. A new name has to go into both places; alerts with other names are queued
// without the signal.
const QStringList& shownAlertNames()
{
    static const QStringList names{"alert_breach_item",
                                   "alert_update",
                                   "alert_advisory",
                                   "sync_error",
                                   "sync_cloud_empty",
                                   "sync_vault_differ",
                                   "alert_disable_old_biometric"};
    return names;
}

QString indented(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson()); }

QString indented(const QJsonArray& array) { return QString::fromUtf8(QJsonDocument(array).toJson()); }

// Priority "p" as a whole number, 0 otherwise.
int priorityOf(const QJsonObject& data)
{
    const QJsonValue p = data.value("p");
    if (!p.isDouble())
        return 0;
    const double value = p.toDouble();
    // The round trip through int rejects fractions: 2.0 gives 2, while 2.5 becomes 2, differs from
    // 2.5 and gives 0.
    return value == double(int(value)) ? int(value) : 0;
}

} // namespace

AlertsManager::AlertsManager(Services services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    if (services_.events)
        connect(services_.events, &NotificationManagerUI::notification, this, &AlertsManager::handleNotification);
}

void AlertsManager::handleNotification(QString name, QString type, QJsonObject data, QString vaultUUID)
{
    if ((type != QLatin1String("alert") && type != QLatin1String("sync")) ||
        name == QLatin1String("alert_update_manual"))
        return;
    if (type == QLatin1String("sync")) {
        static const QStringList ends{"sync_done", "sync_disconnected", "sync_disconnecting", "sync_started"};
        // These names withdraw the vault's sync alerts and are not queued themselves.
        if (ends.contains(name)) {
            withdrawSyncAlerts(vaultUUID);
            return;
        }
        // Other sync events are dropped. For the code test below only the last three digits count:
        // 304006 % 1000 is 6 and is dropped, 304421 % 1000 is 421 and goes on to the queue.
        if (!syncAlertNames().contains(name))
            return;
        // Error 6 of the web client is a failed host look-up: the network is away.
        if (name == QLatin1String("sync_error") && data.value("sync_error_code_new").toInt() % 1000 == 6)
            return;
    }
    // The call stores the new domain list as it compares, so it has to stay behind the name test;
    // && keeps it from running for other alerts.
    if (type == QLatin1String("alert") && name == QLatin1String("alert_breach_item") && !updateBreachDomains(data))
        return;
    if (name == QLatin1String("alert_setup_quickunlock") || name == QLatin1String("alert_setup_sync"))
        return;
    queue(name, data, vaultUUID);
}

// The vault is part of the record, so the same alert for two vaults makes two entries.
void AlertsManager::queue(const QString& name, const QJsonObject& data, const QString& vaultUuid)
{
    QJsonObject record{{"data", data}, {"name", name}};
    if (!vaultUuid.isEmpty())
        record.insert("vault_uuid", vaultUuid);
    const QString text = indented(record);
    // Alerts that differ only in letter case are different alerts.
    const bool known =
        std::any_of(queue_.begin(), queue_.end(), [&text](const Entry& entry) { return entry.record == text; });
    if (!known) {
        const int priority = priorityOf(data);
        // Inserting before the first lower priority keeps equal ones in order of arrival: with 5,
        // 3, 3, 1 queued, a new 3 lands just before the 1. If none is lower, the entry goes to the
        // end.
        const auto lower = std::find_if(queue_.begin(), queue_.end(),
                                        [priority](const Entry& entry) { return entry.priority < priority; });
        queue_.insert(lower, Entry{priority, text});
    }
    // Raised for a duplicate as well, so a repeated alert can call for the popup again although
    // the queue is unchanged.
    if (shownAlertNames().contains(name))
        emit newNotification();
}

// Removes the queued sync alerts of one vault, whose UUID is compared without regard to letter
// case. A record without a vault matches just an empty vaultUuid.
void AlertsManager::withdrawSyncAlerts(const QString& vaultUuid)
{
    if (queue_.isEmpty())
        return;
    // A copy is needed because the entry itself may be removed below. queue() admits no equal
    // records, so this text identifies the head.
    const QString head = queue_.first().record;
    // Going backwards keeps the indexes still to be visited valid after removeAt(), and the head
    // comes last.
    for (int i = queue_.size() - 1; i >= 0; --i) {
        const QJsonObject record = QJsonDocument::fromJson(queue_.at(i).record.toUtf8()).object();
        if (!syncAlertNames().contains(record.value("name").toString()) ||
            record.value("vault_uuid").toString().compare(vaultUuid, Qt::CaseInsensitive) != 0)
            continue;
        const bool wasHead = queue_.at(i).record == head;
        queue_.removeAt(i);
        if (wasHead)
            emit hideNotification();
    }
}

// Returns true when the domains differ from those last stored, and stores them in that case.
// Without preferences there is nothing to compare with, so the answer is false and the breach
// alert is dropped.
bool AlertsManager::updateBreachDomains(QJsonObject data)
{
    QStringList domains;
    for (const QJsonValue& domain : data.value("breachDomains").toArray())
        domains << domain.toString();
    // Sorting makes the comparison independent of the order of arrival: b, a and a, b give the
    // same text.
    domains.sort();
    const QString text = indented(QJsonArray::fromStringList(domains));
    if (!services_.preferences || text == services_.preferences->lastBreachedDomains())
        return false;
    services_.preferences->setLastBreachedDomains(text);
    return true;
}

void AlertsManager::showCurrentAlert()
{
    if (queue_.isEmpty())
        return;
    // The queue holds text, so the head is parsed back into its name and data here.
    const QJsonObject record = QJsonDocument::fromJson(queue_.first().record.toUtf8()).object();
    const QString name = record.value("name").toString();
    const QJsonObject d = record.value("data").toObject();
    if (name == QLatin1String("alert_advisory")) {
        setName(name);
        setSize("small");
        setTitle(d.value("title").toString());
        setBrief(d.value("brief").toString());
        setData(d.value("description").toString());
        setTag(d.value("tag").toString());
    } else if (name == QLatin1String("alert_update")) {
        setName(name);
        setSize("small");
        setTitle(tr("New Update Available"));
        setBrief(tr("There is a newer version available to download, click to upgrade now."));
        setData(indented(d));
    } else if (syncAlertNames().contains(name)) {
        setName(name);
        setSize("small");
        showSyncError(record, d);
    } else if (name == QLatin1String("alert_disable_old_biometric")) {
        setName(name);
        setSize("small");
        setTitle(tr("Quick-unlock disabled"));
        setBrief(tr("Unlock using Windows Hello has been disabled. Please enable it from Kelvra Settings > Security."));
    } else if (name == QLatin1String("alert_breach_item")) {
        setName(name);
        setSize("small");
        setData(indented(d));
        setTitle(tr("Vulnerability Alert"));
        setBrief(d.value("breachDomains").toArray().size() > 1
                     ? tr("Kelvra has detected breaches among some of your saved websites.")
                     : tr("Kelvra has detected breach among one of your saved websites."));
    }
}

// Picks the title from the error code and leaves the explanation to the syncErrorText service. A
// missing code reads as 0 and gets the general title.
void AlertsManager::showSyncError(const QJsonObject& record, const QJsonObject& data)
{
    const int code = data.value("sync_error_code_new").toInt();
    if (code == 304421)
        setTitle(tr("iCloud Session Expired"));
    else if (code == 504401 || code == 1204401)
        setTitle(tr("OneDrive Session Expired"));
    else
        setTitle(tr("Sync Error"));
    setBrief(services_.syncErrorText
                 ? services_.syncErrorText(code, data.value("cloud_id").toInt(), data.value("vault_uuid").toString())
                 : QString());
    // The popup's data is the bare vault UUID for a sync alert, not JSON as for an update or a
    // breach.
    setData(record.value("vault_uuid").toString());
}

void AlertsManager::removeCurrentAlert()
{
    if (!queue_.isEmpty())
        queue_.removeFirst();
}

// For COMMAND_SKIP_VERSION the text travels as the skip_this_version field of data. Without a
// bridge the call does nothing.
void AlertsManager::sendDataToCore(AlertType type, const QString& _data)
{
    if (!services_.bridge)
        return;
    const QJsonObject data = type == COMMAND_SKIP_VERSION ? QJsonObject{{"skip_this_version", _data}} : QJsonObject();
    services_.bridge->sendCommand({{"action", "alert_skip_version"}, {"type", "alert"}, {"data", data}});
}

void AlertsManager::handleAdvisorySeenByUser(const QString& tag) { markAdvisoryShown(tag, services_.bridge); }

// Shared body of the setters: member and changed have to belong to the same property.
void AlertsManager::setText(QString& member, const QString& value, void (AlertsManager::*changed)(QString))
{
    if (member == value)
        return;
    // Stored before the signal, so a slot that reads the getter already sees the new text. The
    // equality test above ends a chain of bindings that write the same value back.
    member = value;
    emit(this->*changed)(value);
}

void AlertsManager::setTitle(QString value) { setText(title_, value, &AlertsManager::titleChanged); }
void AlertsManager::setBrief(QString value) { setText(brief_, value, &AlertsManager::briefChanged); }
void AlertsManager::setName(QString value) { setText(name_, value, &AlertsManager::nameChanged); }
void AlertsManager::setData(QString value) { setText(data_, value, &AlertsManager::dataChanged); }
void AlertsManager::setSize(QString value) { setText(size_, value, &AlertsManager::sizeChanged); }
void AlertsManager::setLeftButtonText(QString value)
{
    setText(leftButtonText_, value, &AlertsManager::leftButtonTextChanged);
}
void AlertsManager::setRightButtonText(QString value)
{
    setText(rightButtonText_, value, &AlertsManager::rightButtonTextChanged);
}
void AlertsManager::setTag(QString value) { setText(tag_, value, &AlertsManager::tagChanged); }
