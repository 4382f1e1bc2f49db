/*
 * Drives the breach-check handler against a scripted core and checks both directions: the command
 * each call sends, and the flags, counters and signals that replies and later events produce. A
 * test scripts a reply first, then calls the handler, which reads that reply at once, and then
 * injects audit events to move the check on. Every test starts from a fresh scripted core whose
 * default replies accept a start; a test that wants a refusal or other counts scripts it over the
 * default. The configured checker, the default services and the audit configuration are static, so
 * the tests that change them have to put them back.
 */
#include "CoreAudit.h"
#include "CoreItem.h"
#include "CoreRefusal.h"
#include "ScriptedToolsCore.h"

#include "tools/app/ToolsComponents.h"
#include "tools/pwned/LoopbackRangeService.h"
#include "tools/pwned/PwnedHandler.h"

#include "audit/AuditConfig.h"

#include <QtTest>

// The breach-check controller over a scripted core: the commands it sends and
// how the core's audit events move its flags and counters.
class PwnedHandlerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedTools> tools;

    // Needs at least one command of this type to have been sent, because last() on an empty list
    // is not allowed.
    QJsonObject last(const char* typeAction) const { return tools->core->commands(typeAction).last().data(); }
    // The core answers an accepted request with its data and the given keys.
    void echo(const QString& typeAction, const QJsonObject& given)
    {
        // The keys are captured by value: the reply runs later, when the handler sends its
        // command, and by then the caller's temporary object is gone.
        tools->core->reply(typeAction, [given](const ScriptedToolsCore::Command& command) {
            return CoreAudit::echoed(command.data(), given);
        });
    }
    void result(const QString& name, const QJsonObject& given)
    {
        // The name is used twice, as the event's name and to build the body, so the two cannot
        // disagree.
        tools->inject(name, "audit", CoreAudit::result(name, given));
    }

private slots:
    void init()
    {
        tools = std::make_unique<ScriptedTools>();
        // The two counts differ on purpose: 5 in total with 4 still to check lets a batch test see
        // that the counter starts at 1 and not at 0.
        echo("audit/check_pwned_all", {{"totalCount", 5}, {"toCheckCount", 4}});
        // The core echoes a request it accepts.
        echo("audit/check_pwned", {});
        echo("audit/retry_last_pwned", {});
    }
    void cleanup()
    {
        // The checker is static and outlives the scripted core, so without this a checker set by
        // one test would reach the requests of the next.
        PwnedHandler::setConfiguredChecker(QString());
        tools.reset();
    }

    void singleCheckSendsTheFieldAndFollowsItsResult_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("uid");
        QTest::newRow("number") << "12" << 12;
        // A field id that is no number does not stop the check; it goes out as 0.
        QTest::newRow("not a number") << "x12" << 0;
    }
    void singleCheckSendsTheFieldAndFollowsItsResult()
    {
        QFETCH(QString, field);
        PwnedHandler handler(&tools->bridge, &tools->events);
        handler.setItemUUID("item-1");
        handler.setItemVaultUUID("V1");
        handler.setfieldUUID(field);
        handler.checkPwnedPassword();
        // The accepting reply does not finish the check. It stays busy until a pwnd_result event
        // arrives.
        QVERIFY(handler.property("singleRunning").toBool());
        const QJsonObject data = last("audit/check_pwned");
        // QTEST compares with the "uid" column of the current data row, so "12" must arrive as the
        // number 12.
        QTEST(data.value("item_field_uid").toInt(), "uid");
        QCOMPARE(data.value("uuid").toString(), QString("item-1"));
        QCOMPARE(data.value("vault_uuid").toString(), QString("V1"));
        QCOMPARE(data.value("pwned_checker_type").toString(), QString("HIBP"));

        QSignalSpy finished(&handler, &PwnedHandler::checkSinglePwnedPasswordFinished);
        // The error flag alone makes this a failure, although the code beside it is 0.
        result("pwnd_result", {{"error", true}, {"error_code", 0}, {"error_message", "offline"}});
        QVERIFY(!handler.property("singleRunning").toBool());
        QVERIFY(handler.property("singleErrorOccured").toBool());
        QVERIFY(!handler.property("singleResultReceived").toBool());
        // This result carries no error key, which counts as success. It also shows that a new
        // result replaces the state of the last one: the error flag falls and the received flag
        // rises.
        result("pwnd_result", {{"isPasswordPwned", true}, {"pwnedPasswordCount", 3}});
        QVERIFY(!handler.property("singleErrorOccured").toBool());
        QVERIFY(handler.property("singleResultReceived").toBool());
        // Failure and success both emit the signal, hence 2 for the two results above.
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.last().first().toJsonObject().value("pwnedPasswordCount").toInt(), 3);
    }

    // Without a result event to come, a refused check must not stay busy.
    void aRefusedCheckEndsAtOnce()
    {
        PwnedHandler handler(&tools->bridge, &tools->events);
        // Replaces the accepting reply that init() scripted for the same command.
        tools->core->reply("audit/check_pwned", coreRefusal("Wrong vault"));
        QSignalSpy finished(&handler, &PwnedHandler::checkSinglePwnedPasswordFinished);
        handler.checkPwnedPassword();
        QVERIFY(!handler.property("singleRunning").toBool());
        QVERIFY(handler.property("singleErrorOccured").toBool());
        QCOMPARE(finished.count(), 1);

        tools->core->reply("audit/retry_last_pwned", coreRefusal());
        // A retry reports through the batch flags, running() and errorOccurred(), and not through
        // the single-check properties tested above.
        handler.retry();
        QVERIFY(!handler.running());
        QVERIFY(handler.errorOccurred());
    }

    void batchCountsItsEntriesUntilAnError()
    {
        PwnedHandler handler(&tools->bridge, &tools->events);
        // This handler starts nothing itself; it shares the event source to show what a bystander
        // counts.
        PwnedHandler other(&tools->bridge, &tools->events);
        handler.checkQueuedPwnedPasswords("V1", true);
        QVERIFY(handler.running());
        QVERIFY(!handler.errorOccurred());
        QCOMPARE(handler.currentTotal(), 5);
        // The counter starts with the entries that need no check: 5 in total less 4 to check gives
        // 1.
        QCOMPARE(handler.currentChecked(), 1);
        QCOMPARE(last("audit/check_pwned_all").value("recheck_all").toBool(), true);
        for (int i = 0; i < 3; ++i)
            result("pwnd_partial_result", {{"error", false}});
        // One entry was done at the start and three events followed, so 1 + 3 = 4. The other
        // handler had no start value and counts 0 + 3 = 3.
        QCOMPARE(handler.currentChecked(), 4);
        QCOMPARE(other.currentChecked(), 3); // every instance hears every check
        QSignalSpy finished(&handler, &PwnedHandler::checkPwnedPasswordFinished);
        // An entry that failed is not counted, so the counter stays at 4, and the error ends the
        // whole run with a single finished signal.
        result("pwnd_partial_result", {{"error", true}});
        QCOMPARE(handler.currentChecked(), 4);
        QVERIFY(!handler.running());
        QVERIFY(handler.errorOccurred());
        QCOMPARE(finished.count(), 1);

        // retry() takes no vault: the handler has to remember "V1" from the batch it started, and
        // the next check looks for it in the command.
        handler.retry();
        QVERIFY(handler.running());
        QCOMPARE(last("audit/retry_last_pwned").value("vault_uuid").toString(), QString("V1"));
        result("pwnd_partial_finish", {{"error", false}});
        QVERIFY(!handler.running());
        QVERIFY(handler.resultRecevied());
    }

    void stopWaitsForItsEvent()
    {
        PwnedHandler handler(&tools->bridge, &tools->events);
        handler.checkQueuedPwnedPasswords("V2", false);
        // stop() only sends the request for the vault of the running batch. The handler stays busy
        // until the core's own event says the run has stopped.
        handler.stop();
        QCOMPARE(last("audit/stop_check_pwned").value("vault_uuid").toString(), QString("V2"));
        QVERIFY(handler.running());
        QSignalSpy stopped(&handler, &PwnedHandler::checkPwnedPasswordPartialStopped);
        // The event is injected without a body; its name and type are enough to end the run.
        tools->inject("pwnd_partial_stopped", "audit");
        QVERIFY(!handler.running());
        QCOMPARE(stopped.count(), 1);
    }

    // The core announces nothing for an empty queue or a refused start.
    void anEmptyOrRefusedBatchEndsAtOnce()
    {
        PwnedHandler handler(&tools->bridge, &tools->events);
        echo("audit/check_pwned_all", {{"totalCount", 0}, {"toCheckCount", 0}});
        // With 0 entries to check no event would ever end the run, so the handler has to finish
        // from the reply itself and count it as a result, not an error.
        handler.checkQueuedPwnedPasswords("V1", false);
        QVERIFY(!handler.running());
        QVERIFY(handler.resultRecevied());
        QCOMPARE(handler.currentTotal(), 0);
        tools->core->reply("audit/check_pwned_all", coreRefusal());
        handler.checkQueuedPwnedPasswords("V1", false);
        QVERIFY(!handler.running());
        QVERIFY(handler.errorOccurred());
        // Nothing new, but entries of an earlier run still queued: they report.
        echo("audit/check_pwned_all", {{"totalCount", 0}, {"toCheckCount", 2}});
        // The number still to check decides whether to wait, not the total: 0 in total with 2 to
        // check keeps the handler running.
        handler.checkQueuedPwnedPasswords("V1", false);
        QVERIFY(handler.running());
    }

    void otherEventsRefreshOrAreIgnored()
    {
        PwnedHandler handler(&tools->bridge, &tools->events);
        QSignalSpy refresh(&handler, &PwnedHandler::refreshUI);
        tools->inject("local_vault_changed", "sync");
        tools->inject("itemchanged", "item", CoreItem::meta({{"uuid", "i1"}}));
        tools->inject("trashed", "item", {{"item_meta_list", QJsonArray{CoreItem::meta({{"uuid", "i1"}})}}});
        tools->inject("item_pwned", "item", CoreItem::meta({{"uuid", "i1"}, {"vault_uuid", "primary"}}));
        // The name is that of a batch event but the type is "sync", so it must not count: the
        // counter below stays at 0.
        tools->inject("pwnd_partial_result", "sync");
        QCOMPARE(refresh.count(), 3);
        QCOMPARE(handler.currentChecked(), 0);
    }

    void statusAndCheckerComeFromTheCore()
    {
        // Set on the class, not on an instance; the handler made below reports this checker and
        // names it in its status request.
        PwnedHandler::setConfiguredChecker("VOLPRAX");
        tools->core->reply("audit/get_pwned_status", [](const ScriptedToolsCore::Command& command) {
            return CoreAudit::status(command.data(), {{"totalCount", 9}, {"toCheckCount", 2}});
        });
        PwnedHandler handler(&tools->bridge, &tools->events);
        QCOMPARE(handler.handlerUsed(), QString("VOLPRAX"));
        // The status comes back as the return value of the call, with no event involved.
        const QVariantMap status = handler.getLastPwnedStatus("V1");
        QCOMPARE(status.value("totalCount").toInt(), 9);
        QCOMPARE(last("audit/get_pwned_status").value("pwned_checker_type").toString(), QString("VOLPRAX"));
    }

    // The program's screens make their own handlers: they check against the
    // service the build names, whatever was in use before.
    void screensCheckAgainstTheBuildsService()
    {
        const QString configured = QStringLiteral(KELVRA_PWNED_CHECKER);
        // Starts from a checker other than the configured one. If the build names HIBP, VOLPRAX is
        // set first, so a match at the end can only come from the call below.
        PwnedHandler::setConfiguredChecker(configured == "HIBP" ? "VOLPRAX" : "HIBP");
        ToolsComponents::useConfiguredPwnedChecker();
        // A handler made without arguments takes its services from here, so they must be set
        // before it is constructed.
        PwnedHandler::setDefaultServices(&tools->bridge, &tools->events);
        PwnedHandler screenHandler;
        screenHandler.checkQueuedPwnedPasswords("all", false);
        QCOMPARE(last("audit/check_pwned_all").value("pwned_checker_type").toString(), configured);
        // These pointers lead into the scripted core that cleanup() destroys, so they must not
        // stay behind for a later handler.
        PwnedHandler::setDefaultServices(nullptr, nullptr);
    }

    // A program under test sends its checks to a service on this machine, and never elsewhere.
    void loopbackRangeServiceIsThisMachineOnly_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("taken");
        QTest::newRow("port") << "http://127.0.0.1:8089" << true;
        QTest::newRow("path") << "http://127.0.0.1:8089/canned/range" << true;
        QTest::newRow("unset") << "" << false;
        QTest::newRow("other host") << "http://10.0.0.1:8089" << false;
        // Begins with the same characters as the loopback address, but the host is a longer name;
        // a plain prefix test would take it.
        QTest::newRow("host named like it") << "http://127.0.0.1.example:80" << false;
        // Everything before the @ is user information, so the real host here is evil.example.
        QTest::newRow("user part") << "http://127.0.0.1:80@evil.example" << false;
        QTest::newRow("no port") << "http://127.0.0.1" << false;
        QTest::newRow("trailing slash") << "http://127.0.0.1:80/" << false;
        QTest::newRow("query") << "http://127.0.0.1:80/x?y" << false;
        QTest::newRow("https") << "https://127.0.0.1:443" << false;
    }
    void loopbackRangeServiceIsThisMachineOnly()
    {
        QFETCH(QString, base);
        QFETCH(bool, taken);
        // Resetting first makes the base read below the built-in one, whatever an earlier row
        // applied.
        Kelvra::AuditConfig::reset();
        const std::string built = Kelvra::AuditConfig::firstRangeServiceBase();
        qputenv("KELVRA_LOOPBACK_RANGE_SERVICE", base.toUtf8());
        QCOMPARE(LoopbackRangeService::applyFromEnvironment(), taken);
        qunsetenv("KELVRA_LOOPBACK_RANGE_SERVICE");
        // A refused value must leave the built-in base untouched, while a taken one replaces the
        // first and the second base alike.
        const std::string expected = taken ? base.toStdString() : built;
        QCOMPARE(Kelvra::AuditConfig::firstRangeServiceBase(), expected);
        if (taken)
            QCOMPARE(Kelvra::AuditConfig::secondRangeServiceBase(), expected);
        Kelvra::AuditConfig::reset();
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included after
// it.
QTEST_MAIN(PwnedHandlerTest)
#include "tst_PwnedHandler.moc"
