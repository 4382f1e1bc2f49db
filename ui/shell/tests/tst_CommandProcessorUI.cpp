/*
 * Exercises the bridge between the user interface and the core: how it reads replies, contains
 * exceptions, moves work to other threads and behaves when it is deleted with work under way.
 * Tests script a ScriptedCore and then call the bridge directly, in the background or with a
 * secret. Background answers come back through the event loop, so tests wait for them with the
 * QTRY macros or a timed wait. The core's commandMillis stretches a command so that calls overlap,
 * and echoes names the type/action pairs whose replies are invented for a test. The last test uses
 * the real core instead.
 */
#include "CoreCounts.h"
#include "ScriptedCore.h"
#include "ScriptedReplyLog.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/CoreEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal text and the result can be
// compared as a string.
std::string compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

class CommandProcessorUITest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<ScriptedCore> core;
    std::unique_ptr<CommandProcessorUI> bridge;

private slots:
    void init()
    {
        core = std::make_shared<ScriptedCore>();
        bridge = std::make_unique<CommandProcessorUI>(core);
    }

    // Pool tasks end before the bridge is dropped. A test may already have reset the bridge
    // itself, and a second reset does nothing.
    void cleanup()
    {
        QThreadPool::globalInstance()->waitForDone();
        bridge.reset();
    }

    void replyIsReadLeniently_data()
    {
        QTest::addColumn<QString>("replyText");
        QTest::addColumn<bool>("success");
        // The number of keys left in the reply tells text that was rejected, which gives an empty
        // object with 0 keys, from text that was read but reports no success.
        QTest::addColumn<int>("keys");
        QTest::newRow("empty text") << "" << false << 0;
        QTest::newRow("not json") << "{oops" << false << 0;
        QTest::newRow("array") << "[true]" << false << 0;
        // Only a JSON true counts as success. The text "true" makes toBool fall back to its
        // default of false, yet the key is kept, hence 1.
        QTest::newRow("success as text") << R"({"success":"true"})" << false << 1;
        QTest::newRow("success true") << R"({"success":true,"n":1})" << true << 2;
        // The reply ends at the NUL byte; parsed with the junk behind it, it would be invalid and
        // give 0 keys. The text is put together with QChar(0) because a plain literal would be cut
        // at the NUL.
        QTest::newRow("text after a NUL byte")
            << QString::fromLatin1(R"({"success":true})") + QChar(0) + "junk" << true << 1;
    }

    void replyIsReadLeniently()
    {
        QFETCH(QString, replyText);
        QFETCH(bool, success);
        QFETCH(int, keys);
        // Converting by way of QByteArray keeps the length, so the NUL byte of the last row
        // reaches the bridge inside the std::string.
        const QByteArray utf8 = replyText.toUtf8();
        // Replies no core gives, for the bridge's reading of them.
        core->echoes.insert("utils/x");
        core->reply = [utf8](const QJsonObject&, const std::string&) { return utf8.toStdString(); };
        const QJsonObject reply = bridge->sendCommand({{"type", "utils"}, {"action", "x"}, {"data", QJsonObject()}});
        QCOMPARE(reply.value("success").toBool(false), success);
        QCOMPARE(reply.size(), keys);
    }

    void requestIsIndentedUtf8AndNonAsciiSurvives()
    {
        std::string seen;
        core->echoes.insert("item/add");
        core->reply = [&seen](const QJsonObject& request, const std::string&) {
            seen = request.value("data").toObject().value("title").toString().toStdString();
            return std::string(R"({"success":true,"title":"Grüße"})");
        };
        const QJsonObject reply = bridge->sendCommand(
            {{"type", "item"}, {"action", "add"}, {"data", QJsonObject{{"title", QString::fromUtf8("Café")}}}});
        QCOMPARE(QString::fromStdString(seen), QString::fromUtf8("Café"));
        QCOMPARE(reply.value("title").toString(), QString::fromUtf8("Grüße"));
        // Four spaces before the key are the first level of Qt's indented format, so this finds
        // the command's own action and not a key inside data, which would stand deeper.
        QVERIFY(core->requests().front().find("\n    \"action\"") != std::string::npos);
    }

    // A request its test did not script is refused as the real core refuses one, and held
    // against the real core like any reply; an echo is not.
    void unscriptedRequestsAreRefusedAndRecorded()
    {
        // The same command is sent twice, first without a script and then with one, to compare
        // what the log keeps of each.
        const QJsonObject count{{"type", "item"}, {"action", "all_count"}, {"data", QJsonObject()}};
        const QJsonObject reply = bridge->sendCommand(count);
        // The default of true makes a reply without a success key fail the check, where a default
        // of false would let it pass.
        QCOMPARE(reply.value("success").toBool(true), false);
        QCOMPARE(reply.value("error_code").toInt(), -1);
        QJsonObject recorded = ScriptedReplyLog::lastRecorded();
        QCOMPARE(recorded.value("request").toObject().value("action").toString(), QString("all_count"));
        QCOMPARE(recorded.value("success"), QJsonValue(false));

        core->echoes.insert("utils/generate_uuid");
        core->reply = [](const QJsonObject& request, const std::string&) {
            if (request.value("action") == QLatin1String("all_count"))
                return compact(CoreCounts::counted(request, {{"allitems", 3}}));
            return compact(QJsonObject{{"success", true}, {"action", request.value("action")}});
        };
        bridge->sendCommand({{"type", "utils"}, {"action", "generate_uuid"}, {"data", QJsonObject()}});
        // The echoed command left no entry, so the last one is still the refusal recorded before
        // it.
        QCOMPARE(ScriptedReplyLog::lastRecorded(), recorded);
        bridge->sendCommand(count);
        recorded = ScriptedReplyLog::lastRecorded();
        QCOMPARE(recorded.value("success"), QJsonValue(true));
        // The log keeps the kind of a value and not the value: the 3 scripted above is recorded as
        // the word number.
        QCOMPARE(recorded.value("reply").toObject().value("allitems"), QJsonValue("number"));
    }

    void exceptionsOfTheCoreNeverEscape()
    {
        core->reply = [](const QJsonObject&, const std::string&) -> std::string { throw std::runtime_error("boom"); };
        const QJsonObject reply = bridge->sendCommand({{"type", "item"}, {"action", "add"}});
        QCOMPARE(reply.value("success").toBool(true), false);
        // An exception gets a code of its own, -990, which keeps it apart from the -1 of a core
        // that answered with a refusal. The exception's text ends the error message.
        QCOMPARE(reply.value("error_code").toInt(), -990);
        QVERIFY(reply.value("error").toString().endsWith("boom"));

        // Secrets are scripted per action and vault. The other requests for a secret find no entry
        // and have to give null.
        core->secrets["get_mp_for_vault/v-2"] = "password of v-2";
        QVERIFY(!bridge->getDerivedKeyForVault("primary"));
        const auto password = bridge->getMasterPasswordForVault("v-2");
        QVERIFY(password);
        QCOMPARE(QString::fromStdString(std::string(password->begin(), password->end())), QString("password of v-2"));
        QVERIFY(!bridge->getMasterPasswordForVault("primary"));

        bool called = false;
        bridge->runInBackground({{"type", "item"}, {"action", "all_count"}}, this,
                                [&called](const QJsonObject& result) {
                                    // Set before the comparison, because a failed QCOMPARE returns
                                    // from the lambda and the wait below would then run to its
                                    // timeout as well.
                                    called = true;
                                    QCOMPARE(result.value("data").toObject().value("error_code").toInt(), -990);
                                });
        QTRY_VERIFY(called);
    }

    void exceptionsOfAnyTypeNeverEscape()
    {
        // Makes the core throw something that is not a std::exception, which a handler for that
        // type alone would let through. Calls that return a value then have to give their empty or
        // null form, and setActiveVault just has to return.
        core->throwNonStandard = true;
        QCOMPARE(bridge->encryptToProtectedText(QString("abc")), QString());
        QVERIFY(!bridge->decryptToSecureString("enc:abc"));
        QVERIFY(!bridge->getMasterPasswordForVault("primary"));
        QVERIFY(!bridge->getKeyFileForVault("primary"));
        bridge->setActiveVault("primary");
        QSignalSpy done(bridge.get(), &CommandProcessorUI::firstUnlockDone);
        bridge->afterUnlock();
        // The signal comes even though the core's work after the unlock threw, so whatever waits
        // for the first unlock is not left hanging.
        QTRY_COMPARE(done.count(), 1);
        std::atomic<bool> after{false};
        // An exception that left a pool thread would end the whole process. The second task shows
        // that the pool still takes work afterwards.
        runTask([] { throw 42; });
        runTask([&after] { after = true; });
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(after.load());
    }

    void protectedTextRoundTrip()
    {
        const QString text = bridge->encryptToProtectedText(QString("abc"));
        QCOMPARE(bridge->decryptToQString(text), QString("abc"));
        QCOMPARE(bridge->decryptToQString(QString()), QString());
    }

    void backgroundResultCarriesTheCommandsMeta()
    {
        core->reply = [](const QJsonObject&, const std::string&) {
            return compact(CoreCounts::counted(QJsonObject{{"action", "all_count"}}, {{"allitems", 7}}));
        };
        QJsonObject result;
        Qt::HANDLE handlerThread = nullptr;
        // The caller's meta comes back with the command's type and action added, and the command
        // wins where names clash: type "caller" turns into "item", while x stays 1.
        const QJsonObject command{{"type", "item"},
                                  {"action", "all_count"},
                                  {"data", QJsonObject{{"meta", QJsonObject{{"x", 1}, {"type", "caller"}}}}}};
        const QString id = bridge->runInBackground(command, this, [&](const QJsonObject& r) {
            result = r;
            handlerThread = QThread::currentThreadId();
        });
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY(!result.isEmpty());
        QCOMPARE(compact(result.value("meta").toObject()),
                 std::string(R"({"action":"all_count","type":"item","x":1})"));
        QCOMPARE(result.value("data").toObject().value("allitems").toInt(), 7);
        // The handler runs on the thread of its receiver and not on the worker, which is why the
        // captured locals need no lock.
        QCOMPARE(handlerThread, QThread::currentThreadId());
    }

    void eachMasterResultReachesOnlyItsCaller()
    {
        // Keeps each command in the core for 200 ms, long enough for the second to enter while the
        // first is still there.
        core->commandMillis = 200;
        core->echoes.insert("master/open");
        core->reply = [](const QJsonObject& request, const std::string& secret) {
            // Sends the name and the secret back, so an answer delivered to the wrong caller, or a
            // secret sent with the wrong command, can be seen.
            return compact(QJsonObject{{"success", true},
                                       {"name", request.value("data").toObject().value("name")},
                                       {"secret", QString::fromStdString(secret)}});
        };
        QJsonObject first, second;
        int firstCalls = 0, secondCalls = 0;
        auto secretA = Kelvra::makeSecureString("pw-a");
        auto secretB = Kelvra::makeSecureString("pw-b");
        const QString idA =
            bridge->runMasterCommand({{"type", "master"}, {"action", "open"}, {"data", QJsonObject{{"name", "a"}}}},
                                     secretA, this, [&](const QJsonObject& r) { first = r, ++firstCalls; });
        const QString idB =
            bridge->runMasterCommand({{"type", "master"}, {"action", "open"}, {"data", QJsonObject{{"name", "b"}}}},
                                     secretB, this, [&](const QJsonObject& r) { second = r, ++secondCalls; });
        // The bridge takes the secrets over: both variables are null as soon as the calls return,
        // and a caller who needs a password again has to make a new one.
        QVERIFY(!secretA && !secretB);
        QVERIFY(idA != idB);
        QTRY_VERIFY(firstCalls == 1 && secondCalls == 1);
        // Leaves time for a second delivery of the same result, which the wait above could not
        // notice because it stops at the first.
        QTest::qWait(50);
        QCOMPARE(firstCalls + secondCalls, 2);
        QCOMPARE(first.value("name").toString(), QString("a"));
        QCOMPARE(first.value("secret").toString(), QString("pw-a"));
        QCOMPARE(second.value("name").toString(), QString("b"));
        // Two threads called the core at once; its mutex, not the bridge, ordered them.
        QCOMPARE(core->maxConcurrentCalls(), 2);
    }

    void guiCallWaitsForTheWorkersCommand()
    {
        core->commandMillis = 300;
        core->echoes = {"master/open", "utils/generate_uuid"};
        core->reply = [](const QJsonObject& request, const std::string&) {
            return compact(QJsonObject{{"success", true}, {"action", request.value("action")}});
        };
        auto secret = Kelvra::makeSecureString("pw");
        bool masterDone = false;
        bridge->runMasterCommand({{"type", "master"}, {"action", "open"}}, secret, this,
                                 [&](const QJsonObject&) { masterDone = true; });
        // Waits until the worker's command has reached the core. Sent earlier, the GUI call could
        // arrive first, and then neither the order nor the overlap would be tested.
        QTRY_VERIFY(!core->requests().empty());
        bridge->sendCommand({{"type", "utils"}, {"action", "generate_uuid"}});
        const auto seen = core->requests();
        QCOMPARE(seen.size(), size_t(2));
        QVERIFY(seen[0].find("\"open\"") != std::string::npos);
        // The GUI call reached the core while the worker's command was inside it.
        QCOMPARE(core->maxConcurrentCalls(), 2);
        // The handler writes to a local variable, so its result has to arrive before this function
        // returns.
        QTRY_VERIFY(masterDone);
    }

    void resultOfAGoneReceiverIsDropped()
    {
        core->commandMillis = 50;
        core->reply = [](const QJsonObject& request, const std::string&) {
            return compact(CoreCounts::counted(request, {}));
        };
        bool called = false;
        auto receiver = std::make_unique<QObject>();
        bridge->runInBackground({{"type", "item"}, {"action", "all_count"}, {"data", QJsonObject()}}, receiver.get(),
                                [&called](const QJsonObject&) { called = true; });
        // Deleted while the command still has most of its 50 ms to run. The 200 ms below leave
        // ample time for a result that would wrongly be delivered.
        receiver.reset();
        QTest::qWait(200);
        QVERIFY(!called);
    }

    // A worker's command inside the core ends before the bridge goes: after it the
    // process's exit handlers tear down the core's state and the crypto library.
    void theBridgeGoesOnlyAfterItsWorkersCommands()
    {
        core->commandMillis = 300;
        // Counted on worker threads, hence atomic. It is shared because the core keeps the reply
        // callback, and with it the counter, beyond the end of this function.
        auto answered = std::make_shared<std::atomic<int>>(0);
        core->reply = [answered](const QJsonObject& request, const std::string&) {
            ++*answered;
            return request.value("action") == QLatin1String("all_count") ? compact(CoreCounts::counted(request, {}))
                                                                         : std::string(R"({"success":true})");
        };
        auto secret = Kelvra::makeSecureString("pw");
        bridge->runInBackground({{"type", "item"}, {"action", "all_count"}, {"data", QJsonObject()}}, this, {});
        bridge->runMasterCommand({{"type", "master"}, {"action", "open"}}, secret, this, {});
        // No event loop runs between the two starts and this reset, so the destructor itself has
        // to wait for both commands, one from each way of starting work. The handlers are empty,
        // as their results do not matter here.
        bridge.reset();
        QCOMPARE(answered->load(), 2);
    }

    void poolTasksReportSuccessAsBoolean()
    {
        core->reply = [](const QJsonObject&, const std::string&) { return std::string(R"({"success":true})"); };
        // The cloud's entry refuses a request without data.
        core->cloudReply = [] {
            return Kelvra::makeSecureString(R"({"error":"Data is not valid object","error_code":-1,"success":false})");
        };
        int results = 0;
        // Both flags start as the opposite of what is expected, so a callback that did not set its
        // flag cannot pass.
        bool taskOk = false, syncOk = true;
        const QJsonObject copy{{"vault_uuid", "v-2"},
                               {"item_meta_list", QJsonArray{QJsonObject{{"uuid", "i-1"}, {"vault_uuid", "primary"}}}}};
        bridge->runBackgroundTask({{"type", "item"}, {"action", "copy_items_to_vault"}, {"data", copy}}, this,
                                  [&](bool ok) { taskOk = ok, ++results; });
        bridge->runSyncTask({{"type", "sync"}, {"action", "disable_sync"}}, this,
                            [&](bool ok) { syncOk = ok, ++results; });
        // Counts the answers instead of waiting for one of them, because the two tasks may finish
        // in either order.
        QTRY_COMPARE(results, 2);
        QVERIFY(taskOk);
        QVERIFY(!syncOk);
    }

    // The thread id is stored atomically, as the pool writes it and the test reads it. waitForDone
    // suffices here, since runTask has no answer to deliver through the event loop.
    void runTaskRunsTheCallbackOnAPoolThread()
    {
        std::atomic<Qt::HANDLE> thread{nullptr};
        runTask([&thread] { thread = QThread::currentThreadId(); });
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(thread.load() != nullptr);
        QVERIFY(thread.load() != QThread::currentThreadId());
    }

    void firstUnlockIsSignalledOnce()
    {
        QSignalSpy done(bridge.get(), &CommandProcessorUI::firstUnlockDone);
        bridge->afterUnlock();
        bridge->afterUnlock();
        bridge->afterUnlock();
        // All three unlocks do their work in the core, but one signal comes out of them. Exactly
        // one call carries true, though the check does not fix which.
        QTRY_COMPARE(int(core->afterUnlockCalls().size()), 3);
        QTRY_COMPARE(done.count(), 1);
        // A second signal might still be on its way when the first is counted, so the count is
        // taken again after a short wait.
        QTest::qWait(20);
        QCOMPARE(done.count(), 1);
        const auto calls = core->afterUnlockCalls();
        QCOMPARE(int(std::count(calls.begin(), calls.end(), true)), 1);
    }

    // A quit during the work after an unlock deletes the bridge while its job runs: the job
    // ends first, and its signal reaches a bridge that still exists.
    void theBridgeOutlivesItsAfterUnlockJob()
    {
        // A bridge of its own, so that it can be deleted in mid-test while the shared one stays
        // for cleanup().
        auto own = std::make_unique<CommandProcessorUI>(core);
        QSignalSpy done(own.get(), &CommandProcessorUI::firstUnlockDone);
        own->afterUnlock();
        own.reset();
        QCOMPARE(int(core->afterUnlockCalls().size()), 1);
        // Read right after the reset with no event loop in between, so the signal must have been
        // delivered during the destructor. The spy keeps its list after the bridge is gone.
        QCOMPARE(done.count(), 1);
    }

    void realCoreProtectsAndOpensSecrets()
    {
        CommandProcessorUI real(Shell::makeKelvraCoreEntry());
        const QString text = real.encryptToProtectedText(QString::fromUtf8("abc"));
        // Even a secret of three letters gives at least 32 characters, so protected text is
        // clearly longer than what it holds. Opening it again below shows that nothing was lost on
        // the way.
        QVERIFY(text.size() >= 32);
        QVERIFY(text != "abc");
        QCOMPARE(real.decryptToQString(text), QString("abc"));
        QCOMPARE(real.decryptToQString(QString()), QString());
        // An unconfigured core answers with its error reply, not an exception.
        const QJsonObject reply = real.sendCommand({{"type", "vault"}, {"action", "list"}, {"data", QJsonObject()}});
        QCOMPARE(reply.value("success").toBool(true), false);
    }
};

QTEST_GUILESS_MAIN(CommandProcessorUITest)
#include "tst_CommandProcessorUI.moc"
