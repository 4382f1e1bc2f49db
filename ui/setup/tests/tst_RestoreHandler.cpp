/*
 * Checks a RestoreHandler from sign-in through download and vault check to the finished restore,
 * with scripted core replies in place of a service. Two kinds of input move it along: replies set
 * up before a call, and events injected as if the core had sent them. The tests then compare the
 * status text, the running and error flags and the JSON of the commands sent. Browser sign-ins
 * also pass through the redirect receiver in the shared services, and some commands are sent later
 * or from another thread, so those tests wait for them.
 */
#include "CoreRefusal.h"
#include "CoreSync.h"
#include "ScriptedCore.h"

#include "setup/restore/RestoreHandler.h"
#include "setup/services/SetupServices.h"
#include "setup/signin/WebDAVSignInText.h"

#include "unlock/secret/SecureInput.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

// The restore controller's stages against a scripted core.
class RestoreHandlerTest : public QObject {
    Q_OBJECT
    QTemporaryDir temp;
    std::unique_ptr<ScriptedSetup> setup;
    std::unique_ptr<RestoreHandler> handler;

private slots:
    void init()
    {
        setup = std::make_unique<ScriptedSetup>();
        // The core answers a WebDAV sign-in with an empty text and tells its end by an event.
        setup->core->reply("common/get_user_info", QJsonObject());
        // Set before the handler is made, since its restore folder has to lie below this one. The
        // closing slash is part of the value.
        setupServices().tempFolder = temp.path() + "/";
        handler = std::make_unique<RestoreHandler>();
    }
    void cleanup()
    {
        // The handler is destroyed while the services it uses are still there.
        handler.reset();
        setup.reset();
    }

    // The folder is there as soon as it is asked for, before any restore has started.
    void restoreFolder() { QVERIFY(QFileInfo(handler->restoreDirPath()).isDir()); }

    // Two restores at once download into folders of their own, below the temporary folder, and
    // each folder goes with its controller.
    void restoreFolderOfItsOwn()
    {
        auto second = std::make_unique<RestoreHandler>();
        const QString first = handler->restoreDirPath();
        const QString other = second->restoreDirPath();
        QVERIFY(QFileInfo(other).isDir());
        QVERIFY(first != other);
        // The slash after the temporary path matters: without it a neighbour such as /tmp/abcd
        // would pass as lying below /tmp/abc. cleanPath first resolves any ".." in the path.
        QVERIFY2(QDir::cleanPath(first).startsWith(temp.path() + "/"), qPrintable(first));
        QVERIFY2(QDir::cleanPath(other).startsWith(temp.path() + "/"), qPrintable(other));
        second.reset();
        QVERIFY(!QFileInfo::exists(other));
        QVERIFY(QFileInfo(first).isDir());
    }

    // What an earlier attempt left is gone before the next check; links inside go, what they
    // point to stays.
    void restoreFolderEmptiedBeforeTheCheck()
    {
        // Stands for the user's own data, which the links in the restore folder lead to and which
        // must survive every emptying.
        QTemporaryDir outside;
        const QString kept = outside.path() + "/kept";
        QFile keptFile(kept);
        QVERIFY(keptFile.open(QIODevice::WriteOnly));
        keptFile.write("x");
        keptFile.close();
        const QString folder = handler->restoreDirPath();
        // Leaves a nested folder, a plain file, a link to a folder and a link to a file, so
        // emptying has to handle each kind. Names are simply appended, which relies on
        // restoreDirPath() ending in a slash.
        const auto leaveBehind = [&] {
            QVERIFY(QDir(folder).mkpath("old/inner"));
            QFile stale(folder + "vault.kelvradb");
            QVERIFY(stale.open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(outside.path(), folder + "old/linkdir"));
            QVERIFY(QFile::link(kept, folder + "linkfile"));
        };
        // The Hidden and System filters make leftovers count that a plain listing would pass over,
        // such as dot files and broken links.
        const auto isEmpty = [&] {
            return QDir(folder)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty();
        };
        leaveBehind();
        setup->core->reply("restore/check_vault", QJsonObject{{"success", true}});
        handler->setRemoteID(9);
        // A sign-in result of true leads straight to the vault check, which must find the folder
        // empty.
        handler->startRestoreWebDAV(QJsonDocument(QJsonObject{{"result", true}, {"cloud_id", 9}}).toJson());
        QCOMPARE(setup->core->commands("restore/check_vault").size(), 1);
        QVERIFY(isEmpty());
        // Filled again because the version 5 restore is a separate way in and has to empty the
        // folder by itself.
        leaveBehind();
        setup->core->reply("restore/fetch_vault_5", QJsonObject{{"success", true}});
        handler->startVersion5Restore();
        QCOMPARE(setup->core->commands("restore/fetch_vault_5").size(), 1);
        QVERIFY(isEmpty());
        // The third time the folder is full when the handler is destroyed, so the destructor must
        // remove it with its contents and still not follow the links.
        leaveBehind();
        handler.reset();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFileInfo(kept).isFile());
        // An exact listing shows that nothing was deleted or added through the linked folder.
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{"kept"});
    }

    // A restore downloads the primary vault; an event about another vault starts no unlock.
    void downloadOfAnotherVaultIsIgnored()
    {
        QSignalSpy asked(handler.get(), &RestoreHandler::startAuthencator);
        // Puts the handler in the state of a restore under way without sending any request.
        handler->setRunning(true);
        // The last argument names the vault the event is about. The second event leaves it out and
        // is taken as the primary vault's, and its have_keyfile of 1 arrives in the signal as
        // true.
        setup->inject("restore_db_downloaded", "cloud", {{"have_keyfile", 0}, {"vault_name", "Other"}}, "other");
        QCOMPARE(asked.count(), 0);
        setup->inject("restore_db_downloaded", "cloud", {{"have_keyfile", 1}, {"vault_name", "Primary"}});
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first(), (QList<QVariant>{"Primary", true}));
    }

    void downloadFailures_data()
    {
        QTest::addColumn<int>("remote");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("noDb");
        QTest::newRow("no code") << 2 << "restore_db_download_fail" << QJsonObject{{"error", ""}}
                                 << "Error while restoring data." << false;
        // Text and flag are chosen from remote, event and code together. Code 409 gives the same
        // sentence for remotes 2 and 5, but only remote 2 also sets noDbError.
        QTest::newRow("409 on Dropbox") << 2 << "restore_db_download_fail"
                                        << QJsonObject{{"error", ""}, {"error_code", 409}}
                                        << "Sorry, we could not find any previous Kelvra 6 data on this account."
                                        << true;
        QTest::newRow("409 on the old OneDrive")
            << 5 << "restore_db_download_fail" << QJsonObject{{"error", ""}, {"error_code", 409}}
            << "Sorry, we could not find any previous Kelvra 6 data on this account." << false;
        // The same remote with the event for former data takes another sentence, which names the
        // service.
        QTest::newRow("404 of former data")
            << 2 << "restore_db5_download_fail"
            << QJsonObject{{"error_code", 404}, {"error_state", 0}, {"error_string", ""}, {"requestingUrl", ""}}
            << "No Kelvra data was found on Dropbox." << false;
        QTest::newRow("network") << 9 << "restore_db_download_fail" << QJsonObject{{"error", ""}, {"error_code", 28}}
                                 << "Please check your internet connection or try again later." << false;
        QTest::newRow("other") << 9 << "restore_db_download_fail" << QJsonObject{{"error", ""}, {"error_code", 500}}
                               << "Something went wrong while restoring from Webdav. Error code: 500" << false;
    }
    void downloadFailures()
    {
        QFETCH(int, remote);
        QFETCH(QString, event);
        QFETCH(QJsonObject, data);
        QFETCH(QString, status);
        QFETCH(bool, noDb);
        // The remote is set before the event because the message depends on it. Whatever the row,
        // the handler must end stopped and in error.
        handler->setRemoteID(remote);
        handler->setRunning(true);
        setup->inject(event, "cloud", data);
        QCOMPARE(handler->currentStatus(), status);
        QCOMPARE(handler->noDbError(), noDb);
        QVERIFY(handler->isError());
        QVERIFY(!handler->running());
    }

    // The check refused because the account serves another vault.
    void checkRefused()
    {
        setup->core->reply("restore/check_vault", coreRefusal("", -984));
        handler->setRemoteID(9);
        // A sign-in result of false must end before the vault check, so the scripted refusal is
        // not reached until the second call.
        handler->startRestoreWebDAV(QJsonDocument(QJsonObject{{"result", false}}).toJson());
        QVERIFY(setup->core->commands("restore/check_vault").isEmpty());
        handler->startRestoreWebDAV(QJsonDocument(QJsonObject{{"result", true}, {"cloud_id", 9}}).toJson());
        QCOMPARE(handler->currentStatus(), QString("No two vaults can be connected to same account for syncing data."));
        QVERIFY(handler->isError());
    }

    // A browser sign-in: only the redirect of this sign-in is taken, once.
    void signInThroughRedirect()
    {
        // The state in this address ties a redirect to its sign-in: "abc" is accepted, "other" is
        // not.
        setup->core->reply("common/get_auth_url",
                           QJsonObject{{"success", true}, {"auth_url", "https://127.0.0.1/authorize?state=abc"}});
        // Replaces the empty reply from init(), so the sign-in ends at once with a refusal that
        // shows up as a status text.
        setup->core->reply("common/get_user_info",
                           QJsonObject{{"result", false}, {"error", "access_denied"}, {"error_code", -1}});
        handler->setRemoteID(2);
        handler->startRestore();
        QVERIFY(handler->running());
        QTRY_COMPARE(setup->openedUrls.size(), 1);
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=x&state=other");
        // Gives the event loop time to act on the foreign redirect, so that a handler still
        // running afterwards really has ignored it.
        QTest::qWait(50);
        QVERIFY(handler->running());
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=x&state=abc");
        QTRY_COMPARE(handler->currentStatus(), QString("Unable to restore data due to insufficient access rights."));
        QVERIFY(!handler->running());
        // The same redirect once more, after the sign-in has ended. The count below must stay at
        // one request.
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=x&state=abc");
        QTest::qWait(50);
        QCOMPARE(setup->core->commands("common/get_user_info").size(), 1);
    }

    // A sign-in page that no web browser opens ends the wait with the error shown; no redirect
    // is taken for it, the move to the new OneDrive is offered again, and once a browser opens
    // the page the sign-in goes on.
    void unopenedSignInPage_data()
    {
        QTest::addColumn<bool>("movingOneDrive");
        QTest::newRow("restore") << false;
        QTest::newRow("move to the new OneDrive") << true;
    }
    void unopenedSignInPage()
    {
        QFETCH(bool, movingOneDrive);
        setup->core->reply("common/get_auth_url",
                           QJsonObject{{"success", true}, {"auth_url", "https://127.0.0.1/authorize?state=u2"}});
        // The redirect's code is made up, which the service refuses.
        setup->core->reply("common/get_user_info",
                           QJsonObject{{"result", false}, {"cloud", "One Drive"}, {"cloud_id", 12}});
        handler->setRemoteID(12);
        if (movingOneDrive) {
            // The move is offered after a restore that found no data, so this failure brings the
            // handler into that state first.
            setup->inject("restore_db_download_fail", "cloud", {{"error", ""}, {"error_code", 404}});
            QVERIFY(handler->noDbError());
        }
        // Both attempts go through the same call, so the second differs from the first only in
        // whether a browser opens the page.
        const auto signIn = [this, movingOneDrive] {
            movingOneDrive ? handler->startOnedriveBusinessMigrate() : handler->startRestore();
        };
        // The scripted opener still records the address but reports failure, which is why
        // openedUrls grows to 1 below.
        setup->opens = false;
        signIn();
        QTRY_COMPARE(setup->openedUrls.size(), 1);
        QVERIFY(!handler->running());
        QVERIFY(handler->isError());
        QCOMPARE(handler->currentStatus(),
                 QString("The page could not be opened. Please check that a web browser is installed."));
        QCOMPARE(handler->noDbError(), movingOneDrive);
        QVERIFY(!handler->migratingNewOnedrive());
        // The state is right, but the sign-in is already over, so no request for the user may
        // follow.
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=x&state=u2");
        QTest::qWait(50);
        QVERIFY(setup->core->commands("common/get_user_info").isEmpty());

        setup->opens = true;
        signIn();
        // Two addresses: the one from the failed attempt and the one just opened.
        QTRY_COMPARE(setup->openedUrls.size(), 2);
        QVERIFY(handler->running());
        emit setupServices().redirects->messageReceived("kelvraauth://oauth?code=x&state=u2");
        QTRY_COMPARE(setup->core->commands("common/get_user_info").size(), 1);
    }

    // The WebDAV sign-in request as the core reads it, whatever the password holds; its text
    // is wiped in place.
    void webdavSignInText_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "p";
        // The password itself reads a"b\c\" and so ends in a backslash and a quote, where a missed
        // escape would break the JSON.
        QTest::newRow("quotes and backslashes") << "a\"b\\c\\\"";
        // JSON does not allow raw characters below U+0020 in a string. Tab and line feed have
        // short escapes, the added U+0001 needs the numeric form.
        QTest::newRow("control characters") << QString("tab\tline\nnul") + QChar(1);
        // The last four bytes form one character outside the basic plane, which a QString holds as
        // two QChars.
        QTest::newRow("beyond ASCII") << QString::fromUtf8("p\xC3\xA4\xF0\x9F\x94\x91");
        QTest::newRow("empty") << "";
    }
    void webdavSignInText()
    {
        QFETCH(QString, password);
        SecureInput input;
        QString typed = password;
        input.append(typed, typed.size(), true);
        // The user name has a quote too, so escaping is checked for more than the password.
        WebDAVSignInText request("https://h/dav/", "u\"ser", &input, true);
        const QJsonObject parsed = QJsonDocument::fromJson(request.text().toUtf8()).object();
        QCOMPARE(
            parsed,
            (QJsonObject{
                {"url", "https://h/dav/"}, {"username", "u\"ser"}, {"password", password}, {"bypass_SSL_cert", true}}));
        // Pointer and length are taken before the wipe, so the check afterwards reads the very
        // memory that held the password. A wipe that only swapped in an empty string would not be
        // enough.
        const QChar* buffer = request.text().constData();
        const int size = request.text().size();
        request.wipe();
        QVERIFY(std::all_of(buffer, buffer + size, [](QChar c) { return c.isNull(); }));
    }

    // The restore's WebDAV sign-in reaches the core with the typed password.
    void restoreFromWebdavSendsTheAccount()
    {
        SecureInput input;
        QString typed = "s3cret";
        input.append(typed, typed.size(), true);
        // No remote is set beforehand: the call itself selects cloud_id 9. The request is sent
        // before it returns, so no wait is needed.
        handler->restoreFromWebdav("https://h/dav/", "u", &input, false);
        QVERIFY(handler->running());
        const auto sent = setup->core->commands("common/get_user_info");
        QCOMPARE(sent.size(), 1);
        const QJsonObject data = sent.first().request.value("data").toObject();
        QCOMPARE(data.value("cloud_id").toInt(), 9);
        // webdav_json is a string that itself holds JSON, so it has to be parsed a second time.
        QCOMPARE(
            QJsonDocument::fromJson(data.value("webdav_json").toString().toUtf8()).object(),
            (QJsonObject{
                {"url", "https://h/dav/"}, {"username", "u"}, {"password", "s3cret"}, {"bypass_SSL_cert", false}}));
    }

    // Without the chain check the request carries the key pin shown; with the check it never does.
    void webdavSignInTextCarriesThePin_data()
    {
        QTest::addColumn<bool>("bypass");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("sent");
        QTest::newRow("bypass with a pin") << true << "sha256//AAAA"
                                           << "sha256//AAAA";
        QTest::newRow("bypass without a pin") << true << ""
                                              << "";
        // A pin may be passed in although the chain check is on; it must then be left out of the
        // request.
        QTest::newRow("checked, a pin given") << false << "sha256//AAAA"
                                              << "";
    }
    void webdavSignInTextCarriesThePin()
    {
        QFETCH(bool, bypass);
        QFETCH(QString, pin);
        QFETCH(QString, sent);
        SecureInput input;
        QString typed = "p";
        input.append(typed, typed.size(), true);
        handler->restoreFromWebdav("https://h/dav/", "u", &input, bypass, pin);
        const QJsonObject data = setup->core->commands("common/get_user_info").last().request.value("data").toObject();
        const QJsonObject request = QJsonDocument::fromJson(data.value("webdav_json").toString().toUtf8()).object();
        QCOMPARE(request.value("wifisync_pin").toString(), sent);
        // Without a pin the field is absent, not present with an empty value.
        QCOMPARE(request.contains("wifisync_pin"), !sent.isEmpty());
        QCOMPARE(request.value("password").toString(), QString("p"));
    }

    // The Nextcloud login flow is held to the same key as a WebDAV sign-in; the poll runs on a
    // thread of its own.
    void nextcloudPollCarriesThePin_data() { webdavSignInTextCarriesThePin_data(); }
    void nextcloudPollCarriesThePin()
    {
        // The rows come from the WebDAV pin test, so a column renamed or added there has to be
        // matched here.
        QFETCH(bool, bypass);
        QFETCH(QString, pin);
        QFETCH(QString, sent);
        // The core starts the poll and tells its end by an event.
        setup->core->reply("sync/poll_auth_details", QJsonObject{{"success", true}});
        // Unlike the WebDAV call, this one takes its cloud_id from the remote set beforehand, here
        // 13.
        handler->setRemoteID(13);
        handler->restoreFromNextCloud("https://cloud.example/", bypass, pin);
        // The command comes from the poll's own thread, so the test waits until the scripted core
        // has recorded it.
        QTRY_COMPARE(setup->core->commands("sync/poll_auth_details").size(), 1);
        const QJsonObject data =
            setup->core->commands("sync/poll_auth_details").last().request.value("data").toObject();
        QCOMPARE(data.value("url").toString(), QString("https://cloud.example/"));
        QCOMPARE(data.value("bypass_SSL_cert").toBool(), bypass);
        QCOMPARE(data.value("wifisync_pin").toString(), sent);
        QCOMPARE(data.contains("wifisync_pin"), !sent.isEmpty());
        QCOMPARE(data.value("cloud_id").toInt(), 13);
    }

    // Only the controller that started the sign-in keeps the record with the password.
    void webdavRecordStaysWithItsController()
    {
        // A second handler on the same services, there to show that the sign-in result reaches
        // only the one that asked for it.
        RestoreHandler other;
        QSignalSpy otherResult(&other, &RestoreHandler::webdavAuthResult);
        QSignalSpy result(handler.get(), &RestoreHandler::webdavAuthResult);
        // No password input is given, so the password the handler uses later can come only from
        // the record in the injected event.
        handler->restoreFromWebdav("https://h/dav/", "u", nullptr, false);
        setup->injectSecure(
            "webdav_auth", "sync",
            CoreSync::webdavSignedIn(
                {{"cloud_id", 9}, {"auth_info", QJsonObject{{"url", "https://h/dav/"}, {"password", "pw"}}}}),
            QString());
        QCOMPARE(result.count(), 1);
        QCOMPARE(otherResult.count(), 0);
        // The text handed to the screen leaves the password out; the handler keeps the full record
        // to itself.
        const QString shown = result.last().first().toString();
        QVERIFY(!shown.contains("pw"));
        setup->core->reply("restore/check_vault", QJsonObject{{"success", true}});
        // Reads the password from the latest vault check, or an empty string if the request
        // carries none.
        const auto sentPassword = [this] {
            const QJsonObject data =
                setup->core->commands("restore/check_vault").last().request.value("data").toObject();
            return data.value("userinfo").toObject().value("auth_info").toObject().value("password").toString();
        };
        // Both handlers get the same shown text. The one that did not sign in has no password to
        // add, while the one that did puts "pw" back from its record.
        other.startRestoreWebDAV(shown);
        QCOMPARE(sentPassword(), QString());
        handler->startRestoreWebDAV(shown);
        QCOMPARE(sentPassword(), QString("pw"));
    }

    void finishedAndSyncAgain()
    {
        QSignalSpy finished(handler.get(), &RestoreHandler::restoreFinished);
        handler->setRemoteID(9);
        // The flag in restoreFinished tells whether the restored vault has attachments: one entry
        // gives true, an empty list gives false.
        handler->handleAuthResult({{"vault_uuid", "primary"}, {"attachments", QJsonArray{"a"}}});
        QCOMPARE(finished.last().first().toBool(), true);
        handler->handleAuthResult({{"vault_uuid", "primary"}, {"attachments", QJsonArray()}});
        QCOMPARE(finished.last().first().toBool(), false);
        // Takes no arguments: the remote comes from setRemoteID and the vault from the last result
        // handled, so both must have been set before.
        handler->enableSyncWithLastInfo();
        const QJsonObject data = setup->core->commands("sync/enable_sync").first().request.value("data").toObject();
        QCOMPARE(data.value("cloud_id").toInt(), 9);
        QCOMPARE(data.value("vault_uuid").toString(), QString("primary"));
        QCOMPARE(data.value("sync_force_upload").toBool(), false);
    }

    void nextcloudPolling()
    {
        QSignalSpy completed(handler.get(), &RestoreHandler::nextCloudPollingCompleted);
        // The event is repeated while the poll goes on. With 3 or 1 tries left nothing is
        // reported; completion is signalled once, when triesLeft reaches 0.
        setup->inject("nextcloud_auth_done", "sync", {{"triesLeft", 3}});
        setup->inject("nextcloud_auth_done", "sync", {{"triesLeft", 1}});
        QCOMPARE(completed.count(), 0);
        setup->inject("nextcloud_auth_done", "sync", {{"triesLeft", 0}});
        QCOMPARE(completed.count(), 1);
    }
};

QTEST_MAIN(RestoreHandlerTest)
#include "tst_RestoreHandler.moc"
