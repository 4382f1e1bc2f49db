/*
 * Declares the queue of alerts together with the texts of the one on display, which QML reads as
 * properties. The two are separate state: queuing or removing an entry leaves the texts alone
 * until showCurrentAlert() fills them from the head. A popup therefore shows the head, lets the
 * user act on it, and calls removeCurrentAlert() before it asks for the next.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class CommandProcessorUI;
class NotificationManagerUI;
class Preferences;

// The core's alerts and advisories as a queue ordered by priority and free of
// duplicates; the head is the alert the main window's popups show.
class AlertsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString brief READ brief WRITE setBrief NOTIFY briefChanged)
    Q_PROPERTY(QString data READ data WRITE setData NOTIFY dataChanged)
    Q_PROPERTY(QString leftButtonText READ leftButtonText WRITE setLeftButtonText NOTIFY leftButtonTextChanged)
    Q_PROPERTY(QString rightButtonText READ rightButtonText WRITE setRightButtonText NOTIFY rightButtonTextChanged)
    Q_PROPERTY(QString size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool hasAlert READ hasAlert NOTIFY hasAlertChanged)
    Q_PROPERTY(QString tag READ tag WRITE setTag NOTIFY tagChanged)
    // The screens reach a context object's enumeration only through a property.
    Q_PROPERTY(int COMMAND_SKIP_VERSION READ skipVersionCommand CONSTANT)
public:
    enum AlertType { COMMAND_SKIP_VERSION = 0 };
    Q_ENUM(AlertType)
    int skipVersionCommand() const { return COMMAND_SKIP_VERSION; }

    // Collaborators from outside, not owned here. Without events, notifications have to be passed
    // in by direct calls; without preferences, breach alerts are dropped; without syncErrorText, a
    // sync alert has an empty brief.
    struct Services {
        CommandProcessorUI* bridge = nullptr;
        // The core's events; each one reaches handleNotification.
        NotificationManagerUI* events = nullptr;
        Preferences* preferences = nullptr;
        std::function<QString(int code, int remoteType, const QString& vaultUuid)> syncErrorText;
    };

    explicit AlertsManager(Services services, QObject* parent = nullptr);

    QString name() const { return name_; }
    QString title() const { return title_; }
    QString brief() const { return brief_; }
    QString data() const { return data_; }
    QString leftButtonText() const { return leftButtonText_; }
    QString rightButtonText() const { return rightButtonText_; }
    QString size() const { return size_; }
    // Tells whether something is queued, not whether a popup is open.
    bool hasAlert() const { return !queue_.isEmpty(); }
    QString tag() const { return tag_; }
    int queuedCount() const { return queue_.size(); }

    // Empties the queue and nothing else: the displayed texts keep their values and no signal is
    // sent.
    Q_INVOKABLE void removeAllAlerts() { queue_.clear(); }
    Q_INVOKABLE void showCurrentAlert();
    Q_INVOKABLE void removeCurrentAlert();
    Q_INVOKABLE void sendDataToCore(AlertType type, const QString& _data);
    Q_INVOKABLE void handleAdvisorySeenByUser(const QString& tag);

signals:
    void titleChanged(QString title);
    void briefChanged(QString brief);
    void hasAlertChanged(bool hasAlert);
    void nameChanged(QString name);
    void dataChanged(QString data);
    void sizeChanged(QString size);
    void leftButtonTextChanged(QString leftButtonText);
    void rightButtonTextChanged(QString rightButtonText);
    // Sent when an alert with a displayable name arrives, even if an equal one is already queued.
    void newNotification();
    // Sent when the end of a sync removes the alert at the head of the queue, so that a popup
    // showing it can close.
    void hideNotification();
    void tagChanged(QString tag);

public slots:
    void handleNotification(QString name, QString type, QJsonObject data, QString vaultUUID);
    // Has a lasting effect: a changed list is saved, so a second call with the same domains
    // returns false.
    bool updateBreachDomains(QJsonObject data);
    void setTitle(QString value);
    void setBrief(QString value);
    void setName(QString value);
    void setData(QString value);
    void setSize(QString value);
    void setLeftButtonText(QString value);
    void setRightButtonText(QString value);
    void setTag(QString value);

private:
    // The priority is kept beside the text so that inserting does not have to parse the queued
    // records.
    struct Entry {
        int priority;
        QString record;
    };
    void queue(const QString& name, const QJsonObject& data, const QString& vaultUuid);
    void withdrawSyncAlerts(const QString& vaultUuid);
    // changed is a pointer to the signal that is emitted after member has taken the new value.
    void setText(QString& member, const QString& value, void (AlertsManager::*changed)(QString));
    void showSyncError(const QJsonObject& record, const QJsonObject& data);

    Services services_;
    // Highest priority first, equal priorities in order of arrival, no two records alike. queue()
    // is the place that inserts and keeps this order.
    QVector<Entry> queue_;
    QString name_;
    QString title_;
    QString brief_;
    QString data_;
    QString leftButtonText_;
    QString rightButtonText_;
    QString size_;
    QString tag_;
};
