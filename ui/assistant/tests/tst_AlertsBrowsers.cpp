/*
 * Drives AlertsManager and BrowserModel and checks what they queue, show, signal and send to the
 * core. Most alert tests go through AlertsFixture, which hands events straight to the manager and
 * records each one; the first test instead publishes through the real notification path from
 * another thread. Scripted replies in CoreFixture stand in for the core's answers, and its command
 * log shows what was sent. Every test builds its own objects, so no queue or preferences carry
 * over from one to the next.
 */
#include "CoreAlert.h"
#include "CoreFixture.h"
#include "CoreRefusal.h"

#include "assistant/alerts/AlertsManager.h"
#include "assistant/browsers/BrowserModel.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"

#include "notify/NotificationManager.h"

#include "ScriptedReplyLog.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// Member order matters: the manager gets plain pointers to the preferences and the core's bridge,
// so it is declared last and destroyed first, and the folder outlives the preferences stored in
// it.
struct AlertsFixture {
    QTemporaryDir folder;
    std::unique_ptr<Preferences> preferences = std::make_unique<Preferences>(folder.path());
    CoreFixture core;
    std::unique_ptr<AlertsManager> alerts;

    AlertsFixture() { make(); }
    // Replaces the manager with a fresh one on the current preferences. After `preferences` is
    // reassigned this must run before anything else is published, because the old manager was
    // given the previous object's address.
    void make()
    {
        AlertsManager::Services services;
        services.bridge = &core.bridge;
        services.preferences = preferences.get();
        // Stub text that ignores the middle argument: code 504007 with vault V1 gives "error
        // 504007 of V1".
        services.syncErrorText = [](int code, int, const QString& vault) {
            return QString("error %1 of %2").arg(code).arg(vault);
        };
        alerts = std::make_unique<AlertsManager>(services);
    }
    // An event as the core's, recorded to be held against the real core's events; one that the
    // core never publishes so, to show how the queue copes, is deliberate.
    void publish(const QString& name, const QString& type, const QJsonObject& given, const QString& vault,
                 bool deliberate = false)
    {
        // A deliberate event skips CoreAlert::data and goes through exactly as given.
        const QJsonObject data = deliberate ? given : CoreAlert::data(name, given);
        ScriptedReplyLog::recordEvent(
            "AlertsFixture", name, type, data, false, [](const std::string&) { return nullptr; }, deliberate);
        // Called directly on the test's own thread, so tests can compare counts right after
        // publishing, without waiting.
        alerts->handleNotification(name, type, data, vault);
    }
    // The titles of the queue, head first, emptying it.
    QStringList drain()
    {
        QStringList titles;
        // Each alert is shown before its title is read, and the loop ends only because each pass
        // removes the one it showed.
        while (alerts->hasAlert()) {
            alerts->showCurrentAlert();
            titles << alerts->title();
            alerts->removeCurrentAlert();
        }
        return titles;
    }
};

// The tag repeats the title, so two advisories carry equal data only when both title and priority
// match.
QJsonObject advisory(const QString& title, const QJsonValue& priority)
{
    QJsonObject data{{"title", title}, {"brief", "b"}, {"description", "d"}, {"tag", title}};
    // An undefined priority leaves the key out altogether; a JSON null would still be inserted.
    if (!priority.isUndefined())
        data.insert("p", priority);
    return data;
}

} // namespace

class AlertsBrowsersTests : public QObject {
    Q_OBJECT
private slots:
    // The core's own publisher, on a thread of its own as the core's checks
    // and sync run: its alerts reach the queue and its sync news withdraws them.
    void coreEventsReachTheQueue()
    {
        CommandProcessorUI realCore;
        NotificationManagerUI events(&realCore, 0);
        QTemporaryDir folder;
        Preferences preferences(folder.path());
        AlertsManager::Services services;
        services.bridge = &realCore;
        // Unlike in AlertsFixture, the manager gets an event source here, so alerts arrive by
        // themselves and nothing calls handleNotification.
        services.events = &events;
        services.preferences = &preferences;
        services.syncErrorText = [](int code, int, const QString&) { return QString("error %1").arg(code); };
        AlertsManager alerts(services);
        QSignalSpy shown(&alerts, &AlertsManager::newNotification);
        QSignalSpy withdrawn(&alerts, &AlertsManager::hideNotification);
        const auto publish = [](const char* name, const char* type, const char* given, const char* vault) {
            const QJsonObject data = CoreAlert::data(name, QJsonDocument::fromJson(given).object());
            ScriptedReplyLog::recordEvent("NotificationManager", name, type, data, false,
                                          [](const std::string&) { return nullptr; });
            const std::string text = QJsonDocument(data).toJson(QJsonDocument::Compact).toStdString();
            // The join ends the publishing thread before this returns, which also keeps the
            // captured char pointers valid. Delivery to the manager may still be pending, so the
            // checks that follow use QTRY_COMPARE, which runs the event loop while it waits.
            std::thread([=] { Kelvra::NotificationManager::instance().notify(name, type, text, vault); }).join();
        };
        // Neither carries a priority: they queue in the order they came.
        publish("alert_update", "alert", R"({"update":true,"version":"9.1"})", "");
        QTRY_COMPARE(shown.count(), 1);
        alerts.showCurrentAlert();
        QCOMPARE(alerts.title(), QString("New Update Available"));
        publish("sync_error", "sync", R"({"cloud_id":5,"sync_error_code_new":504401})", "Vault-A");
        QTRY_COMPARE(shown.count(), 2);
        QCOMPARE(alerts.queuedCount(), 2);
        // The vault is spelled in another letter case than in the error, and the error must still
        // be withdrawn, taking the queue from 2 to 1.
        publish("sync_done", "sync", "{}", "vault-a");
        QTRY_COMPARE(alerts.queuedCount(), 1);
        // The update on screen stays.
        QCOMPARE(withdrawn.count(), 0);
        alerts.showCurrentAlert();
        QCOMPARE(alerts.name(), QString("alert_update"));
    }

    void queueOrdersByPriorityThenArrival()
    {
        AlertsFixture f;
        QSignalSpy shown(f.alerts.get(), &AlertsManager::newNotification);
        f.publish("alert_advisory", "alert", advisory("one", 1), "");
        f.publish("alert_advisory", "alert", advisory("five", 5), "");
        f.publish("alert_advisory", "alert", advisory("five again", 5), "");
        f.publish("alert_advisory", "alert", advisory("three", 3), "");
        f.publish("alert_advisory", "alert", advisory("none", QJsonValue(QJsonValue::Undefined)), "");
        // A fractional priority counts as none: 2.5 lands neither between 3 and 1 nor ahead of
        // "none", which arrived earlier.
        f.publish("alert_advisory", "alert", advisory("half", 2.5), "", true);
        // Each arrival signals, including those that do not become the head of the queue.
        QCOMPARE(shown.count(), 6);
        QCOMPARE(f.drain(), (QStringList{"five", "five again", "three", "one", "none", "half"}));
        // The queue is empty by now; with no comparison after them, these calls only have to
        // return without crashing.
        f.alerts->showCurrentAlert();
        f.alerts->removeCurrentAlert();
    }

    void duplicatesAndFilteredEvents()
    {
        AlertsFixture f;
        QSignalSpy shown(f.alerts.get(), &AlertsManager::newNotification);
        f.publish("alert_advisory", "alert", advisory("a", 1), "");
        f.publish("alert_advisory", "alert", advisory("a", 1), "");
        // Data that differs only in letter case is another alert.
        f.publish("alert_advisory", "alert", advisory("A", 1), "");
        // The repeated "a" signals again but is not queued twice: three signals, two entries.
        QCOMPARE(shown.count(), 3);
        QCOMPARE(f.alerts->queuedCount(), 2);
        for (const char* name : {"alert_update_manual", "alert_setup_sync", "alert_setup_quickunlock"})
            f.publish(name, "alert", {}, "");
        // An alert name under another type is dropped, and so is sync code 504006 below, while its
        // neighbour 504007 is queued.
        f.publish("alert_advisory", "item", advisory("b", 1), "");
        f.publish("sync_error", "sync", {{"sync_error_code_new", 504006}}, "V1");
        QCOMPARE(f.alerts->queuedCount(), 2);
        f.publish("sync_error", "sync", {{"sync_error_code_new", 504007}}, "V1");
        QCOMPARE(f.alerts->queuedCount(), 3);
        // A quiet alert is queued without a popup.
        f.publish("alert_other", "alert", {}, "", true);
        // Three from the advisories plus one for code 504007; the filtered events added none.
        QCOMPARE(shown.count(), 4);
    }

    void syncAlertsWithdrawnForTheirVault()
    {
        AlertsFixture f;
        // A sync error carries no priority: it stays ahead of a later alert without one.
        f.publish("sync_error", "sync", {{"sync_error_code_new", 504401}}, "AbC-1");
        f.publish("alert_advisory", "alert", advisory("a", QJsonValue(QJsonValue::Undefined)), "");
        f.publish("sync_cloud_empty", "sync", {}, "other");
        f.alerts->showCurrentAlert();
        QCOMPARE(f.alerts->title(), QString("OneDrive Session Expired"));
        QCOMPARE(f.alerts->data(), QString("AbC-1"));
        QSignalSpy hidden(f.alerts.get(), &AlertsManager::hideNotification);
        // The withdrawn alert is the one on screen, so hideNotification fires once and the queue
        // goes from 3 to 2.
        f.publish("sync_done", "sync", {}, "abc-1");
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(f.alerts->queuedCount(), 2);
        // This vault's alert was queued but not on screen, so it leaves without a second hide
        // signal; only the advisory remains.
        f.publish("sync_done", "sync", {}, "other");
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(f.alerts->queuedCount(), 1);
    }

    void breachAlertsOnlyForANewSetOfSites()
    {
        AlertsFixture f;
        const QJsonObject first{{"breachDomains", QJsonArray{"b.org", "a.org"}}};
        f.publish("alert_breach_item", "alert", first, "");
        QCOMPARE(f.alerts->queuedCount(), 1);
        f.alerts->showCurrentAlert();
        // Two sites give the plural wording; the single c.org further down gives the other.
        QCOMPARE(f.alerts->brief(), QString("Kelvra has detected breaches among some of your saved websites."));
        f.alerts->removeAllAlerts();

        // Across a restart the same sites, in any order, raise nothing.
        f.preferences = std::make_unique<Preferences>(f.folder.path());
        // The new manager starts with an empty queue, so it can know the earlier sites only from
        // what was saved in the folder.
        f.make();
        f.publish("alert_breach_item", "alert", {{"breachDomains", QJsonArray{"a.org", "b.org"}}}, "");
        QCOMPARE(f.alerts->queuedCount(), 0);
        f.publish("alert_breach_item", "alert", {{"breachDomains", QJsonArray{"c.org"}}}, "");
        QCOMPARE(f.alerts->queuedCount(), 1);
        f.alerts->showCurrentAlert();
        QCOMPARE(f.alerts->brief(), QString("Kelvra has detected breach among one of your saved websites."));
        QVERIFY(f.preferences->lastBreachedDomains().contains("c.org"));
    }

    void decisionsReachTheCore()
    {
        AlertsFixture f;
        f.alerts->sendDataToCore(AlertsManager::COMMAND_SKIP_VERSION, "7.1");
        f.alerts->handleAdvisorySeenByUser("tag1");
        // back() takes the latest command of that name and needs at least one to have been sent.
        const QJsonObject skip = f.core.commands("alert_skip_version").back();
        QCOMPARE(skip.value("data").toObject().value("skip_this_version").toString(), QString("7.1"));
        const QJsonObject seen = f.core.commands("handle_advisory_shown_for_tag").back();
        QCOMPARE(seen.value("data").toObject().value("handle_advisory_tag").toString(), QString("tag1"));
    }

    void browserListAndRemoval()
    {
        CoreFixture core;
        core.replies["get_authorized_browsers"] = QJsonObject{
            {"success", true},
            {"paired",
             QJsonArray{QJsonObject{{"username", "id1"},
                                    {"info", QJsonObject{{"name", "firefox"}, {"path", "/usr/bin/firefox"}}}}}}};
        core.replies["get_rejected_browsers"] = QJsonObject{
            {"success", true},
            {"rejected",
             QJsonArray{QJsonObject{{"status", -2}, {"info", QJsonObject{{"name", "evil"}, {"path", "/tmp/evil"}}}}}}};
        BrowserModel model(&core.bridge);
        // Stays attached through every refresh and removal below, turning inconsistent model
        // signals or indexes into test failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.refreshModel();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.browserCount(), 2);
        // Paired browsers come before rejected ones. A paired row has no status and a rejected row
        // no username, so those roles yield invalid values rather than defaults.
        QCOMPARE(model.index(0).data(BrowserModel::NameRole).toString(), QString("firefox"));
        QVERIFY(!model.index(0).data(BrowserModel::StatusRole).isValid());
        QCOMPARE(model.index(1).data(BrowserModel::StatusRole).toInt(), -2);
        QVERIFY(!model.index(1).data(BrowserModel::UsernameRole).isValid());
        QCOMPARE(model.roleNames().value(0), QByteArray("name"));
        QCOMPARE(core.commands("get_authorized_browsers").back().value("data").toObject(), QJsonObject());

        // A refused unpairing sends nothing more.
        core.replies["delete_paired_browser"] = coreRefusal();
        core.replies["delete_failed_browser"] = coreRefusal();
        const size_t before = core.commands().size();
        QVERIFY(!model.removePairedBrowser("/usr/bin/firefox", "id1"));
        // Just the unpairing request went out: no request to forget the entry and no reload of the
        // lists.
        QCOMPARE(core.commands().size(), before + 1);

        core.replies["delete_paired_browser"] = QJsonObject{{"success", true}};
        core.replies["get_authorized_browsers"] = QJsonObject{{"success", true}, {"paired", QJsonArray()}};
        // The pairing is gone even when forgetting the browser's entry fails: the list follows.
        QVERIFY(!model.removePairedBrowser("/usr/bin/firefox", "id1"));
        QCOMPARE(core.commands("delete_failed_browser").back().value("data").toObject().value("path").toString(),
                 QString("/usr/bin/firefox"));
        // The paired row is gone and the rejected one remains.
        QCOMPARE(model.rowCount(), 1);

        // A refused list counts as empty: with no paired browsers left either, the old rejected
        // row must not linger.
        core.replies["get_rejected_browsers"] = coreRefusal();
        model.refreshModel();
        QCOMPARE(model.rowCount(), 0);
    }
};

// Supplies main() with the application object that the event loop needs. The moc output is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(AlertsBrowsersTests)
#include "tst_AlertsBrowsers.moc"
