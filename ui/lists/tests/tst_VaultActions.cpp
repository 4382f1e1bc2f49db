/*
 * Drives the vault model's erase, rename, backup, sync and import operations against a scripted
 * core, and checks both the commands the core receives and what the model reports back. Before
 * each test a new bridge, preferences, primary vault and model are built, and real files are
 * written to a temporary folder so that deletions can be seen on disk. The safety-backup callbacks
 * read flags of the fixture, so a test decides whether the vaults count as empty and whether a
 * backup can start. The end of a backup is played by injecting the event the model waits for.
 */
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "ListFakes.h"

#include "FakeBridge.h"

#include "lists/vaults/VaultModel.h"

#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QVERIFY returns from this helper only: a file that cannot be opened is recorded as a failure,
// but init() still runs on to its end.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Builds the data of a finished-backup event. The default kind, "erase", is the one
// handleSafetyBackupFinished() takes as the safety copy; another non-empty kind makes it ignore
// the event.
QJsonObject backupDone(bool success, const QString& kind = "erase")
{
    return {{"success", success}, {"meta", QJsonObject{{"backuptype", kind}}}};
}

} // namespace

// One temporary folder serves all the tests of this object, so what a test leaves there is still
// present for the next. init() does not empty it; it only puts back the files the tests count on.
class VaultActionsTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<ListBridge> fake;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> model;
    QString backups;
    QString favicons;
    // The callbacks read this flag and the next when they are called, not when the model is built,
    // so a test may set them after init() as long as it does so before eraseAll().
    bool vaultsEmpty = false;
    bool backupStarts = true;
    // Counts the calls to the start callback, including those answered with false.
    int backupsStarted = 0;

    // Number of erase commands the scripted core has recorded; zero is the proof that no vault was
    // touched.
    int erases() const { return fake->core->commands("master/erase_all").size(); }

private slots:
    void init()
    {
        fake = std::make_unique<ListBridge>();
        preferences = std::make_unique<Preferences>(folder.path());
        backups = folder.filePath("Backups/");
        favicons = folder.filePath("fav/");
        // A subfolder and a file with another ending stand beside the archive, to show that
        // erasing backups neither descends into folders nor takes files by location alone.
        QDir().mkpath(backups + "kept-folder");
        QDir().mkpath(favicons);
        touch(favicons + "site.png");
        // Matches the pattern *.kelvrabackup, so this is the one archive the tests count: 1 when
        // archives are kept, 0 when they are erased.
        touch(backups + "2026-12-01 1 Vaults 3 Items-erase.kelvrabackup");
        touch(backups + "notes.txt");
        preferences->setBackupFolderPath(backups);
        primary = std::make_unique<PrimaryVault>(preferences.get());
        vaultsEmpty = false;
        backupStarts = true;
        backupsStarted = 0;
        ListServices s;
        s.bridge = &fake->bridge;
        s.events = &fake->events;
        s.preferences = preferences.get();
        s.primaryVault = primary.get();
        s.clock = &clock;
        s.faviconFolder = [this] { return favicons; };
        s.safetyBackup.vaultsEmpty = [this] { return vaultsEmpty; };
        s.safetyBackup.start = [this] {
            ++backupsStarted;
            return backupStarts;
        };
        model = std::make_unique<VaultModel>(s);
        // The default is an erase that succeeds; a test that needs a refusal scripts its own reply
        // before calling eraseAll().
        fake->core->reply("master/erase_all", QJsonObject{{"success", true}});
        // The cloud entry answers an erase with nothing.
        fake->core->reply("sync/erase_all", QJsonObject());
    }

    // Erasing the backups too goes at once and removes only the backup
    // manager's archives from the backup folder.
    void eraseWithBackupsGoesAtOnceAndRemovesOnlyOwnArchives()
    {
        QSignalSpy erased(model.get(), &VaultModel::erasedAllData);
        QSignalSpy failed(model.get(), &VaultModel::eraseAllFailed);
        model->eraseAll(true);
        // Giving up the archives also gives up the safety copy, so the start callback must not be
        // called at all.
        QCOMPARE(backupsStarted, 0);
        // The bridge reports an erase through a callback, so the test polls for the command
        // instead of expecting it as soon as eraseAll() returns.
        QTRY_COMPARE(erases(), 1);
        QCOMPARE(erased.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!model->erasingEverything());
        QVERIFY(!QDir(favicons).exists());
        QCOMPARE(QDir(backups).entryList({"*.kelvrabackup"}, QDir::Files).size(), 0);
        QVERIFY(QFile::exists(backups + "notes.txt"));
        QVERIFY(QDir(backups + "kept-folder").exists());
        // afterErase() selects "primary" before the success signal goes out.
        QCOMPARE(model->activeVaultUUID(), QString("primary"));
    }

    // With nothing to save, eraseAll(false) skips the safety backup but still passes false on,
    // which is why the archive from init() survives.
    void emptyVaultsAreErasedAtOnceAndTheArchivesKept()
    {
        vaultsEmpty = true;
        QSignalSpy erased(model.get(), &VaultModel::erasedAllData);
        model->eraseAll(false);
        QCOMPARE(backupsStarted, 0);
        QTRY_COMPARE(erases(), 1);
        QCOMPARE(erased.count(), 1);
        QCOMPARE(QDir(backups).entryList({"*.kelvrabackup"}, QDir::Files).size(), 1);
    }

    // Nothing is erased before the safety backup reports success; a failed one
    // erases nothing and says so; one that cannot start leaves nothing waiting.
    void theSafetyBackupDecides_data()
    {
        // "starts" is what the start callback returns, "events" holds the success value of each
        // backup event injected in turn, and the last two columns are the expected numbers of
        // success and failure signals.
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QVariantList>("events");
        QTest::addColumn<int>("erased");
        QTest::addColumn<int>("failures");
        QTest::newRow("succeeds") << true << QVariantList{true} << 1 << 0;
        QTest::newRow("fails") << true << QVariantList{false} << 0 << 1;
        QTest::newRow("cannot start") << false << QVariantList{} << 0 << 1;
        // The first event clears the waiting flag, so the second returns at the guard in
        // handleSafetyBackupFinished() and the count stays at 1.
        QTest::newRow("a second event erases nothing more") << true << QVariantList{true, true} << 1 << 0;
    }
    void theSafetyBackupDecides()
    {
        QFETCH(bool, starts);
        QFETCH(QVariantList, events);
        QFETCH(int, erased);
        QFETCH(int, failures);
        backupStarts = starts;
        QSignalSpy done(model.get(), &VaultModel::erasedAllData);
        QSignalSpy failed(model.get(), &VaultModel::eraseAllFailed);
        model->eraseAll(false);
        QCOMPARE(backupsStarted, 1);
        QCOMPARE(erases(), 0);
        // A backup that cannot start ends the run inside eraseAll(), so the flag is already false
        // here; in the other rows it stays true until an event arrives.
        QCOMPARE(model->erasingEverything(), starts);
        for (const QVariant& success : events)
            fake->inject("notification_autobackup_all_vaults", "backup", backupDone(success.toBool()), "all");
        QTRY_COMPARE(erases(), erased);
        QCOMPARE(done.count(), erased);
        QCOMPARE(failed.count(), failures);
        QVERIFY(!model->erasingEverything());
        // The safety copy route never deletes archives, whatever its outcome, so the one from
        // init() is still there in each row.
        QCOMPARE(QDir(backups).entryList({"*.kelvrabackup"}, QDir::Files).size(), 1);
        // The favicon folder goes together with the vaults; in the rows where nothing was erased
        // it must still exist.
        QCOMPARE(QDir(favicons).exists(), erased == 0);
    }

    // An event of kind "import" must leave the waiting flag set, so that the "erase" event after
    // it can still start the erase.
    void anotherBackupEndingMeanwhileIsNotTheSafetyCopy()
    {
        model->eraseAll(false);
        fake->inject("notification_autobackup_all_vaults", "backup", backupDone(true, "import"), "all");
        // An absence cannot be polled for, so the event loop runs for 50 ms to let a wrongly
        // started erase show itself.
        QTest::qWait(50);
        QCOMPARE(erases(), 0);
        QVERIFY(model->erasingEverything());
        fake->inject("notification_autobackup_all_vaults", "backup", backupDone(true), "all");
        QTRY_COMPARE(erases(), 1);
    }

    // The model has not been asked to erase, so it is not waiting, and even a successful event of
    // the right kind must be dropped.
    void aBackupEventWithoutAnEraseErasesNothing()
    {
        fake->inject("notification_autobackup_all_vaults", "backup", backupDone(true), "all");
        QTest::qWait(50);
        QCOMPARE(erases(), 0);
    }

    void aRefusedEraseIsReportedAsAFailure()
    {
        // Replaces the success scripted in init(), so the erase is sent but refused.
        fake->core->reply("master/erase_all", coreRefusal());
        QSignalSpy done(model.get(), &VaultModel::erasedAllData);
        QSignalSpy failed(model.get(), &VaultModel::eraseAllFailed);
        model->eraseAll(true);
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(done.count(), 0);
        QVERIFY(!model->erasingEverything());
        // The vaults are still there, so their archives must stay too.
        QCOMPARE(QDir(backups).entryList({"*.kelvrabackup"}, QDir::Files).size(), 1);
    }

    // Each command names its vault in "vault_uuid" at the top level, beside "data" and not inside
    // it; a command for every vault uses "all" there.
    void vaultCommandsCarryTheirVault()
    {
        fake->core->reply("vault/change_vault_name", QJsonObject{{"success", true}});
        fake->core->reply("item/clear_recent_all", QJsonObject{{"success", true}});
        fake->core->reply("backup/backup_vault", coreRefusal());
        QVERIFY(model->updateVaultName("Home", "v1"));
        const QJsonObject renamed = fake->core->commands("vault/change_vault_name").last();
        QCOMPARE(renamed.value("vault_uuid").toString(), QString("v1"));
        QCOMPARE(renamed.value("data").toObject().value("vault_name").toString(), QString("Home"));
        QVERIFY(model->clearRecentItems());
        QCOMPARE(fake->core->commands("item/clear_recent_all").last().value("vault_uuid").toString(), QString("all"));
        // The path arrives as a file URL and must reach the core as a plain path. The core refuses
        // this backup, so the false result also shows that a refusal is passed on.
        QVERIFY(!model->createBackupOfVault("file:///tmp/one.kelvrabackup", "v1"));
        QCOMPARE(fake->core->commands("backup/backup_vault").last().value("data").toObject().value("path").toString(),
                 QString("/tmp/one.kelvrabackup"));
        // No reply is scripted for this command, and the model must report that as a failure.
        QVERIFY(!model->compactDatabase("v1"));
    }

    // The model treats a kind of 2 or more as synced, so 1 and 2 are the rows on either side of
    // the limit.
    void syncCountsFromTheSecondRemoteKind_data()
    {
        QTest::addColumn<QJsonValue>("kind");
        QTest::addColumn<bool>("synced");
        QTest::newRow("none") << QJsonValue(0) << false;
        QTest::newRow("one") << QJsonValue(1) << false;
        QTest::newRow("two") << QJsonValue(2) << true;
        QTest::newRow("nine") << QJsonValue(9) << true;
        // QJsonValue::toInt() does not parse text: the string "9" gives 0, which is below 2.
        QTest::newRow("text") << QJsonValue("9") << false;
    }
    void syncCountsFromTheSecondRemoteKind()
    {
        QFETCH(QJsonValue, kind);
        QFETCH(bool, synced);
        fake->core->reply("sync/get_sync", QJsonObject{{"success", true}, {"sync_enabled", kind}, {"running", false}});
        QCOMPARE(model->checkIfSyncEnabledForVault("v1"), synced);
    }

    // The bridge announces the number of vaults it started, and the model
    // passes it on once; a reply without it counts none.
    void syncingAllVaultsCountsThroughTheBridge_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("count");
        QTest::newRow("three started") << QJsonObject{{"synced_vault_count", 3}} << 3;
        QTest::newRow("none started") << QJsonObject{{"synced_vault_count", 0}} << 0;
    }
    void syncingAllVaultsCountsThroughTheBridge()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, count);
        fake->core->reply("sync/sync_now_all", reply);
        // Listening at both the bridge and the model shows that one announcement leads to exactly
        // one signal from the model, with the same count.
        QSignalSpy announced(&fake->bridge, &CommandProcessorUI::syncedVaultCountRecieved);
        QSignalSpy passed(model.get(), &VaultModel::syncedVaultCount);
        model->syncNowForAllVaults();
        QCOMPARE(fake->core->commands("sync/sync_now_all").size(), 1);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().toInt(), count);
        QCOMPARE(passed.size(), 1);
        QCOMPARE(passed.first().first().toInt(), count);
    }

    void vaultNamesMustBeFreeExactly()
    {
        // Nothing is loaded yet, so there is no row to clash with and even "Primary" is free.
        QVERIFY(model->canSetVaultName("Primary"));
        fake->core->reply(
            "master/get_all_vaults",
            QJsonObject{
                {"success", true},
                {"vaults", CoreVault::rows(QJsonArray{QJsonObject{{"vault_uuid", "primary"}},
                                                      QJsonObject{{"vault_uuid", "v1"}, {"vault_name", "Home"}}})}});
        model->refresh();
        // The primary row was scripted without a name, yet "Primary" is taken: the name the model
        // gives that row counts.
        QVERIFY(!model->canSetVaultName("Primary"));
        QVERIFY(!model->canSetVaultName("Home"));
        // The comparison is case-sensitive, so "home" does not clash with "Home".
        QVERIFY(model->canSetVaultName("home"));
    }

    // The sample document goes whole to the primary vault without a tag name of
    // its own; a refusal reaches the caller.
    void sampleDataGoesToThePrimaryVault()
    {
        fake->core->reply("import_export/import", QJsonObject{{"success", true}});
        QVERIFY(model->addSampleData());
        const QVector<QJsonObject> sent = fake->core->commands("import_export/import");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("vault_uuid").toString(), QString("primary"));
        const QJsonObject data = sent.first().value("data").toObject();
        QCOMPARE(data.value("import_export_data_folder_name").toString(), QString());
        // The document travels as text inside the command's JSON, so it has to be parsed a second
        // time before its items can be counted.
        const QJsonObject document =
            QJsonDocument::fromJson(data.value("import_export_data").toString().toUtf8()).object();
        // These counts mirror the bundled sample document; changing its items or folders means
        // changing them here.
        QCOMPARE(document.value("items").toArray().size(), 4);
        QCOMPARE(document.value("folders").toArray().size(), 1);
        fake->core->reply("import_export/import", coreRefusal("Vault is not open."));
        QVERIFY(!model->addSampleData());
    }
};

// Lets a main function elsewhere run this class; the result is that of qExec(), which is 0 when
// all tests pass.
int runVaultActionsTests(int argc, char** argv)
{
    VaultActionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VaultActions.moc"
