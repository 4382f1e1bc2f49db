/*
 * Drives the backup manager and its folder model against a running core. The core, the preferences
 * and the manager are set up once and shared by all tests, which run in declared order: the vault
 * is empty for the first test and keeps the logins added by the second. Most backups go through
 * backUp(), which sends a request and waits for its completion signal. The backup folder is
 * removed after each test, so a test that plants archives makes the folder first. A test that
 * changes a preference sets it back for those that follow.
 */
#include "RealCore.h"

#include "tools/backup/AutoBackupManager.h"
#include "tools/backup/AutoBackupModel.h"
#include "tools/backup/BackupFileIndex.h"

#include "shell/prefs/Preferences.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <utime.h>

// Automatic backups against the real core: names, the switch, retention, the
// folder move and the list model of the folder.
class AutoBackupsTest : public QObject {
    Q_OBJECT
    RealCore core;
    // Declared before the manager, which is handed a raw pointer to it: members are destroyed in
    // reverse order, so the manager goes first.
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AutoBackupManager> manager;

    // Read from the preferences at each call, so it follows a move of the folder. The tests join
    // it directly with file names and so need its trailing slash.
    QString folder() const { return preferences->backupFolderPath(); }
    // Bare file names in name order, which is not always age order. A missing folder gives an
    // empty list.
    QStringList archives() const { return QDir(folder()).entryList({"*.kelvrabackup"}, QDir::Files, QDir::Name); }
    // Makes an empty file with the given modification time. Fails when the parent folder is
    // missing, since opening a file does not create folders.
    static bool makeArchive(const QString& path, qint64 seconds)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Closed before the time is set, so that nothing touches the file afterwards.
        file.close();
        const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
        return utime(QFile::encodeName(path).constData(), &times) == 0;
    }
    // One backup request and its completion; false when none was sent or it failed.
    bool backUp(const QString& type)
    {
        // Made before the request, so that the completion cannot slip past it.
        QSignalSpy finished(manager.get(), &AutoBackupManager::backupFinished);
        if (!manager->tryTakeBackup(type))
            return false;
        // wait() sees only a signal that arrives while it runs, so the completion has to come
        // through the event loop and not from inside tryTakeBackup(). Its arguments are the
        // success flag and the type.
        return finished.wait(30000) && finished.first().at(0).toBool() && finished.first().at(1).toString() == type;
    }
    void clearFolder() { QDir(folder()).removeRecursively(); }

private slots:
    void initTestCase()
    {
        QVERIFY(core.start());
        preferences = std::make_unique<Preferences>(core.root.path());
        preferences->setEnableAutomaticBackup(true);
        manager = std::make_unique<AutoBackupManager>(core.bridge.get(), core.events.get(), preferences.get(),
                                                      core.vaultRows());
    }
    void cleanupTestCase()
    {
        // The manager holds pointers to the core's bridge and events, so it goes before the core
        // stops.
        manager.reset();
        core.stop();
    }
    // Qt Test calls this after each test function, a failed one too, so no archives leak into the
    // next count.
    void cleanup() { clearFolder(); }

    // Has to stay ahead of the tests that add logins. The refusal comes at once: the running state
    // never changes.
    void emptyVaultsAreNotBackedUp()
    {
        QSignalSpy running(manager.get(), &AutoBackupManager::runningChanged);
        QVERIFY(!manager->tryTakeBackup("manual"));
        QVERIFY(manager->areVaultsEmpty());
        QVERIFY(running.isEmpty());
        QVERIFY(archives().isEmpty());
        QVERIFY(manager->isBackupFolderEmpty());
    }

    void backupIsNamedByDateCountsAndType()
    {
        QVERIFY(core.addLogins({"Alpha"}));
        QSignalSpy running(manager.get(), &AutoBackupManager::runningChanged);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QVERIFY(backUp("manual"));
        // One change when the backup starts and one when it ends.
        QCOMPARE(running.count(), 2);
        QVERIFY(!manager->running());
        QCOMPARE(archives().size(), 1);
        const QString name = archives().first();
        QVERIFY2(name.endsWith("-1_vault-1_item-manual.kelvrabackup"), qPrintable(name));
        QVERIFY(name.startsWith(QDate::currentDate().toString("yyyy-MM-dd") + "-"));
        // The date itself takes the dash-separated fields 0 to 2, so field 3 holds the seconds
        // since the epoch.
        QVERIFY(name.section('-', 3, 3).toLongLong() >= before);
        // The reported path lacks the suffix: ".kelvrabackup" is 13 characters long.
        QCOMPARE(manager->lastBackupPath(), folder() + name.chopped(13));
        QVERIFY(!manager->isBackupFolderEmpty());
        QVERIFY(!manager->areVaultsEmpty());

        QVERIFY(core.addLogins({"Beta"}));
        // With two logins the name switches to the plural, "2_items", while the single vault stays
        // "1_vault".
        QVERIFY(backUp("import"));
        QVERIFY(archives().last().endsWith("-1_vault-2_items-import.kelvrabackup") ||
                archives().first().endsWith("-1_vault-2_items-import.kelvrabackup"));
    }

    // "Back up now" and the safety copies before a restore or an erase do not
    // depend on the switch; the import backup does.
    void switchOffKeepsOnlyRequestedBackups()
    {
        preferences->setEnableAutomaticBackup(false);
        QVERIFY(!manager->tryTakeBackup("import"));
        QVERIFY(archives().isEmpty());
        QVERIFY(backUp("manual"));
        QVERIFY(backUp("restore"));
        QVERIFY(backUp("erase"));
        // The three may fall within one second and have equal counts; the type alone then keeps
        // their names apart.
        QCOMPARE(archives().size(), 3);
        preferences->setEnableAutomaticBackup(true);
    }

    void sixtyArchivesAreKept()
    {
        QVERIFY(QDir().mkpath(folder()));
        // The dates in the names start again after 28 days: day 28 gives 2020-05-01, as day 0
        // does. The seconds keep the names unique, and name order differs from age order.
        for (int day = 0; day < 61; ++day) {
            const QString name = QString("2020-05-%1-%2-1_vault-1_item-manual.kelvrabackup")
                                     .arg(day % 28 + 1, 2, 10, QChar('0'))
                                     .arg(1588000000 + day);
            // File times are a minute apart, unlike the seconds in the names. Day 1 gets
            // 1588000000 + 60 = 1588000060, the key by which the second oldest is looked up below.
            QVERIFY(makeArchive(folder() + name, 1588000000 + day * 60));
        }
        const QString oldest = backupFileIndex(folder()).first();
        const QString second = backupFileIndex(folder()).value(1588000060);
        QVERIFY(backUp("manual"));
        // 61 planted and one new make 62, so exactly one was removed: sixty older archives stay
        // beside the new one.
        QCOMPARE(archives().size(), 61);
        QVERIFY(!QFile::exists(oldest));
        QVERIFY(QFile::exists(second));
        // A second archive of the same second would carry the same name.
        QTest::qWait(1100);
        QVERIFY(backUp("manual"));
        QCOMPARE(archives().size(), 61);
        QVERIFY(!QFile::exists(second));
    }

    // A backup that cannot be written costs no old archive.
    void failedBackupPrunesNothing()
    {
        QVERIFY(QDir().mkpath(folder()));
        // One more than the sixty that are kept, so that any pruning would show in the count.
        for (int n = 0; n < 61; ++n)
            QVERIFY(makeArchive(folder() + QString("2020-05-01-%1-1_vault-1_item-manual.kelvrabackup").arg(n),
                                1588000000 + n));
        // A plain file where a folder would be needed: no backup folder can be made beneath it.
        QFile blocker(core.root.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString previous = folder();
        preferences->setBackupFolderPath(blocker.fileName() + "/Backups/");
        QSignalSpy finished(manager.get(), &AutoBackupManager::backupFinished);
        // The request itself is accepted; the failure arrives only with the signal. backUp() would
        // return false for both cases, so it is not used here.
        QVERIFY(manager->tryTakeBackup("manual"));
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(0).toBool(), false);
        QVERIFY(!manager->running());
        // Set back before the count, because archives() looks in whatever folder the preferences
        // name.
        preferences->setBackupFolderPath(previous);
        QCOMPARE(archives().size(), 61);
    }

    void deleteStaysInsideTheFolder()
    {
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(makeArchive(folder() + "2020-05-01-1-1_vault-1_item-manual.kelvrabackup", 1588000000));
        // The file really exists, so the refusal below cannot be put down to a missing file.
        QVERIFY(makeArchive(core.root.filePath("outside.kelvrabackup"), 1588000000));
        QVERIFY(!manager->deleteFile("../outside.kelvrabackup"));
        QVERIFY(QFile::exists(core.root.filePath("outside.kelvrabackup")));
        QVERIFY(!manager->deleteFile("missing.kelvrabackup"));
        QVERIFY(manager->deleteFile("2020-05-01-1-1_vault-1_item-manual.kelvrabackup"));
        QVERIFY(archives().isEmpty());
        // Only joins folder and name; the file need not exist.
        QCOMPARE(manager->getFullBackupFilePath("x.kelvrabackup"), folder() + "x.kelvrabackup");
    }

    void newLocationGetsCopiesOfTheArchives()
    {
        const QString original = folder();
        QVERIFY(backUp("manual"));
        const QString name = archives().first();
        QTemporaryDir picked;

        // Picking the folder that holds the current one changes nothing.
        manager->setBackupFolder(QDir(original).absoluteFilePath(".."));
        // absoluteFilePath() does not resolve "..", so the manager was given a path that still
        // ends in it.
        QCOMPARE(folder(), original);

        QSignalSpy modelChanged(manager.get(), &AutoBackupManager::dataModelChanged);
        // Here the location is a file URL, further down a plain path; both forms are accepted.
        manager->setBackupFolder(QUrl::fromLocalFile(picked.path()).toString());
        QCOMPARE(folder(), picked.path() + "/Backups/");
        QVERIFY(QFile::exists(folder() + name));
        // The archives are copied, not moved: the old folder keeps its own.
        QVERIFY(QFile::exists(original + name));
        QVERIFY(modelChanged.wait(10000));
        QCOMPARE(manager->dataModel()->rootPath() + "/", folder());

        // While the current folder is missing the setting stays.
        QDir(folder()).removeRecursively();
        QTemporaryDir other;
        manager->setBackupFolder(other.path());
        // The new folder is made even though the setting does not move to it.
        QVERIFY(QDir(other.path() + "/Backups").exists());
        QCOMPARE(folder(), picked.path() + "/Backups/");
        // The picked folder is temporary and vanishes with this test, so the setting and the model
        // return to the original one.
        preferences->setBackupFolderPath(original);
        manager->renewBackupModel();
    }

    void modelListsArchivesNewestFirst()
    {
        QVERIFY(QDir().mkpath(folder()));
        // All the file times are 1, so the expected order can only come from the seconds in the
        // names.
        QVERIFY(makeArchive(folder() + "2020-05-04-1588590000-2_vaults-150_items-manual.kelvrabackup", 1));
        QVERIFY(makeArchive(folder() + "2020-05-04-1588500000-1_vault-0_item-import.kelvrabackup", 1));
        QVERIFY(makeArchive(folder() + "2020-06-01-1590969600-0_vault-1_item-erase.kelvrabackup", 1));
        QVERIFY(makeArchive(folder() + "2020-07-01-x-y_vaulty-z_itemz-w.kelvrabackup", 1));
        QVERIFY(makeArchive(folder() + "notes.txt", 1));
        QVERIFY(makeArchive(folder() + "2020-05-04-1588590000-2_vaults-150_items-manual.zip", 1));

        QSignalSpy changed(manager.get(), &AutoBackupManager::dataModelChanged);
        manager->renewBackupModel();
        QVERIFY(changed.wait(10000));
        AutoBackupModel* model = manager->dataModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex root = model->backupRootIndex();
        // The file system model loads folders in the background, hence the retry. Four rows are
        // the three proper names and the odd one; the .txt and .zip files are filtered out.
        QTRY_COMPARE(model->rowCount(root), 4);
        QStringList names;
        for (int row = 0; row < 4; ++row)
            names << model->index(row, 0, root).data(AutoBackupModel::FilenameRole).toString();
        // The first name fits the file filter but not the layout: it has no values.
        QCOMPARE(names, (QStringList{"", "2020-06-01-1590969600-0_vault-1_item-erase.kelvrabackup",
                                     "2020-05-04-1588590000-2_vaults-150_items-manual.kelvrabackup",
                                     "2020-05-04-1588500000-1_vault-0_item-import.kelvrabackup"}));

        const QModelIndex manual = model->index(2, 0, root);
        QCOMPARE(manual.data(AutoBackupModel::VaultCountRole).toString(), QString("2 Vaults"));
        QCOMPARE(manual.data(AutoBackupModel::ItemsCountRole).toString(), QString("150 Items"));
        QCOMPARE(manual.data(AutoBackupModel::TypeRole).toString(), QString("Backup type: manual"));
        QCOMPARE(manual.data(AutoBackupModel::TimeStampRole).toLongLong(), qint64(1588590000));
        QCOMPARE(manual.data(AutoBackupModel::PathRole).toString(), folder());
        // The shown date comes from the seconds in the name, not from the file time.
        QCOMPARE(manual.data(AutoBackupModel::DisplayNameRole).toString(),
                 QLocale::system().toString(QDateTime::fromSecsSinceEpoch(1588590000), QLocale::LongFormat));
        const QModelIndex erase = model->index(1, 0, root);
        QCOMPARE(erase.data(AutoBackupModel::VaultCountRole).toString(), QString("0 Vault"));
        QCOMPARE(erase.data(AutoBackupModel::ItemsCountRole).toString(), QString("1 Item"));
        // Fits the file filter but not the layout: no value in any role.
        const QModelIndex odd = model->index(0, 0, root);
        QVERIFY(!odd.data(AutoBackupModel::TypeRole).isValid());
        QVERIFY(!odd.data(Qt::DisplayRole).isValid());

        // The list follows the folder: a new backup shows up first. The manager may hand out a
        // new model once a backup is written, so the current one is asked; the file system
        // model sorts a new row into place a moment after it inserts it.
        QVERIFY(backUp("manual"));
        // Asks the manager for its model at each call. While there is no row the index is invalid
        // and the text empty, so the retry below goes on.
        const auto firstType = [&] {
            AutoBackupModel* current = manager->dataModel();
            return current->index(0, 0, current->backupRootIndex()).data(AutoBackupModel::TypeRole).toString();
        };
        QTRY_COMPARE(manager->dataModel()->rowCount(manager->dataModel()->backupRootIndex()), 5);
        QTRY_VERIFY(firstType().endsWith("manual"));
    }

    // The list reads and watches its own folder only: the folders above it are
    // shared with other programs, and their changes must not reach the rows.
    void listReadsOnlyItsOwnFolder()
    {
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(makeArchive(folder() + "2020-05-04-1588590000-2_vaults-150_items-manual.kelvrabackup", 1));
        QSignalSpy changed(manager.get(), &AutoBackupManager::dataModelChanged);
        manager->renewBackupModel();
        QVERIFY(changed.wait(10000));
        AutoBackupModel* model = manager->dataModel();
        // Set up before the tester, so that folders loaded by its walk are recorded too.
        QSignalSpy listed(model, &QFileSystemModel::directoryLoaded);
        // The tester walks the whole tree, the folders above the list included.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex root = model->backupRootIndex();
        QVERIFY(QDir().mkpath(core.root.filePath("beside")));
        QVERIFY(makeArchive(core.root.filePath("beside.txt"), 1));
        QVERIFY(makeArchive(folder() + "2020-06-01-1590969600-0_vault-1_item-erase.kelvrabackup", 1));
        // The new archive inside the folder has to appear, while the folder and the file made
        // beside it must not. Waiting for it also gives unwanted changes time to arrive.
        QTRY_COMPARE(model->rowCount(root), 2);
        for (const QList<QVariant>& loaded : listed)
            QCOMPARE(QDir::cleanPath(loaded.at(0).toString()), QDir::cleanPath(folder()));
        QCOMPARE(model->rowCount(), 1);
    }

    // Listing a missing folder neither makes it nor lists anything else; the
    // first backup makes it, and the list then shows the archive.
    void missingFolderGivesAnEmptyList()
    {
        QVERIFY(!QDir(folder()).exists());
        QVERIFY(manager->isBackupFolderEmpty());
        QSignalSpy changed(manager.get(), &AutoBackupManager::dataModelChanged);
        manager->renewBackupModel();
        QVERIFY(changed.wait(10000));
        QVERIFY(!QDir(folder()).exists());
        AutoBackupModel* model = manager->dataModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(model->backupRootIndex()), 0);
        // In Qt models an invalid index stands for the top level, so this count has to be 0 as
        // well, or a missing folder could list the file system's root.
        QCOMPARE(model->rowCount(), 0);

        QVERIFY(backUp("manual"));
        // The first backup brings a new model, so the old pointer is only compared from here on.
        QTRY_VERIFY(manager->dataModel() != model);
        QTRY_COMPARE(manager->dataModel()->rowCount(manager->dataModel()->backupRootIndex()), 1);
    }
};

// Supplies main() and the application object that the waits need. The class sits in a .cpp file,
// so its moc output is included after it.
QTEST_MAIN(AutoBackupsTest)
#include "tst_AutoBackups.moc"
