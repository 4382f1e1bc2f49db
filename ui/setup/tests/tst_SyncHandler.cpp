/*
 * Tests the sync controller, and beside it the sign-in redirect rules, the pool helper and the
 * restore's sign-in, against a scripted core. A test scripts replies, drives the controller, then
 * checks the recorded commands, the signals and the controller's state. Events come in through
 * inject, sign-in redirects by emitting messageReceived on the shared redirect source, and pages
 * the program opens are listed in openedUrls. Sign-in commands finish later than the call that
 * starts them, so tests wait with QTRY macros for what must happen and for a fixed 50 ms where
 * nothing may happen.
 */
#include "CoreRefusal.h"
#include "CoreSync.h"
#include "CoreVault.h"
#include "ScriptedCore.h"

#include "setup/restore/RestoreHandler.h"
#include "setup/services/SetupServices.h"
#include "setup/signin/CloudTask.h"
#include "setup/signin/SignInRedirect.h"
#include "setup/sync/SyncHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

// Account records and stored errors pass through the controller as JSON text rather than as
// objects; this makes such text.
QString compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// The text the controller returns to once its account is disconnected, compared word for word.
const QString kStandardText = "Synchronizes the changes across devices through selected cloud/backup folder.";

} // namespace

// The sync controller of one vault against a scripted core.
class SyncHandlerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedSetup> setup;
    // Declared after setup, so it is destroyed first, the same order cleanup() follows.
    std::unique_ptr<SyncHandler> handler;

private slots:
    // Qt Test calls this before each test function and again for each data row, so no reply,
    // command or controller state carries over from one row to the next.
    void init()
    {
        setup = std::make_unique<ScriptedSetup>();
        // The core answers a WebDAV sign-in with an empty text and tells its end by an event.
        setup->core->reply("common/get_user_info", QJsonObject());
        // The row gives the id "primary" its name, which enableRefusedAsInUse expects to find in
        // the error text. A new controller works for this vault until it is told otherwise;
        // webdavCheck relies on that.
        setup->core->reply(
            "master/get_all_vaults",
            QJsonObject{
                {"success", true},
                {"vaults", CoreVault::rows({QJsonObject{{"vault_uuid", "primary"}, {"vault_name", "Primary"}}})}});
        handler = std::make_unique<SyncHandler>();
    }
    void cleanup()
    {
        // The controller goes before the core and the services it was built on.
        handler.reset();
        setup.reset();
    }

    // Receivers destroyed while their commands run get nothing, and the others get each reply
    // once, on the application thread.
    void aPoolReplyReachesOnlyLiveReceivers()
    {
        setup->core->echoes("sync/get_sync");
        setup->core->reply("sync/get_sync", [](const ScriptedSetupCore::Command& command) {
            // The delay runs from 0 to 900 microseconds with n % 7, so replies finish in another
            // order than they were asked for: n = 13 waits 6 * 150 = 900, n = 14 not at all.
            QThread::usleep(static_cast<unsigned long>(command.request.value("data")["n"].toInt() % 7) * 150);
            return QJsonObject{{"success", true}, {"n", command.request.value("data")["n"]}};
        });
        constexpr int kCount = 60;
        std::vector<std::unique_ptr<QObject>> receivers;
        // Neither variable has a lock, because the callbacks are expected on the application
        // thread, the one this test runs on. offThread stays true once a callback ran elsewhere.
        QVector<int> delivered;
        bool offThread = false;
        for (int n = 0; n < kCount; ++n) {
            receivers.push_back(std::make_unique<QObject>());
            runCloudCommandOnPool(receivers.back().get(), cloudCommandObject("sync", "get_sync", {{"n", n}}),
                                  [&delivered, &offThread](const QJsonObject& reply) {
                                      offThread = offThread || QThread::currentThread() != qApp->thread();
                                      delivered.append(reply.value("n").toInt());
                                  });
        }
        // Destroys the receivers 0, 2, ... 58 while commands are still running. The loop does not
        // return to the event loop, so a reply already queued for one of them cannot be delivered
        // before its receiver is gone.
        for (int n = 0; n < kCount; n += 2) {
            QThread::usleep(100);
            receivers[static_cast<size_t>(n)].reset();
        }
        // This waits for the workers alone. The replies still have to pass through the event loop,
        // which QTRY_COMPARE runs until the 30 odd receivers have theirs.
        QThreadPool::globalInstance()->waitForDone(10000);
        QTRY_COMPARE(delivered.size(), kCount / 2);
        // The comparison above stops at the thirtieth reply; the extra time lets a double or stray
        // one arrive and be seen below.
        QTest::qWait(50);
        std::sort(delivered.begin(), delivered.end());
        // Sorted, the numbers must be 1, 3, ... 59: index 0 gives 1 and index 29 gives 59. A lost,
        // repeated or even number breaks the sequence.
        for (int i = 0; i < delivered.size(); ++i)
            QCOMPARE(delivered.at(i), 2 * i + 1);
        QVERIFY(!offThread);
    }

    // What a get_sync reply shows, and that "all" asks nothing.
    void statusRefresh()
    {
        handler->setCurrentVaultUUID("all");
        handler->getCurrentSyncStatus();
        QVERIFY(setup->core->commands("sync/get_sync").isEmpty());

        handler->setCurrentVaultUUID("primary");
        // sync_enabled holds the id of the remote, not a yes or no. The value 1 is kept as the
        // remote's id and yet counts as sync being off, while 8 below counts as on.
        setup->core->reply("sync/get_sync", QJsonObject{{"success", true}, {"sync_enabled", 1}, {"running", false}});
        handler->getCurrentSyncStatus();
        QCOMPARE(handler->isSyncEnabled(), false);
        QCOMPARE(handler->remoteID(), 1);

        // For remote 8, the folder, auth_result_url serves both as the account text and as the
        // location.
        setup->core->reply(
            "sync/get_sync",
            CoreSync::syncing(
                {{"sync_enabled", 8}, {"userinfo", QJsonObject{{"auth_result_url", "/tmp/s"}, {"cloud_id", 8}}}}));
        handler->getCurrentSyncStatus();
        QVERIFY(handler->isSyncEnabled());
        QCOMPARE(handler->cloudDisplayName(), QString("Folder"));
        QCOMPARE(handler->userDisplayInfo(), QString("/tmp/s"));
        QCOMPARE(handler->syncLocationUrl(), QString("/tmp/s"));

        // A failed request changes nothing.
        setup->core->reply("sync/get_sync", coreRefusal());
        handler->getCurrentSyncStatus();
        QCOMPARE(handler->remoteID(), 8);
    }

    void accountDisplay_data()
    {
        QTest::addColumn<int>("remote");
        QTest::addColumn<QJsonObject>("userInfo");
        QTest::addColumn<QString>("display");
        // With no name in the record the email stands alone, without brackets.
        QTest::newRow("email only") << 2 << QJsonObject{{"cloud_id", 2}, {"user_info", QJsonObject{{"email", "a@b"}}}}
                                    << "a@b";
        QTest::newRow("name and email") << 2
                                        << QJsonObject{{"cloud_id", 2},
                                                       {"user_info", QJsonObject{{"name", "Ann"}, {"email", "a@b"}}}}
                                        << "Ann (a@b)";
        // For remote 9 the bracket holds the server's address from auth_info, and the user's name
        // comes from the email field.
        QTest::newRow("WebDAV user and server")
            << 9
            << QJsonObject{{"cloud_id", 9},
                           {"user_info", QJsonObject{{"email", "u"}}},
                           {"auth_info", QJsonObject{{"url", "http://127.0.0.1:8080/dav/"}}}}
            << "u (http://127.0.0.1:8080/dav/)";
    }
    void accountDisplay()
    {
        QFETCH(int, remote);
        QFETCH(QJsonObject, userInfo);
        QFETCH(QString, display);
        // The remote's id and the account record are enough for sync to count as enabled; no core
        // reply is needed for it here.
        handler->setRemoteID(remote);
        handler->setUserInfo(compact(userInfo));
        QCOMPARE(handler->userDisplayInfo(), display);
        QVERIFY(handler->isSyncEnabled());
    }

    // The notification table for this vault; other vaults and types are ignored.
    void notifications()
    {
        // The last argument names the vault the event is for. Where it is left out, as in the
        // calls below, the event is meant for the controller's own vault.
        setup->inject("sync_started", "sync", {{"cloud_id", 2}}, "5b0f9c1e-3f1a-4c55-8f43-0e2d4c6b7a10");
        QVERIFY(!handler->running());
        // The right name and vault under another type must not start anything.
        setup->inject("sync_started", "vault", {{"cloud_id", 2}});
        QVERIFY(!handler->running());

        setup->inject("sync_started", "sync", {{"cloud_id", 2}});
        QVERIFY(handler->running());
        QCOMPARE(handler->remoteID(), 2);

        // An error ends the running state by itself, with no sync_done. This code has a text for
        // the user but nothing to decide, whereas 204991 below is one the user can resolve.
        setup->inject("sync_error", "sync", {{"sync_error_code_new", 207028}, {"cloud_id", 2}});
        QVERIFY(!handler->running());
        QVERIFY(handler->isError());
        QVERIFY(!handler->isErrorResolvable());
        QCOMPARE(handler->errorText(), QString("Please check your internet connection or try again later."));

        setup->inject("sync_error", "sync", {{"sync_error_code_new", 204991}, {"cloud_id", 2}});
        QVERIFY(handler->isErrorResolvable());

        // A finished sync clears the earlier error and fills in the time of the last attempt.
        setup->inject("sync_done", "sync", {{"sync_last_done_time", 1}, {"sync_last_attempt_time", 1}});
        QVERIFY(!handler->isError());
        QVERIFY(!handler->lastSyncAttempt().isEmpty());

        // Session expiry flags.
        setup->inject("sync_error", "sync", {{"sync_error_code_new", 904401}, {"cloud_id", 2}});
        QVERIFY(!handler->isWebDAVError());
        setup->inject("sync_error", "sync", {{"sync_error_code_new", 904401}, {"cloud_id", 9}});
        QVERIFY(handler->isWebDAVError());
        setup->inject("sync_error", "sync", {{"sync_error_code_new", 1204401}, {"cloud_id", 12}});
        QVERIFY(handler->authRequired());
        QCOMPARE(handler->errorText(),
                 QString("Please log in again with your OneDrive to continue syncing with Kelvra."));

        QSignalSpy completed(handler.get(), &SyncHandler::nextCloudPollingCompleted);
        // triesLeft counts down, and polling is over only at 0; the events with 3 and 1 are passed
        // over without a signal.
        setup->inject("nextcloud_auth_done", "sync", {{"triesLeft", 3}});
        setup->inject("nextcloud_auth_done", "sync", {{"triesLeft", 1}});
        QCOMPARE(completed.count(), 0);
        setup->inject("nextcloud_auth_done", "sync", {{"triesLeft", 0}});
        QCOMPARE(completed.count(), 1);

        QSignalSpy disconnected(handler.get(), &SyncHandler::syncDisconnectedWithAllCloudData);
        setup->inject("sync_disconnected", "sync", {{"vault_uuid", "primary"}});
        QCOMPARE(disconnected.count(), 1);
        // -1 is the remote's id when no account is connected.
        QCOMPARE(handler->remoteID(), -1);
        QCOMPARE(handler->currentText(), kStandardText);
    }

    // The result of a disconnect that deletes the cloud data reaches every controller; only the
    // one of the vault that asked acts, and a failure leaves it showing the error, not busy.
    void deletingDisconnectResult_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("ownVault");
        QTest::newRow("deleted, own vault") << true << true;
        QTest::newRow("failed, own vault") << false << true;
        QTest::newRow("deleted, other vault") << true << false;
        QTest::newRow("failed, other vault") << false << false;
    }
    void deletingDisconnectResult()
    {
        QFETCH(bool, deleted);
        QFETCH(bool, ownVault);
        // One reply serves both controllers, so each starts out connected to remote 2 whichever of
        // them asks for the disconnect.
        setup->core->reply("sync/get_sync", CoreSync::syncing({{"sync_enabled", 2}}));
        setup->core->reply("sync/clear_data_from_cloud", deleted ? QJsonObject{{"success", true}} : coreRefusal());
        SyncHandler other;
        other.setCurrentVaultUUID("v2");
        for (SyncHandler* each : {handler.get(), &other}) {
            each->getCurrentSyncStatus();
            // Both are made busy first; otherwise the check that a failure ends the busy state
            // would pass without proving anything.
            each->setRunning(true);
        }
        QSignalSpy disconnected(handler.get(), &SyncHandler::syncDisconnectedWithAllCloudData);
        QSignalSpy failed(handler.get(), &SyncHandler::syncDisconnectFailed);
        // This signal belongs to the bridge all controllers share, so it also tells when the other
        // vault's result is in. The two spies above watch the first controller alone.
        QSignalSpy result(&setup->bridge, &CommandProcessorUI::emitDisconnectSyncResult);

        (ownVault ? handler.get() : &other)->disconnectSync(true);
        // disconnectSync(true) returns before the outcome is known, and wait() runs the event loop
        // until it arrives, for five seconds at most.
        QVERIFY(result.wait(5000));
        QCOMPARE(setup->core->commands("sync/clear_data_from_cloud")
                     .last()
                     .request.value("data")
                     .toObject()
                     .value("vault_uuid")
                     .toString(),
                 QString(ownVault ? "primary" : "v2"));

        // For "failed, own vault" the checks expect no disconnect, one failure, remote 2 kept, not
        // running and an error text. In the two rows of the other vault the first controller must
        // be untouched: still on remote 2, still running, without an error.
        QCOMPARE(disconnected.count(), ownVault && deleted ? 1 : 0);
        QCOMPARE(failed.count(), ownVault && !deleted ? 1 : 0);
        QCOMPARE(handler->isSyncEnabled(), !(ownVault && deleted));
        QCOMPARE(handler->remoteID(), ownVault && deleted ? -1 : 2);
        QCOMPARE(handler->running(), !ownVault);
        QCOMPARE(handler->isError(), ownVault && !deleted);
        QCOMPARE(handler->errorText(), ownVault && !deleted
                                           ? QString("Please check your internet connection or try again later.")
                                           : QString());
    }

    // "Resolve Now" turns the stored error into the decision the screens put to the user.
    void conflictDecisions()
    {
        QSignalSpy mismatch(handler.get(), &SyncHandler::passwordMismatchErrorOccured);
        QSignalSpy differ(handler.get(), &SyncHandler::differentVaultFoundOnCloud);
        QSignalSpy empty(handler.get(), &SyncHandler::noVaultDBFound);
        // A screen may listen to the form without the argument.
        QSignalSpy emptyShort(handler.get(), SIGNAL(noVaultDBFound()));
        // The text form names the signal variant that moc generates for a default argument. If the
        // signal lost its default, this spy would be invalid and the count further down would mean
        // nothing.
        QVERIFY(emptyShort.isValid());
        // The core keeps the error as JSON text inside its reply, hence compact(). The true passed
        // to getCurrentSyncStatus makes the controller act on that stored error instead of just
        // showing it.
        const auto statusWith = [this](const QJsonObject& error) {
            setup->core->reply(
                "sync/get_sync",
                CoreSync::syncing({{"sync_enabled", 2}, {"isError", true}, {"sync_error_info", compact(error)}}));
            handler->getCurrentSyncStatus(true);
        };
        statusWith({{"sync_error_code_new", 204989},
                    {"cloud_meta", QJsonObject{{"have_keyfile", 1}}},
                    {"cloud_password_latest", true},
                    {"isFirstSync", false}});
        QCOMPARE(mismatch.count(), 1);
        // The three arguments are compared in order, so two swapped flags would fail here as well.
        QCOMPARE(mismatch.first(), (QList<QVariant>{true, false, false}));
        statusWith({{"sync_error_code_new", 204991}});
        QCOMPARE(differ.count(), 1);
        // Here the decision comes with an error on display, and its text names Dropbox because the
        // reply gives remote 2.
        statusWith({{"sync_error_code_new", 902985}});
        QCOMPARE(empty.count(), 1);
        QCOMPARE(empty.first().first().toBool(), false);
        QCOMPARE(emptyShort.count(), 1);
        QVERIFY(handler->isError());
        QCOMPARE(handler->errorText(), QString("No data found on Dropbox."));
        // A network error asks for no decision. The sum stays at 3, one for each of the three
        // codes before it.
        statusWith({{"sync_error_code_new", 207028}});
        QCOMPARE(mismatch.count() + differ.count() + empty.count(), 3);
    }

    // The redirect is taken only for this controller's sign-in in flight, once.
    void signInRedirect()
    {
        // The state in this address is what a redirect has to bring back to be taken.
        setup->core->reply("common/get_auth_url",
                           QJsonObject{{"success", true}, {"auth_url", "https://127.0.0.1/authorize?state=s3cr3t"}});
        setup->core->reply("common/get_user_info",
                           QJsonObject{{"result", true},
                                       {"cloud", "Dropbox"},
                                       {"cloud_id", 2},
                                       {"auth_info", QJsonObject{{"access_token", "tok"}}},
                                       {"user_info", QJsonObject{{"email", "a@b"}, {"name", ""}, {"user_id", ""}}}});
        handler->setRemoteID(2);
        QSignalSpy validated(handler.get(), &SyncHandler::userInformationValidated);
        handler->startSyncSetup();
        QTRY_COMPARE(setup->openedUrls.size(), 1);

        // Each of these two has one half right: the first carries the expected state but not the
        // program's scheme, the second the scheme but another state.
        emit setupServices().redirects->messageReceived("https://example.org/share?state=s3cr3t");
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=forged&state=guess");
        // A redirect wrongly taken would send its command a little later, so the check for none
        // waits first.
        QTest::qWait(50);
        QVERIFY(setup->core->commands("common/get_user_info").isEmpty());

        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=c&state=s3cr3t");
        QTRY_COMPARE(validated.count(), 1);
        // The screens see the account, never its token.
        QVERIFY(!validated.first().first().toString().contains("tok"));
        // The second argument carries the error text, of which there is none here.
        QCOMPARE(validated.first().at(1).toString(), QString());
        // Sending the same redirect again must not ask the core a second time, since the first one
        // ended the wait for it.
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=c&state=s3cr3t");
        QTest::qWait(50);
        QCOMPARE(setup->core->commands("common/get_user_info").size(), 1);

        // The kept record, with its token, is what enable_sync gets.
        setup->core->reply("sync/enable_sync", QJsonObject{{"success", true}});
        QSignalSpy enabled(handler.get(), &SyncHandler::syncEnabled);
        // The text handed back is the one without the token, yet the request below contains it:
        // the controller looks up its own kept record and does not rely on what the screen
        // returns.
        QVERIFY(handler->setupSync(validated.first().first().toString()));
        QCOMPARE(enabled.count(), 1);
        const QJsonObject sent = setup->core->commands("sync/enable_sync").first().request.value("data").toObject();
        QCOMPARE(sent.value("userinfo").toObject().value("auth_info").toObject().value("access_token").toString(),
                 QString("tok"));
    }

    // No redirect is taken before the sign-in address is known, whatever state it brings, nor
    // once one was taken; iCloud's redirect, which has no state, only while its sign-in is in
    // flight. The same for the sign-in of a restore and of a sync set-up.
    void redirectOnlyForTheAddressInFlight_data()
    {
        QTest::addColumn<bool>("restoring");
        QTest::addColumn<int>("remote");
        QTest::addColumn<QString>("authUrl");
        QTest::addColumn<QString>("redirect");
        // The prefixes come from the build and the list can be empty. The iCloud rows then have an
        // empty redirect, which makes the test skip them.
        const QStringList containers = SignInRedirect::buildCloudKitPrefixes();
        const QString iCloudRedirect =
            containers.isEmpty() ? QString() : containers.first() + "icloud?ckWebAuthToken=t";
        // Makes four rows, both kinds of address for both controllers, since restore and sync
        // set-up share the same redirect source and must follow the same rule.
        for (const bool restoring : {false, true}) {
            const char* controller = restoring ? "restore" : "sync set-up";
            QTest::addRow("%s, browser sign-in with a state", controller)
                << restoring << 2 << "https://127.0.0.1/authorize?state=s1"
                << "kelvraauth://oauth?code=c&state=s1";
            QTest::addRow("%s, iCloud, whose address has no state", controller)
                << restoring << 3 << "https://127.0.0.1/ck/signin" << iCloudRedirect;
        }
    }
    void redirectOnlyForTheAddressInFlight()
    {
        QFETCH(bool, restoring);
        QFETCH(int, remote);
        QFETCH(QString, authUrl);
        QFETCH(QString, redirect);
        if (redirect.isEmpty())
            QSKIP("this build has no cloud container for the iCloud sign-in");
        // The two semaphores hold the core's answer back. asked tells the test that the request
        // for the address has arrived, and given lets the answer go. In between the sign-in has
        // begun but its address is unknown.
        QSemaphore asked, given;
        setup->core->reply("common/get_auth_url", [&asked, &given, authUrl](const ScriptedSetupCore::Command&) {
            asked.release();
            // Runs off the test's thread, which meanwhile sends redirects. The limit of ten
            // seconds lets a failing test end instead of hanging.
            given.tryAcquire(1, 10000);
            return QJsonObject{{"success", true}, {"auth_url", authUrl}};
        });
        // The sign-in need not succeed: this test counts how often the core is asked about the
        // account.
        setup->core->reply("common/get_user_info", QJsonObject{{"result", false}, {"cloud", ""}, {"cloud_id", remote}});
        RedirectSource* redirects = setupServices().redirects;
        // Sent before a sign-in has begun, so nothing may take it or remember it for later.
        emit redirects->messageReceived(redirect);
        std::unique_ptr<RestoreHandler> restore;
        if (restoring) {
            restore = std::make_unique<RestoreHandler>();
            restore->setRemoteID(remote);
            restore->startRestore();
        } else {
            handler->setRemoteID(remote);
            handler->startSyncSetup();
        }
        QVERIFY(asked.tryAcquire(1, 10000));
        // The right redirect, but too early: no address is known yet to compare it with. The next
        // one has no state at all and must not be taken for that reason either.
        emit redirects->messageReceived(redirect);
        emit redirects->messageReceived("kelvraauth://oauth?code=c");
        given.release();
        // An opened page shows that the address has arrived. The redirects sent earlier must not
        // be used now, which the check after the wait confirms.
        QTRY_COMPARE(setup->openedUrls.size(), 1);
        QTest::qWait(50);
        QVERIFY(setup->core->commands("common/get_user_info").isEmpty());

        // The redirect refused twice before is taken now, because its address is in flight; the
        // repeat below is refused again, because one has been taken.
        emit redirects->messageReceived(redirect);
        QTRY_COMPARE(setup->core->commands("common/get_user_info").size(), 1);
        emit redirects->messageReceived(redirect);
        QTest::qWait(50);
        QCOMPARE(setup->core->commands("common/get_user_info").size(), 1);
    }

    // Which redirect answers which sign-in address.
    void redirectRules_data()
    {
        QTest::addColumn<int>("remote");
        QTest::addColumn<QString>("authUrl");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<bool>("taken");
        const QString withState = "https://127.0.0.1/authorize?state=s1";
        // -1 makes the test skip begin(), so even a well-formed redirect has nothing to answer.
        QTest::newRow("no sign-in in flight") << -1 << ""
                                              << "kelvraauth://oauth?code=c&state=s1" << false;
        QTest::newRow("its state") << 2 << withState << "kelvraauth://oauth?code=c&state=s1" << true;
        // The state counts whether it stands in the query or after the # sign.
        QTest::newRow("its state in the fragment") << 2 << withState << "kelvraauth://oauth#code=c&state=s1" << true;
        QTest::newRow("another state") << 2 << withState << "kelvraauth://oauth?code=c&state=s2" << false;
        QTest::newRow("no state") << 2 << withState << "kelvraauth://oauth?code=c" << false;
        // Two sides without a state do not match each other: for remote 4 an address without one
        // can be answered by no redirect.
        QTest::newRow("an address without state") << 4 << "https://127.0.0.1/authorize"
                                                  << "kelvraauth://oauth?code=c" << false;
        // For remote 3 the container's prefix decides in place of a state: the program's own
        // scheme, another container and an ordinary web address are refused in the rows below.
        QTest::newRow("iCloud in flight") << 3 << "https://127.0.0.1/ck/signin"
                                          << "cloudkit-iCloud.test.vault://icloud?ckWebAuthToken=t" << true;
        QTest::newRow("iCloud, the program's scheme") << 3 << "https://127.0.0.1/ck/signin"
                                                      << "kelvraauth://icloud?ckWebAuthToken=t" << false;
        QTest::newRow("iCloud, another container") << 3 << "https://127.0.0.1/ck/signin"
                                                   << "cloudkit-iCloud.other://icloud?ckWebAuthToken=t" << false;
        QTest::newRow("iCloud, not a redirect") << 3 << "https://127.0.0.1/ck/signin"
                                                << "https://example.org/?a=b" << false;
    }
    void redirectRules()
    {
        QFETCH(int, remote);
        QFETCH(QString, authUrl);
        QFETCH(QString, redirect);
        QFETCH(bool, taken);
        // The prefix is given here, so these rows do not depend on the containers of the build,
        // unlike the iCloud rows of the test before.
        SignInRedirect signIn(QStringList{"cloudkit-iCloud.test.vault://"});
        if (remote >= 0)
            signIn.begin(authUrl, remote);
        QCOMPARE(signIn.matches(redirect), taken);
        // After clear() nothing matches, including the redirect that matched a moment ago.
        signIn.clear();
        QVERIFY(!signIn.matches(redirect));
    }

    void deniedAndMissingSignIn()
    {
        setup->core->reply("common/get_auth_url", coreRefusal());
        handler->setRemoteID(4);
        handler->startSyncSetup();
        // With no address from the core there is no page to open and no redirect to wait for, so
        // the set-up must end by itself with an error.
        QTRY_COMPARE(handler->errorText(), QString("Error while enabling sync."));
        QVERIFY(!handler->running());

        setup->core->reply("common/get_auth_url",
                           QJsonObject{{"success", true}, {"auth_url", "https://127.0.0.1/a?state=x1"}});
        // Both spies start after the first attempt, so their counts cover the second one alone.
        QSignalSpy redirected(handler.get(), &SyncHandler::authMessageReceivedFromURI);
        QSignalSpy redirectedShort(handler.get(), SIGNAL(authMessageReceivedFromURI(bool)));
        QVERIFY(redirectedShort.isValid());
        handler->startSyncSetup();
        QTRY_COMPARE(setup->openedUrls.size(), 1);
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?error=access_denied&state=x1");
        // Checked without waiting: a denial is handled inside the emit, with no command to the
        // core.
        QCOMPARE(handler->errorText(), QString("Unable to sync data due to insufficient access rights."));
        QCOMPARE(redirected.last(), (QList<QVariant>{true, handler->errorText()}));
        // The signal comes twice in one attempt, and the last one carries the outcome. The short
        // form without the text must be raised as often as the full one.
        QCOMPARE(redirectedShort.count(), 2);
        QCOMPARE(redirectedShort.last().first().toBool(), true);
    }

    // A sign-in that fails before its redirect is taken (the core gives no address, the user
    // denies access, no web browser opens the page) ends the wait with the error shown on the
    // set-up page and in the sync section; no redirect is taken for it, a renewed sign-in is
    // offered again, and a set-up started afterwards goes on and puts its account to the screens.
    void failedSignIn_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("renewing");
        QTest::addColumn<QString>("shown");
        const QMap<QString, QString> failures{
            {"no address", "Error while enabling sync."},
            {"access denied", "Unable to sync data due to insufficient access rights."},
            {"unopened page", "The page could not be opened. Please check that a web browser is installed."}};
        // Three failures, each for a new set-up and for a renewed sign-in, give six rows that
        // expect the same text for the same failure.
        for (auto it = failures.begin(); it != failures.end(); ++it) {
            QTest::addRow("%s, sync set-up", qPrintable(it.key())) << it.key() << false << it.value();
            QTest::addRow("%s, renewed sign-in", qPrintable(it.key())) << it.key() << true << it.value();
        }
    }
    void failedSignIn()
    {
        QFETCH(QString, failure);
        QFETCH(bool, renewing);
        QFETCH(QString, shown);
        const QJsonObject address{{"success", true}, {"auth_url", "https://127.0.0.1/a?state=u1"}};
        setup->core->reply("common/get_auth_url", failure == "no address" ? QJsonObject{{"success", false}} : address);
        // The redirect's code is made up, which the service refuses.
        setup->core->reply("common/get_user_info",
                           QJsonObject{{"result", false}, {"cloud", "One Drive"}, {"cloud_id", 12}});
        handler->setRemoteID(12);
        // A renewal starts from an expired session, so the error event is sent first to set
        // authRequired.
        if (renewing) {
            setup->inject("sync_error", "sync", {{"sync_error_code_new", 1204401}, {"cloud_id", 12}});
            QVERIFY(handler->authRequired());
        }
        QSignalSpy told(handler.get(), &SyncHandler::authMessageReceivedFromURI);
        // With opens false the attempt to open the sign-in page fails, though the core did give an
        // address.
        setup->opens = failure != "unopened page";
        // The cast to void gives both arms of the conditional one type, since reauthenticate()
        // returns a value and startSyncSetup() does not.
        renewing ? void(handler->reauthenticate()) : handler->startSyncSetup();
        // This failure alone needs a step from outside: the page must be open before a denial can
        // answer it. The other two fail without further help.
        if (failure == "access denied") {
            QTRY_COMPARE(setup->openedUrls.size(), 1);
            emit setupServices().redirects->messageReceived("kelvraauth://oauth?error=access_denied&state=u1");
        }
        // The second signal marks the end of the attempt, so the state is read only after it has
        // come.
        QTRY_COMPARE(told.size(), 2);
        QVERIFY(!handler->running());
        QVERIFY(handler->isError());
        QCOMPARE(handler->errorText(), shown);
        QCOMPARE(told.last(), (QList<QVariant>{true, shown}));
        // A failed renewal leaves the session expired, so the renewal is still offered; a failed
        // set-up does not ask for one.
        QCOMPARE(handler->authRequired(), renewing);
        // This redirect has the right state but comes after the failure, when nothing waits for it
        // any more.
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=c&state=u1");
        QTest::qWait(50);
        QVERIFY(setup->core->commands("common/get_user_info").isEmpty());

        setup->core->reply("common/get_auth_url", address);
        setup->opens = true;
        // Emptied so that a size of 1 below means the page of the second attempt, not one left
        // from the first.
        setup->openedUrls.clear();
        QSignalSpy validated(handler.get(), &SyncHandler::userInformationValidated);
        handler->startSyncSetup();
        QTRY_COMPARE(setup->openedUrls.size(), 1);
        QVERIFY(handler->running());
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=c&state=u1");
        QTRY_COMPARE(validated.size(), 1);
        // Counts over the whole test: the late redirect after the failure added no command, and
        // the one just sent added exactly one. The account reaches the screens even though the
        // core's reply has a false result.
        QCOMPARE(setup->core->commands("common/get_user_info").size(), 1);
    }

    // A renewed sign-in re-enables the account without asking; a refused one says so, leaves
    // the account as it is and offers the renewal again.
    void reauthentication_data()
    {
        // The column decides both the core's reply about the account and what is expected
        // afterwards.
        QTest::addColumn<bool>("accepted");
        QTest::newRow("refused") << false;
        QTest::newRow("accepted") << true;
    }
    void reauthentication()
    {
        QFETCH(bool, accepted);
        setup->core->reply("common/get_auth_url",
                           QJsonObject{{"success", true}, {"auth_url", "https://127.0.0.1/a?state=r1"}});
        setup->core->reply(
            "common/get_user_info",
            accepted ? QJsonObject{{"result", true},
                                   {"cloud", "Google Drive"},
                                   {"cloud_id", 4},
                                   {"auth_info", QJsonObject{{"access_token", ""},
                                                             {"cloud_client_id", ""},
                                                             {"cloud_client_sceret", ""},
                                                             {"cloud_redirect_link", ""},
                                                             {"epoch_expires_in", 0},
                                                             {"expires_in", 0},
                                                             {"refresh_token", ""}}},
                                   {"user_info", QJsonObject{{"email", ""}, {"name", ""}, {"user_id", ""}}}}
                     : QJsonObject{
                           {"result", false}, {"error", "invalid_grant"}, {"cloud", "Google Drive"}, {"cloud_id", 4}});
        setup->core->reply("sync/enable_sync", QJsonObject{{"success", true}});
        handler->setRemoteID(4);
        // A true result means that the renewal has begun, not that it succeeded. The offer to
        // renew is withdrawn as soon as it starts and comes back if it is refused.
        QVERIFY(handler->reauthenticate());
        QVERIFY(!handler->authRequired());
        QTRY_COMPARE(setup->openedUrls.size(), 1);
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=c&state=r1");
        QTRY_COMPARE(setup->core->commands("common/get_user_info").size(), 1);
        // Only the refused row waits here for the running state to end. When accepted, the
        // condition holds at once, and the pause below gives enable_sync time to be sent.
        QTRY_VERIFY(!handler->running() || accepted);
        QTest::qWait(50);
        // An accepted renewal sends enable_sync by itself, with no call to setupSync as in
        // signInRedirect. A refused one must not send it, so the account stays as it was.
        QCOMPARE(setup->core->commands("sync/enable_sync").size(), accepted ? 1 : 0);
        QCOMPARE(handler->isError(), !accepted);
        QCOMPARE(handler->errorText(),
                 accepted ? QString()
                          : QString("Could not verify your credintials. Please log in again to sync your data."));
        QCOMPARE(handler->authRequired(), !accepted);
    }

    void enableRefusedAsInUse()
    {
        QSignalSpy inUse(handler.get(), &SyncHandler::setupSyncErrorAsAlreadyInUser);
        // The refusal names the vault that already uses the target. The user is to see its name,
        // which is found through the vault list scripted in init().
        setup->core->reply("sync/enable_sync",
                           QJsonObject{{"success", false}, {"error_code", -984}, {"vault_uuid", "primary"}});
        // Moves the controller to another vault, so that "primary" in the refusal is a different
        // one from its own.
        handler->setCurrentVaultUUID("4c1f0d8e-2a3b-4c5d-8e9f-0a1b2c3d4e5f");
        // The wording follows the kind of set-up: "same folder" for this call, "same account" for
        // setupSync below, though the core's reply is the same for both.
        QVERIFY(!handler->setupFolderSync("/tmp/s"));
        QCOMPARE(
            inUse.last().first().toString(),
            QString("No two vaults can be connected to same folder for syncing data.\n\nConnected Vault: Primary"));
        QVERIFY(!handler->setupSync(compact({{"cloud_id", 2}, {"result", true}})));
        QCOMPARE(
            inUse.last().first().toString(),
            QString("No two vaults can be connected to same account for syncing data.\n\nConnected Vault: Primary"));
        QVERIFY(!handler->running());
    }

    // The WebDAV check goes to the core with the typed password and comes back without it.
    void webdavCheck()
    {
        QSignalSpy result(handler.get(), &SyncHandler::webdavAuthResult);
        handler->setRemoteID(9);
        handler->setupWebdavSync("http://127.0.0.1:1/dav/", "u", nullptr, false);
        const QJsonObject data = setup->core->commands("common/get_user_info").first().request.value("data").toObject();
        // The request names remote and vault, because the result comes back later as an event for
        // that vault.
        QCOMPARE(data.value("cloud_id").toInt(), 9);
        QCOMPARE(data.value("vault_uuid").toString(), QString("primary"));
        // The outcome arrives as a secure event. On a refusal the second argument of the signal is
        // the text for the user.
        setup->injectSecure("webdav_auth", "sync",
                            CoreSync::webdavRefused({{"error_code", -401}, {"sync_error_code_new", 903401}}));
        QCOMPARE(result.last().at(1).toString(),
                 QString("Could not connect to specified WebDAV folder. Check your username and password."));
        // A successful sign-in of another vault must not be answered here, so the count stays at
        // the one result from the refusal.
        setup->injectSecure(
            "webdav_auth", "sync",
            CoreSync::webdavSignedIn(
                {{"cloud_id", 9}, {"auth_info", QJsonObject{{"url", "http://x/"}, {"password", "pw"}}}}),
            "another");
        QCOMPARE(result.count(), 1);
    }

    // Every controller of the vault hears the sign-in; only the one that started it keeps the
    // record with the password and answers it.
    void webdavRecordStaysWithItsController()
    {
        // Two controllers of one vault, as when two screens show its sync state. The vault alone
        // cannot tell them apart; what does is which of them started the sign-in.
        SyncHandler other;
        other.setCurrentVaultUUID(handler->currentVaultUUID());
        QSignalSpy otherResult(&other, &SyncHandler::webdavAuthResult);
        QSignalSpy result(handler.get(), &SyncHandler::webdavAuthResult);
        handler->setRemoteID(9);
        handler->setupWebdavSync("http://127.0.0.1:1/dav/", "u", nullptr, false);
        const QJsonObject record =
            CoreSync::webdavSignedIn({{"cloud_id", 9},
                                      {"auth_info", QJsonObject{{"url", "http://x/"}, {"password", "pw"}}},
                                      {"user_info", QJsonObject{{"name", "u"}, {"email", "u"}}}});
        // One event for both controllers, with the password in it. A single result from the first
        // and none from the second shows who answers.
        setup->injectSecure("webdav_auth", "sync", record);
        QCOMPARE(result.count(), 1);
        QCOMPARE(otherResult.count(), 0);
        const QString shown = result.last().first().toString();
        QVERIFY(!shown.contains("pw"));

        // Reads the password from the latest enable_sync request. A record without one gives an
        // empty text, which stands for "not sent" in the checks below.
        const auto sentPassword = [this] {
            const QJsonObject data = setup->core->commands("sync/enable_sync").last().request.value("data").toObject();
            return data.value("userinfo").toObject().value("auth_info").toObject().value("password").toString();
        };
        // The core refuses each attempt, so no account is ever enabled between them, while the
        // requests are still recorded and can be compared.
        setup->core->reply("sync/enable_sync", coreRefusal());
        // The second controller sends the same text the screens got but has no kept record to
        // complete it with, so no password goes out.
        other.setupSync(shown);
        QCOMPARE(sentPassword(), QString());
        handler->setupSync(shown);
        QCOMPARE(sentPassword(), QString("pw"));
        // Taken once: the record is gone afterwards.
        handler->setupSync(shown);
        // The record was used up by the attempt before, even though the core refused that one.
        QCOMPARE(sentPassword(), QString());
    }
};

// Supplies main() with the application object, whose event loop the waits and the replies from the
// thread pool need.
QTEST_MAIN(SyncHandlerTest)
#include "tst_SyncHandler.moc"
