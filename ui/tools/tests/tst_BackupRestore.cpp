/*
 * Writes archives of a small vault, lists their contents and restores from them through the
 * restore handler. The tests build on each other and need their declared order: the first writes
 * the archive that the others open, the wrong password test adds Gamma, and the full restore takes
 * it away again. Each restore goes through the same steps: set the archive's path, read its info,
 * hand over the password, start the restore and wait for its result signal.
 */
#include "RealCore.h"

#include "tools/backup/AutoBackupManager.h"
#include "tools/backup/BackupRestoreHandler.h"

#include "unlock/secret/SecureInput.h"

#include "shell/prefs/Preferences.h"

#include <QDir>
#include <QSignalSpy>

// Manual backups and restores against the real core: the archive's vaults
// are listed, the password travels beside the command, and replacing all
// data waits for a safety backup that was written.
class BackupRestoreTest : public QObject {
    Q_OBJECT
    RealCore core;
    // The handler is given the manager, and the manager the preferences, as raw pointers; this
    // order of declaration destroys the user before what it uses.
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AutoBackupManager> manager;
    std::unique_ptr<BackupRestoreHandler> handler;
    // Path of the archive written by the first test. It holds Alpha and Beta only, which is what
    // the later title checks rely on.
    QString archive;

    // Hands the handler a password as a filled SecureInput. Each restore test calls it anew before
    // it starts the restore.
    void type(const QString& text)
    {
        auto* input = new SecureInput();
        // The handler becomes the parent, so the input is freed with it at the latest.
        input->setParent(handler.get());
        QString field = text;
        input->append(field, field.size(), true);
        handler->setPassword(input);
    }
    // Starts a full restore and returns its reply. A timeout gives an object without "success",
    // which reads as false, so callers see it as a failure.
    QJsonObject restoreAll(bool fromBackups)
    {
        QSignalSpy result(handler.get(), &BackupRestoreHandler::restoreFileResult);
        handler->restoreAllVaults(fromBackups);
        if (!result.wait(60000))
            return {{"timeout", true}};
        return result.first().at(0).toJsonObject();
    }
    // The type is the last part of the name: "restore" matches "*-restore.kelvrabackup", so manual
    // archives are not counted.
    QStringList archivesOfType(const QString& type) const
    {
        return QDir(preferences->backupFolderPath()).entryList({"*-" + type + ".kelvrabackup"}, QDir::Files);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(core.start());
        preferences = std::make_unique<Preferences>(core.root.path());
        manager = std::make_unique<AutoBackupManager>(core.bridge.get(), core.events.get(), preferences.get(),
                                                      core.vaultRows());
        handler = std::make_unique<BackupRestoreHandler>(core.bridge.get(), core.events.get(), manager.get(), nullptr);
        QVERIFY(core.addLogins({"Alpha", "Beta"}));
    }
    void cleanupTestCase()
    {
        // Reverse order of construction: the handler uses the manager, and both use the core.
        handler.reset();
        manager.reset();
        core.stop();
    }

    void manualBackupIsAnnounced()
    {
        archive = core.root.filePath("mine.kelvrabackup");
        QSignalSpy taken(handler.get(), &BackupRestoreHandler::backupTaken);
        handler->createAllVaultsBackup(QUrl::fromLocalFile(archive).toString());
        QVERIFY(taken.wait(30000));
        QCOMPARE(taken.first().at(0).toBool(), true);
        QVERIFY(QFile::exists(archive));

        // Emptied so that first() below refers to the second backup.
        taken.clear();
        QVERIFY(handler->createBackupOfVault(core.root.filePath("one.kelvrabackup"), "primary"));
        QVERIFY(taken.wait(30000));
        QCOMPARE(taken.first().at(0).toBool(), true);
        // An unknown vault is refused at once, so there is no signal to wait for.
        QVERIFY(!handler->createBackupOfVault(core.root.filePath("none.kelvrabackup"),
                                              "0f0f0f0f-0000-4000-8000-000000000000"));
    }

    void archiveVaultsAreListed()
    {
        handler->setZipPath(archive);
        // The call returns its reply as JSON text and also fills the list and the vault details
        // that are read next.
        const QJsonObject reply = QJsonDocument::fromJson(handler->getBackupInfo().toUtf8()).object();
        QVERIFY(reply.value("success").toBool());
        QCOMPARE(handler->backupsList().size(), 1);
        const QVariantMap primary = handler->vaultInfoForUUID("primary");
        QCOMPARE(primary.value("vault_items_count").toInt(), 2);
        QVERIFY(!handler->zipExtractedPath().isEmpty());
        QVERIFY(handler->vaultInfoForUUID("other").isEmpty());

        // A file that is no archive leaves the list empty.
        QFile junk(core.root.filePath("junk.kelvrabackup"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a zip");
        junk.close();
        handler->setZipPath(junk.fileName());
        const QJsonObject failed = QJsonDocument::fromJson(handler->getBackupInfo().toUtf8()).object();
        QVERIFY(!failed.value("success").toBool());
        QVERIFY(failed.contains("error_code"));
        // The list held the vault of the good archive until now, so a failed read also clears the
        // earlier result.
        QVERIFY(handler->backupsList().isEmpty());
    }

    void wrongPasswordRestoresNothing()
    {
        handler->setZipPath(archive);
        handler->getBackupInfo();
        // Added after the archive was written, so a restore that went through would show by the
        // loss of Gamma.
        QVERIFY(core.addLogins({"Gamma"}));
        type("wrong horse");
        preferences->setEnableAutomaticBackup(true);
        QSignalSpy events(core.events.get(), &NotificationManagerUI::notification);
        const QJsonObject result = restoreAll(true);
        QVERIFY(!result.value("success").toBool());
        QCOMPARE(core.titles(), (QStringList{"Alpha", "Beta", "Gamma"}));
        // The safety backup came first all the same.
        QCOMPARE(archivesOfType("restore").size(), 1);
        // The other screens keep the vaults' sync set-up: nothing was replaced.
        QTest::qWait(100);
        // An event that must not come can only be checked after a pause, which gives a late one
        // time to arrive.
        for (const QList<QVariant>& event : events)
            QVERIFY(event.at(0).toString() != "vault_restoring_all");
    }

    void failedSafetyBackupRestoresNothing()
    {
        handler->setZipPath(archive);
        handler->getBackupInfo();
        // The right password, so that only the safety backup can make this restore fail.
        type(RealCore::kPassword);
        QFile blocker(core.root.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString previous = preferences->backupFolderPath();
        // The path leads through a plain file, so the backup folder cannot be made.
        preferences->setBackupFolderPath(blocker.fileName() + "/Backups/");
        QSignalSpy restoring(core.events.get(), &NotificationManagerUI::notification);
        const QJsonObject result = restoreAll(true);
        // Set back before any check, since a failed check leaves the function at once.
        preferences->setBackupFolderPath(previous);
        QVERIFY(!result.value("success").toBool());
        // This flag lets the caller tell a failed safety backup from a failed restore.
        QVERIFY(result.value("safety_backup_failed").toBool());
        QVERIFY(!handler->restoringAllVaults());
        for (const QList<QVariant>& event : restoring)
            QVERIFY(event.at(0).toString() != "vault_restoring_all");
        QCOMPARE(core.titles(), (QStringList{"Alpha", "Beta", "Gamma"}));
    }

    // Also with automatic backups off the current data is saved before it goes.
    void restoreFromBackupsFollowsTheSafetyBackup()
    {
        preferences->setEnableAutomaticBackup(false);
        handler->setZipPath(archive);
        handler->getBackupInfo();
        type(RealCore::kPassword);
        // An archive of the same second and counts would carry the earlier one's name.
        QTest::qWait(1100);
        // Counted rather than assumed, because the wrong password test already left a safety copy.
        const int before = archivesOfType("restore").size();
        QSignalSpy finished(manager.get(), &AutoBackupManager::backupFinished);
        QSignalSpy restoring(handler.get(), &BackupRestoreHandler::restoringAllVaultsChanged);
        QSignalSpy events(core.events.get(), &NotificationManagerUI::notification);
        const QJsonObject result = restoreAll(true);
        QVERIFY2(result.value("success").toBool(), qPrintable(QJsonDocument(result).toJson()));
        QStringList names;
        for (const QList<QVariant>& event : events)
            names << event.at(0).toString();
        QVERIFY2(names.contains("vault_restoring_all"), qPrintable(names.join(',')));
        // Exactly one backup ran, although the switch is off.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(archivesOfType("restore").size(), before + 1);
        // Turned on once and off once.
        QCOMPARE(restoring.count(), 2);
        QVERIFY(handler->backupsList().isEmpty());
        // Gamma is gone: the archive's data replaced everything, and was not merged in.
        QCOMPARE(core.titles(), (QStringList{"Alpha", "Beta"}));
        preferences->setEnableAutomaticBackup(true);
    }

    void oneVaultIsRestoredBesideTheOthers()
    {
        handler->setZipPath(archive);
        handler->getBackupInfo();
        type(RealCore::kPassword);
        QSignalSpy result(handler.get(), &BackupRestoreHandler::restoreFileResult);
        // Takes the archive's "primary" vault and restores it under a new name.
        handler->restoreOneVault("Restored", "primary", false);
        QVERIFY(result.wait(60000));
        const QJsonObject reply = result.first().at(0).toJsonObject();
        QVERIFY2(reply.value("success").toBool(), qPrintable(QJsonDocument(reply).toJson()));
        const QJsonArray vaults = core.command("master", "get_all_vaults").value("vaults").toArray();
        QCOMPARE(vaults.size(), 2);
        QString restored;
        // The restored vault gets a uuid of its own, since "primary" is still in use; it is found
        // as the one that differs.
        for (const QJsonValue& vault : vaults)
            if (vault.toObject().value("vault_uuid").toString() != "primary")
                restored = vault.toObject().value("vault_uuid").toString();
        QCOMPARE(core.titles(restored), (QStringList{"Alpha", "Beta"}));
        // The vault that was there before keeps its items, with nothing doubled.
        QCOMPARE(core.titles(), (QStringList{"Alpha", "Beta"}));
    }
};

QTEST_MAIN(BackupRestoreTest)
#include "tst_BackupRestore.moc"
