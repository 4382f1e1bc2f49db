/*
 * Checks PasswordImport in its two steps: startExternalImport reads a file, normally through a
 * helper process, into a document, and startInternalImport sends that document to the core. The
 * controller takes its surroundings from static services, so a test calls useHelper before it
 * makes a controller. The core and its vault are shared by the tests, which therefore compare with
 * the titles or item count taken beforehand and undo their changes to lock, language and backup
 * settings.
 */
#include "RealCore.h"

#include "tools/backup/AutoBackupManager.h"
#include "tools/import/PasswordImport.h"

#include "shell/prefs/Preferences.h"

#include <QFile>
#include <QSignalSpy>

// The import controller with the real import helper and the real core, and
// with small stand-in helpers for the ways a helper can fail.
class PasswordImportTest : public QObject {
    Q_OBJECT
    RealCore core;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AutoBackupManager> backups;
    // Holds the scripts written by script(). Names never written here serve as programs that do
    // not exist.
    QTemporaryDir helpers;
    // Read through a lambda each time the language is asked for, so a test can change it after
    // useHelper.
    QString systemLanguage = "en-US";

    // Replaces the services for the whole process, and they stay until the next call. A manager
    // passed in is kept as a plain pointer, so it must live until no import can use it any more.
    void useHelper(const QString& program, AutoBackupManager* backupsUsed = nullptr, int backupWaitMs = 60000)
    {
        AutoBackupManager* manager = backupsUsed ? backupsUsed : backups.get();
        PasswordImport::Services services;
        services.bridge = core.bridge.get();
        services.preferences = preferences.get();
        services.backups = manager;
        services.helperProgram = program;
        services.systemLanguage = [this] { return systemLanguage; };
        // Captures the chosen manager, so the backup is started on the same one that the import
        // then waits for.
        services.announceImportStart = [manager] { manager->backupBeforeImport(); };
        services.backupWaitMs = backupWaitMs;
        PasswordImport::setServices(services);
    }
    // Writes an executable helper and gives its path, or an empty string if the file can't be
    // opened. It is closed before use, because Linux refuses to run a program that is still open
    // for writing.
    QString script(const QString& name, const QByteArray& body)
    {
        QFile file(helpers.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file.fileName();
    }
    struct Outcome {
        bool finished = false;
        // Stays at -1 if the controller did not report in time, which keeps that case apart from a
        // report of 0 items.
        int items = -1;
        QString error;
        // Each value that errorChanged carried, in order, so that an error set and later withdrawn
        // can still be seen.
        QStringList errorsSeen;
    };
    // `reports`: how often the controller reports this file (a helper that
    // writes on standard error reports then and again when it ends).
    static Outcome readFile(PasswordImport& import, const QString& key, const QString& file, int reports = 1)
    {
        // Both spies are connected before the start, since reading without a helper may report
        // inside the call itself.
        QSignalSpy completed(&import, &PasswordImport::externalImportCompleted);
        QSignalSpy errors(&import, &PasswordImport::errorChanged);
        import.setShortName(key);
        import.setFileurl(file);
        import.startExternalImport();
        Outcome outcome;
        // Counts reports instead of using the spy's wait, which would miss one sent before the
        // wait began. Waiting for running to end as well keeps an early report from being taken
        // for the final one.
        outcome.finished = QTest::qWaitFor([&] { return completed.count() >= reports && !import.running(); }, 30000);
        // The last report counts: with two of them, the first was sent while the helper was still
        // at work.
        if (outcome.finished)
            outcome.items = completed.last().at(1).toInt();
        outcome.error = import.error();
        for (const QList<QVariant>& change : errors)
            outcome.errorsSeen << change.at(0).toString();
        return outcome;
    }
    // Needs a document already read by the same controller. A timeout, a refusal and a controller
    // still running all give false.
    static bool importInto(PasswordImport& import, const QString& vault)
    {
        QSignalSpy done(&import, &PasswordImport::internalImportCompleted);
        import.startInternalImport(vault);
        return done.wait(60000) && done.first().at(0).toBool() && !import.running();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(core.start());
        preferences = std::make_unique<Preferences>(core.root.path());
        // With "default" the language given to the helper follows systemLanguage, which
        // argumentsArriveUnchanged relies on.
        preferences->setSelectedLanguage("default");
        backups = std::make_unique<AutoBackupManager>(core.bridge.get(), core.events.get(), preferences.get(),
                                                      core.vaultRows());
    }
    void cleanupTestCase()
    {
        // The services point to the bridge and the backup manager, so they are emptied before
        // those go.
        PasswordImport::setServices({});
        backups.reset();
        core.stop();
    }

    void exportsOfEachFormatReachTheVault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("CSV") << "chrome"
                             << "chrome.csv" << QStringList{"Café Login", "Mail"};
        QTest::newRow("XML") << "keepass"
                             << "keepass.xml" << QStringList{"Forum", "Router"};
        QTest::newRow("JSON") << "bitwarden-json"
                              << "bitwarden.json" << QStringList{"Shop", "Wifi code"};
    }
    void exportsOfEachFormatReachTheVault()
    {
        QFETCH(QString, key);
        QFETCH(QString, file);
        QFETCH(QStringList, titles);
        useHelper(IMPORTER_PROGRAM);
        // Earlier rows have already put their items in the vault, so the expectation is built on
        // what is there now.
        const QStringList before = core.titles();
        PasswordImport import;
        import.setSelectedPwdManagerName("Source");
        QSignalSpy running(&import, &PasswordImport::runningChanged);
        const Outcome read = readFile(import, key, QUrl::fromLocalFile(QString(DATA_DIR "/") + file).toString());
        QVERIFY(read.finished);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.items, titles.size());
        // One change to running and one back: the read must not switch the state more often.
        QCOMPARE(running.count(), 2);
        QVERIFY(importInto(import, "primary"));
        QStringList expected = before + titles;
        expected.sort();
        // Comparing the whole sorted list finds lost, doubled and foreign items, not just missing
        // new ones.
        QCOMPARE(core.titles(), expected);
    }

    void ownExportIsReadWithoutTheHelper()
    {
        // No file of this name exists, so any attempt to start a helper would end in an error and
        // not in a count of items.
        useHelper(helpers.filePath("never-started"));
        const QString path = core.root.filePath("own.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is a fresh export of the shared vault, so the number of items read must equal
        // the number of titles in it.
        file.write(core.bridge->exportVault("primary", false, false, false).toUtf8());
        file.close();
        PasswordImport import;
        QSignalSpy running(&import, &PasswordImport::runningChanged);
        const Outcome read = readFile(import, "kelvra", path);
        QVERIFY(read.finished);
        QCOMPARE(read.items, core.titles().size());
        // Without a helper process there is nothing to wait for, and running never changes.
        QVERIFY(running.isEmpty());
        // A missing file still has to be reported: 0 means the controller answered, whereas no
        // answer would give -1.
        QCOMPARE(readFile(import, "kelvra", core.root.filePath("missing.json")).items, 0);
    }

    // The import backup is written before the import changes the vault.
    void importWaitsForItsBackup()
    {
        preferences->setEnableAutomaticBackup(true);
        useHelper(IMPORTER_PROGRAM);
        PasswordImport import;
        QVERIFY(readFile(import, "chrome", DATA_DIR "/chrome.csv").items == 2);
        // Taken after reading and before importing, as reading the file must not touch the vault.
        // The backup has to hold exactly this number.
        const int before = core.itemCount();
        QSignalSpy backupsDone(backups.get(), &AutoBackupManager::backupFinished);
        QVERIFY(importInto(import, "primary"));
        // The count is already 1 when the import completes, without any further waiting.
        QCOMPARE(backupsDone.count(), 1);
        QCOMPARE(core.itemCount(), before + 2);
        const QJsonObject info =
            core.command("backup", "get_backupinfo", {{"path", backups->lastBackupPath() + ".kelvrabackup"}});
        QVERIFY(info.value("success").toBool());
        // The number inside the backup gives the order away: a backup written after the import
        // would hold before + 2 items.
        QCOMPARE(info.value("backup_info").toArray().first().toObject().value("vault_items_count").toInt(), before);
        // Switched off again, or the imports of the following tests would make backups as well.
        preferences->setEnableAutomaticBackup(false);
    }

    // The core's own reply decides: a refused import is never shown as success.
    void refusedImportIsAFailure_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("vault");
        QTest::newRow("locked application") << true << "primary";
        QTest::newRow("unknown vault") << false << "no-such-vault";
        // "all" is no vault that items could be put in, so it must be refused like an unknown one.
        QTest::newRow("all vaults") << false << "all";
    }
    void refusedImportIsAFailure()
    {
        QFETCH(bool, locked);
        QFETCH(QString, vault);
        useHelper(IMPORTER_PROGRAM);
        PasswordImport import;
        // The file is read while the core is still unlocked, so that the refusal can only come
        // from the import step.
        QCOMPARE(readFile(import, "chrome", DATA_DIR "/chrome.csv").items, 2);
        const int before = core.itemCount();
        if (locked)
            QVERIFY(core.lock());
        QSignalSpy done(&import, &PasswordImport::internalImportCompleted);
        import.startInternalImport(vault);
        QVERIFY(done.wait(30000));
        // Unlocked before the comparisons: a failing one would otherwise leave the core locked for
        // the tests that follow.
        if (locked)
            QVERIFY(core.unlock());
        QCOMPARE(done.first().at(0).toBool(), false);
        // Only the beginning is compared; the number after it is left open for the three kinds of
        // refusal.
        QVERIFY(import.error().startsWith("Something went wrong. Error "));
        QVERIFY(!import.running());
        QCOMPARE(core.itemCount(), before);
    }

    // The document survives a refused import, so "Continue" can try again.
    void retryAfterARefusedImportImportsTheDocument()
    {
        useHelper(IMPORTER_PROGRAM);
        PasswordImport import;
        QCOMPARE(readFile(import, "chrome", DATA_DIR "/chrome.csv").items, 2);
        const QStringList before = core.titles();
        QVERIFY(core.lock());
        // This spy stays connected during the second import, but its first entry remains the
        // refused one.
        QSignalSpy done(&import, &PasswordImport::internalImportCompleted);
        import.startInternalImport("primary");
        QVERIFY(done.wait(30000));
        QVERIFY(core.unlock());
        QCOMPARE(done.first().at(0).toBool(), false);
        // The same controller without another readFile: the two items can only come from the
        // document it kept.
        QVERIFY(importInto(import, "primary"));
        // The message of the refused attempt must be gone once the retry has worked.
        QCOMPARE(import.error(), QString());
        QStringList expected = before + QStringList{"Café Login", "Mail"};
        expected.sort();
        QCOMPARE(core.titles(), expected);
    }

    // Without the backup of the current data nothing is imported.
    void importStopsWithoutItsBackup_data()
    {
        QTest::addColumn<bool>("backupFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup failed") << true << "Your current data could not be backed up, so nothing was imported.";
        QTest::newRow("backup never answers")
            << false << "The backup of your current data did not finish in time, so nothing was imported.";
    }
    void importStopsWithoutItsBackup()
    {
        QFETCH(bool, backupFails);
        QFETCH(QString, message);
        preferences->setEnableAutomaticBackup(true);
        // Remembered because the failing row points the preference elsewhere; it is put back
        // below.
        const QString folder = preferences->backupFolderPath();
        QFile blocker(core.root.filePath("import-blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A manager that never hears the core's answer stands for a backup that hangs.
        AutoBackupManager deaf(core.bridge.get(), nullptr, preferences.get(), core.vaultRows());
        // The path leads through a plain file, so no folder can be created there and the backup
        // must fail.
        if (backupFails)
            preferences->setBackupFolderPath(blocker.fileName() + "/Backups/");
        // The limit of 300 ms keeps the hanging row short. It applies to the failing row too,
        // where the failure has to arrive within that time or the other message would appear.
        useHelper(IMPORTER_PROGRAM, backupFails ? backups.get() : &deaf, 300);
        PasswordImport import;
        QCOMPARE(readFile(import, "chrome", DATA_DIR "/chrome.csv").items, 2);
        const int before = core.itemCount();
        QSignalSpy done(&import, &PasswordImport::internalImportCompleted);
        import.startInternalImport("primary");
        QVERIFY(done.wait(30000));
        // Put back before the comparisons, so that a wrong message does not spoil the settings for
        // later tests.
        preferences->setBackupFolderPath(folder);
        preferences->setEnableAutomaticBackup(false);
        QCOMPARE(done.first().at(0).toBool(), false);
        QCOMPARE(import.error(), message);
        QVERIFY(!import.running());
        QCOMPARE(core.itemCount(), before);
    }

    void helperFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("reports");
        // Prints a usable document and then kills itself: output from a helper that crashed must
        // not be counted, so 0 items.
        QTest::newRow("crash") << QByteArray("#!/bin/sh\nprintf '{\"items\":[{}]}'\nkill -SEGV $$\n") << 0
                               << "Something went wrong. Error -9998" << 1;
        // Text on standard error is reported when it arrives and the end is reported again, hence
        // 2. The short sleep keeps the two events apart.
        QTest::newRow("fault on standard error, exit 1") << QByteArray("#!/bin/sh\necho fault >&2\nsleep 0.1\nexit 1\n")
                                                         << 0 << "Something went wrong. Error -9992" << 2;
        // Output that is not JSON, with nothing on standard error, gives 0 items and leaves the
        // error text empty.
        QTest::newRow("usage text, exit 1")
            << QByteArray("#!/bin/sh\necho 'Module name must be as same as importer class name in lower case'\n"
                          "exit 1\n")
            << 0 << "" << 1;
        // A document that itself declares an error counts as 0 items, and its message "bad" does
        // not become the controller's error.
        QTest::newRow("document with an error")
            << QByteArray("#!/bin/sh\necho '{\"error\":true,\"items\":[],\"message\":\"bad\"}'\n") << 0 << "" << 1;
    }
    void helperFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, items);
        QFETCH(QString, error);
        QFETCH(int, reports);
        // The row's name becomes the file name, so helper paths with spaces and a comma are tried
        // along the way.
        useHelper(script(QTest::currentDataTag(), body));
        PasswordImport import;
        // The import file need not exist, because these scripts ignore their arguments.
        const Outcome read = readFile(import, "chrome", "/some file", reports);
        QVERIFY(read.finished);
        QCOMPARE(read.items, items);
        QCOMPARE(read.error, error);
    }

    void missingHelperCannotStart()
    {
        useHelper(helpers.filePath("absent"));
        PasswordImport import;
        // A spy of its own, since the one inside readFile is gone on return and could not see a
        // late second report.
        QSignalSpy completed(&import, &PasswordImport::externalImportCompleted);
        const Outcome read = readFile(import, "chrome", "/x.csv");
        QVERIFY(read.finished);
        QCOMPARE(read.error, QString("Something went wrong. Error -9999"));
        QVERIFY(!import.running());
        // Leaves time for a second report, which must not come: a process that can't start is
        // reported once.
        QTest::qWait(100);
        QCOMPARE(completed.count(), 1);
    }

    void warningOnStandardErrorIsWithdrawnWhenTheHelperSucceeds()
    {
        // The sleep lets the controller see the warning before the document and the end of the
        // process arrive.
        useHelper(script("warning", "#!/bin/sh\necho careful >&2\nsleep 0.2\n"
                                    "echo '{\"error\":false,\"items\":[{\"title\":\"x\"},{\"title\":\"y\"}]}'\n"));
        PasswordImport import;
        const Outcome read = readFile(import, "chrome", "/x.csv", 2);
        // The warning first counts as an error and reaches the screen as one; the empty string
        // after it is the withdrawal.
        QCOMPARE(read.errorsSeen, (QStringList{"Something went wrong. Error -9992", ""}));
        QCOMPARE(read.items, 2);
        QCOMPARE(read.error, QString());
    }

    void cancelledHelperIsAFailure()
    {
        // exec puts sleep in the place of the shell, so that cancelling hits the waiting process
        // itself and leaves no child behind.
        useHelper(script("hangs", "#!/bin/sh\nexec sleep 60\n"));
        PasswordImport import;
        QSignalSpy completed(&import, &PasswordImport::externalImportCompleted);
        import.setShortName("chrome");
        import.setFileurl("/x.csv");
        import.startExternalImport();
        QVERIFY(import.running());
        import.cancelExternalImport();
        QVERIFY(QTest::qWaitFor([&] { return !import.running(); }, 10000));
        // A short while more, to catch a second report of the same ending.
        QTest::qWait(50);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.first().at(1).toInt(), 0);
        // A cancelled helper was killed, so it gives the same error as the crash row in
        // helperFailures.
        QCOMPARE(import.error(), QString("Something went wrong. Error -9998"));
    }

    // The arguments reach the helper as they are: no shell reads them.
    void argumentsArriveUnchanged()
    {
        const QString record = helpers.filePath("argv.txt");
        // The script writes each argument on a line of its own and then prints a valid document,
        // so that the read succeeds.
        useHelper(script("records", QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n"
                                            "echo '{\"items\":[{\"title\":\"x\"}]}'\n")
                                        .arg(record)
                                        .toUtf8()));
        systemLanguage = "pt-BR";
        PasswordImport import;
        // A shell would split this at the blank and the semicolon and run the touch command;
        // passed directly it is just one odd file name.
        const QString file = "/tmp/a b;$(touch pwned).csv";
        QCOMPARE(readFile(import, "generic-csv-creditcard", file).items, 1);
        systemLanguage = "en-US";
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // The key is taken apart: "generic-csv-creditcard" becomes the module "generic-csv" and a
        // trailing "-ty creditcard", while "pt-BR" is cut to "pt". SkipEmptyParts removes the
        // empty piece after the last line feed.
        QCOMPARE(QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"-ln", "pt", "generic-csv", file, "-ty", "creditcard"}));
        // The helper would have inherited this working directory, so the file would have appeared
        // here.
        QVERIFY(!QFile::exists(QDir::current().filePath("pwned")));
    }

    void outputInSmallPiecesArrivesWhole()
    {
        // "Zürich" is split inside its two-byte letter.
        useHelper(script("pieces", "#!/usr/bin/python3\nimport sys, time\n"
                                   "data = '{\"items\":[{\"title\":\"Z\\u00fcrich\"}]}'.encode()\n"
                                   "for i in range(0, len(data), 3):\n"
                                   "    sys.stdout.buffer.write(data[i:i+3]); sys.stdout.flush(); time.sleep(0.01)\n"));
        // The helper flushes three bytes at a time, so the 31 bytes of the document go out in 11
        // writes. No single one is valid JSON: the controller has to collect the output and parse
        // it as a whole.
        PasswordImport import;
        QSignalSpy completed(&import, &PasswordImport::externalImportCompleted);
        import.setShortName("chrome");
        import.setFileurl("/x.csv");
        import.startExternalImport();
        QVERIFY(completed.wait(10000));
        // The signal's first argument is the parsed document; readFile keeps only the item count,
        // so this test starts the import itself.
        const QJsonObject document = completed.first().at(0).toJsonObject();
        QCOMPARE(document.value("items").toArray().first().toObject().value("title").toString(),
                 QString::fromUtf8("Zürich"));
    }
};

QTEST_MAIN(PasswordImportTest)
#include "tst_PasswordImport.moc"
