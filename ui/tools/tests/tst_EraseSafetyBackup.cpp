/*
 * Checks that erasing everything waits for a safety backup, and that the data stays when that
 * backup is refused or fails. The fixture ties a VaultModel to an AutoBackupManager and scripts
 * the core's answers. A backup passes two stages: the reply to its command says whether it was
 * accepted, and a later notification, sent here by backupWritten(), says whether it was written.
 * The tests drive these stages and count the commands and erasedAllData signals that follow.
 */
#include "FakeBridge.h"

#include "tools/backup/AutoBackupManager.h"
#include "tools/backup/EraseSafetyBackup.h"
#include "tools/backup/VaultRows.h"

#include "lists/vaults/VaultModel.h"

#include "shell/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The erase of everything from the vault list, which first asks the
// automatic backups for a copy of type "erase", over the scripted core.
class EraseSafetyBackupTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // The parameter backupTaken sets only the reply to the backup command. The outcome of an
        // accepted backup stays open until a test calls backupWritten().
        explicit Fixture(int items, bool automatic, bool backupTaken = true)
            : preferences(dir.path()), vaults(ListServices{&fake.bridge, &fake.events, &preferences}),
              backups(&fake.bridge, &fake.events, &preferences, vaultModelRows([this] { return &vaults; }))
        {
            preferences.setBackupFolderPath(dir.path() + "/Backups/");
            preferences.setEnableAutomaticBackup(automatic);
            // One vault without attachments, so the item count alone decides whether there is
            // anything to back up.
            const QJsonArray rows{QJsonObject{{"vault_uuid", "primary"},
                                              {"vault_name", "Main"},
                                              {"vault_items_count", items},
                                              {"vault_att_count", 0}}};
            fake.core->reply("master/get_all_vaults", QJsonObject{{"success", true}, {"vaults", rows}});
            fake.core->reply("backup/autobackup_all_vault", QJsonObject{{"success", backupTaken}});
            fake.core->reply("master/erase_all", QJsonObject{{"success", true}});
            // Comes after the replies, as it reads the list scripted above. The manager gets its
            // rows from this model, so the item count reaches it this way too.
            vaults.refresh();
            vaults.setSafetyBackup(eraseSafetyBackup(&backups));
        }
        int sent(const QString& typeAction) const { return fake.core->commands(typeAction).size(); }
        // The type in "meta" says whose backup ended; a test passes another type to play a backup
        // that the erase did not ask for.
        void backupWritten(bool success, const QString& type = "erase")
        {
            fake.inject("notification_autobackup_all_vaults", "backup",
                        {{"success", success}, {"meta", QJsonObject{{"backuptype", type}, {"refreshModel", false}}}},
                        "all");
        }

        // The folder is first, so its path exists for the preferences and it is removed after
        // everything that uses it. The fake stands before the objects that point to it.
        QTemporaryDir dir;
        FakeBridge fake;
        Preferences preferences;
        VaultModel vaults;
        AutoBackupManager backups;
    };

private slots:
    // What happens at once, before any backup event.
    void eraseStartsOrWaits_data()
    {
        // The first four columns are the input; the others are what must hold as soon as
        // eraseAll() returns.
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<bool>("backupTaken");
        QTest::addColumn<bool>("eraseBackups");
        QTest::addColumn<int>("backupRequests");
        QTest::addColumn<bool>("erased");
        QTest::addColumn<bool>("stillErasing");
        // Three items with automatic backups on: one backup request goes out, no erase command
        // yet, and the model still reports that it is erasing.
        QTest::newRow("items: waits for the backup") << 3 << true << true << false << 1 << false << true;
        QTest::newRow("empty vaults: at once") << 0 << true << true << false << 0 << true << false;
        QTest::newRow("automatic backups off: at once") << 3 << false << true << false << 0 << true << false;
        QTest::newRow("backups erased too: no backup") << 3 << true << true << true << 0 << true << false;
        // The request is sent but answered with a failure: nothing is erased, and the model stops
        // erasing instead of waiting for a notification.
        QTest::newRow("refused backup keeps the data") << 3 << true << false << false << 1 << false << false;
    }
    void eraseStartsOrWaits()
    {
        QFETCH(int, items);
        QFETCH(bool, automatic);
        QFETCH(bool, backupTaken);
        QFETCH(bool, eraseBackups);
        QFETCH(int, backupRequests);
        QFETCH(bool, erased);
        QFETCH(bool, stillErasing);
        Fixture f(items, automatic, backupTaken);
        QSignalSpy erasedAll(&f.vaults, &VaultModel::erasedAllData);
        f.vaults.eraseAll(eraseBackups);
        QCOMPARE(f.sent("backup/autobackup_all_vault"), backupRequests);
        // Checked only when a request is expected, because last() must not be called on an empty
        // list.
        if (backupRequests)
            QCOMPARE(f.fake.core->commands("backup/autobackup_all_vault")
                         .last()
                         .command.value("data")
                         .toObject()
                         .value("meta")
                         .toObject()
                         .value("backuptype")
                         .toString(),
                     QString("erase"));
        QCOMPARE(f.sent("master/erase_all"), erased ? 1 : 0);
        QCOMPARE(erasedAll.count(), erased ? 1 : 0);
        QCOMPARE(f.vaults.erasingEverything(), stillErasing);
        // Reads as "a running backup implies a waiting erase": rows that no longer wait must have
        // no backup running, while the waiting row passes either way.
        QVERIFY(!f.backups.running() || stillErasing);
    }

    // Only this model's own backup, written, lets the erase go on.
    void eraseFollowsItsBackup_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("erased");
        QTest::newRow("written") << true << true;
        QTest::newRow("failed") << false << false;
    }
    void eraseFollowsItsBackup()
    {
        QFETCH(bool, success);
        QFETCH(bool, erased);
        Fixture f(3, true);
        QSignalSpy erasedAll(&f.vaults, &VaultModel::erasedAllData);
        f.vaults.eraseAll(false);
        // An import's backup that ends in the meantime must neither start the erase nor end the
        // wait.
        f.backupWritten(true, "import");
        QCOMPARE(f.sent("master/erase_all"), 0);
        QVERIFY(f.vaults.erasingEverything());
        f.backupWritten(success);
        QCOMPARE(f.sent("master/erase_all"), erased ? 1 : 0);
        QCOMPARE(erasedAll.count(), erased ? 1 : 0);
        // The wait is over in both rows: the erase went through after a written backup and was
        // given up after a failed one.
        QVERIFY(!f.vaults.erasingEverything());
        // A further notification of the same type must change nothing: the written row stays at
        // one erase command, not two, and the failed row stays at none.
        f.backupWritten(true);
        QCOMPARE(f.sent("master/erase_all"), erased ? 1 : 0);
    }

    void erasingTheBackupsRemovesTheirFolder()
    {
        Fixture f(3, true);
        QVERIFY(QDir().mkpath(f.preferences.backupFolderPath()));
        // A file inside makes the folder non-empty, so the test also covers the removal of its
        // content.
        QFile archive(f.preferences.backupFolderPath() + "old.kelvrabackup");
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.close();
        f.vaults.eraseAll(true);
        QVERIFY(!QDir(f.preferences.backupFolderPath()).exists());
        // The removal must stop at the backup folder: "Backups" is gone while the folder that
        // holds it remains.
        QVERIFY(QDir(f.dir.path()).exists());
    }
};

QTEST_MAIN(EraseSafetyBackupTest)
#include "tst_EraseSafetyBackup.moc"
