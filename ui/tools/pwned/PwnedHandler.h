/*
 * Declares the QML item behind the breach check screens. The single check reads itemUUID,
 * fieldUUID and itemVaultUUID, which must be set beforehand, and reports through the properties
 * that begin with "single". The vault check gets its vault as an argument and reports through
 * running, resultRecevied, errorOccurred and the two counters. A check method may return while the
 * check is still going on, so screens follow the running flags and the finish signals rather than
 * the call.
 */
#pragma once

#include <QJsonObject>
#include <QQuickItem>
#include <QVariantMap>

class CommandProcessorUI;
class NotificationManagerUI;

// Breach checks of one field or of a whole vault: screen actions become
// "audit" commands; the core's audit events become flags, counters and signals.
class PwnedHandler : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString handlerUsed READ handlerUsed WRITE setHandlerUsed NOTIFY handlerUsedChanged)
    Q_PROPERTY(QString itemVaultUUID READ itemVaultUUID WRITE setItemVaultUUID NOTIFY itemVaultUUIDChanged)
    Q_PROPERTY(QString itemUUID READ itemUUID WRITE setItemUUID NOTIFY itemUUIDChanged)
    Q_PROPERTY(QString fieldUUID READ fieldUUID WRITE setfieldUUID NOTIFY fieldUUIDChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool resultRecevied READ resultRecevied WRITE setResultRecevied NOTIFY resultReceviedChanged)
    Q_PROPERTY(bool singleResultReceived MEMBER singleResultReceived_ NOTIFY singleResultReceivedChanged)
    Q_PROPERTY(bool errorOccurred READ errorOccurred WRITE setErrorOccurred NOTIFY errorOccurredChanged)
    Q_PROPERTY(bool singleErrorOccured MEMBER singleErrorOccured_ NOTIFY singleErrorOccuredChanged)
    Q_PROPERTY(int currentChecked READ currentChecked NOTIFY currentCheckedChanged)
    Q_PROPERTY(int currentTotal READ currentTotal NOTIFY currentTotalChanged)
    Q_PROPERTY(QString checkingVaultUUID MEMBER checkingVaultUUID_ NOTIFY checkingVaultUUIDChanged)
    Q_PROPERTY(bool singleRunning MEMBER singleRunning_ NOTIFY singleRunningChanged)
public:
    // Picks up the default services once, at construction. setDefaultServices has to run earlier;
    // a later call does not reach an instance that already exists.
    explicit PwnedHandler(QQuickItem* parent = nullptr);
    // Either pointer may be null: without a bridge no command is sent, and without events no
    // result arrives.
    PwnedHandler(CommandProcessorUI* bridge, NotificationManagerUI* events, QQuickItem* parent = nullptr);

    // The bridge and event relay of instances made by the screens.
    static void setDefaultServices(CommandProcessorUI* bridge, NotificationManagerUI* events);
    // The range service the program is configured with ("HIBP" unless set).
    static void setConfiguredChecker(const QString& checkerType);

    QString handlerUsed() const { return handlerUsed_; }
    QString itemVaultUUID() const { return itemVaultUUID_; }
    QString itemUUID() const { return itemUUID_; }
    QString fieldUUID() const { return fieldUUID_; }
    bool running() const { return running_; }
    bool resultRecevied() const { return resultRecevied_; }
    bool errorOccurred() const { return errorOccurred_; }
    int currentChecked() const { return currentChecked_; }
    int currentTotal() const { return currentTotal_; }

    Q_INVOKABLE void checkPwnedPassword();
    // scanAll is sent as "recheck_all". The value stored with setScanAll is not consulted, so a
    // caller that wants it has to pass it in.
    Q_INVOKABLE void checkQueuedPwnedPasswords(const QString& vaultUUID, bool scanAll);
    Q_INVOKABLE void setErrorOccurred(bool isError = true);
    // This flag and scanAll_ are only stored for the callers: no check method reads them, and
    // changing them emits no signal.
    Q_INVOKABLE bool isCheckAll() const { return checkAll_; }
    Q_INVOKABLE void setCheckAll(bool checkAll) { checkAll_ = checkAll; }
    Q_INVOKABLE bool isScanAll() const { return scanAll_; }
    Q_INVOKABLE void setScanAll(bool scanAll) { scanAll_ = scanAll; }
    // Gives the core's reply as a map, empty without a bridge, and touches neither flags nor
    // counters.
    Q_INVOKABLE QVariantMap getLastPwnedStatus(const QString& vaultUUID);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void stop();

signals:
    void fieldUUIDChanged(QString fieldUUID);
    void itemUUIDChanged(QString itemUUID);
    void runningChanged(bool running);
    void itemVaultUUIDChanged(QString itemVaultUUID);
    // Emitted when a partial result carries an error; the regular end of a vault run arrives as
    // checkPwnedPasswordPartialFinished.
    void checkPwnedPasswordFinished(QJsonObject resultObject);
    // Emitted after currentChecked has gone up, so a slot can read the new progress.
    void checkPwnedPasswordPartial(QJsonObject resultObject);
    void resultReceviedChanged(bool resultRecevied);
    void errorOccurredChanged(bool errorOccurred);
    void currentCheckedChanged(int currentChecked);
    void currentTotalChanged(int currentTotal);
    void checkingVaultUUIDChanged(QString vaultUUID);
    void checkPwnedPasswordPartialFinished(QJsonObject resultObject);
    void checkPwnedPasswordPartialStopped();
    // Also emitted for a refused request. It then carries the reply to the command, which is an
    // empty object when there is no bridge.
    void checkSinglePwnedPasswordFinished(QJsonObject resultObject);
    void singleRunningChanged(bool singleRunning);
    void singleErrorOccuredChanged(bool error);
    void singleResultReceivedChanged(bool resultRecevied);
    // Emitted when a local vault or an item changed, since results on screen may then be out of
    // date.
    void refreshUI();
    void handlerUsedChanged(QString handlerUsed);

public slots:
    // Takes over the configured checker type again, replacing one set through handlerUsed.
    void setPwnedHandler();
    void setfieldUUID(const QString& fieldUUID);
    void setItemUUID(const QString& itemUUID);
    void onNotificationChanged(const QString& name, const QString& type, const QJsonObject& dataObject,
                               const QString& vaultUUID);
    // The default argument lets a screen call it without a value to raise the flag;
    // setResultRecevied and setErrorOccurred work the same way.
    void setRunning(bool running = true);
    void setItemVaultUUID(const QString& itemVaultUUID);
    void setResultRecevied(bool resultRecevied = true);
    void setCurrentChecked(int num);
    void setCurrentTotal(int num);
    void setHandlerUsed(const QString& handlerUsed);

private:
    QJsonObject audit(const char* action, QJsonObject data) const;
    void setSingleRunning(bool value);
    void setSingleResultReceived(bool value);
    void setSingleErrorOccured(bool value);
    void setCheckingVaultUUID(const QString& value);
    void handlePartialResult(const QJsonObject& data);
    void handlePartialFinish(const QJsonObject& data);
    void handleSingleResult(const QJsonObject& data);

    // Used but not owned: nothing here deletes it.
    CommandProcessorUI* bridge_;
    QString fieldUUID_;
    QString itemUUID_;
    QString itemVaultUUID_;
    // Set by checkQueuedPwnedPasswords and reused by retry and stop, which take no vault of their
    // own.
    QString checkingVaultUUID_;
    bool running_ = false;
    bool singleRunning_ = false;
    bool resultRecevied_ = false;
    // The methods of this class only raise it; a screen lowers it by writing the property before
    // the next check.
    bool singleResultReceived_ = false;
    bool errorOccurred_ = false;
    bool singleErrorOccured_ = false;
    bool checkAll_ = false;
    bool scanAll_ = false;
    // Counts entries that needed no new check as well, so a run can start above 0.
    int currentChecked_ = 0;
    int currentTotal_ = 0;
    QString handlerUsed_;
};
