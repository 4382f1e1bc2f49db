/*
 * Checks how Preferences loads, changes and resets the settings kept in kelvra.conf. Each test has
 * its own temporary folder and often opens the same file with a separate QSettings, because the
 * value in memory and the value on disk may differ on purpose. One test puts a scripted core
 * behind the command bridge to see the order in which a proxy change is sent and stored.
 */
#include "ScriptedCore.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/Preferences.h"

#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class PreferencesTest : public QObject {
    Q_OBJECT

    static QString confPath(const QTemporaryDir& dir) { return dir.filePath("kelvra.conf"); }

private slots:
    void missingFileGivesDefaultsAndRecordsTheLanguage()
    {
        QTemporaryDir dir;
        Preferences prefs(dir.path());
        QVERIFY(prefs.showInSystemTray());
        QCOMPARE(prefs.proxyType(), 1);
        QCOMPARE(prefs.helperSortType(), 5);
        QCOMPARE(prefs.alwaysSaveToVault(), QString("primary"));
        QCOMPARE(prefs.lastUsedVault(), QString("all"));
        QVERIFY(!prefs.enableAutomaticBackup());
        QCOMPARE(prefs.selectedLanguage(), QString("default"));
        QCOMPARE(prefs.errorType(), 0);
        QCOMPARE(prefs.backupFolderPath(), QDir::fromNativeSeparators(dir.path()) + "/Backups/");
        QSettings file(confPath(dir), QSettings::IniFormat);
        // The defaults above live in memory only. Loading from an empty folder writes the two
        // language keys and nothing else.
        QCOMPARE(file.allKeys().size(), 2);
        QCOMPARE(file.value("SELECTED_LANGUAGE").toString(), QString("default"));
        QCOMPARE(file.value("LAST_SELECTED_LANGUAGE").toString(), QString("default"));
    }

    void loadingRulesOfTheStoredFile()
    {
        QTemporaryDir dir;
        {
            // The scope ends before Preferences is built, so that the QSettings destructor has
            // written the prepared values.
            QSettings file(confPath(dir), QSettings::IniFormat);
            file.setValue("General/useDarkTheme", true);
            file.setValue("General/appTheme", 0);
            file.setValue("General/enableDarkTheme", true);
            file.setValue("Backup/changedBackupPath", "d:/keep");
            file.setValue("Backup/enableAutomaticBackup", true);
            // QSettings stores an array as numbered groups, each with a categoryId. Loading
            // flattens them into the plain list c1, c2.
            file.beginWriteArray("General/hiddenCategories");
            file.setArrayIndex(0);
            file.setValue("categoryId", "c1");
            file.setArrayIndex(1);
            file.setValue("categoryId", "c2");
            file.endArray();
        }
        Preferences prefs(dir.path());
        // Stored as true but loaded as false, with appTheme at 0. The file keeps its true, as
        // checked below.
        QVERIFY(!prefs.useDarkTheme());
        QVERIFY(prefs.enableDarkTheme());
        // Loading puts the drive letter in upper case and adds the closing slash: d:/keep becomes
        // D:/keep/.
        QCOMPARE(prefs.backupFolderPath(), QString("D:/keep/"));
        // The stored true is not taken over into memory, and it is not overwritten on disk either.
        QVERIFY(!prefs.enableAutomaticBackup());
        QCOMPARE(prefs.hiddenCategories(), QVariantList({"c1", "c2"}));
        QSettings file(confPath(dir), QSettings::IniFormat);
        QVERIFY(file.value("General/useDarkTheme").toBool());
        // This key is read once and then removed from the file, while the loaded value stays in
        // effect.
        QVERIFY(!file.contains("General/enableDarkTheme"));
        QVERIFY(file.value("Backup/enableAutomaticBackup").toBool());
    }

    void backSlashEndedBackupPathGetsNoSlash()
    {
        QTemporaryDir dir;
        {
            QSettings file(confPath(dir), QSettings::IniFormat);
            file.setValue("Backup/changedBackupPath", "e:\\backups\\");
        }
        Preferences prefs(dir.path());
        // A path that already ends in a backslash counts as closed, so only the drive letter
        // changes.
        QCOMPARE(prefs.backupFolderPath(), QString("E:\\backups\\"));
    }

    void parseHostPort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host and port") << "host:3128"
                                       << "host" << 3128;
        QTest::newRow("no colon") << "proxy.local"
                                  << "proxy.local" << 8080;
        QTest::newRow("port not a number") << "host:abc"
                                           << "host" << 8080;
        // The split is at the last colon, so "a:b:81" gives host "a:b" and port 81. Splitting at
        // the first would leave "b:81", which is no number.
        QTest::newRow("several colons") << "a:b:81"
                                        << "a:b" << 81;
    }
    void parseHostPort()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        // 8080 is the fallback port, returned when the text has no colon or when what follows it
        // is not a number.
        const auto parsed = Preferences::parseHostPort(text, 8080);
        QCOMPARE(parsed.first, host);
        QCOMPARE(parsed.second, port);
    }

    void proxySettingsReachTheCoreBeforeTheFile()
    {
        QTemporaryDir dir;
        auto core = std::make_shared<ScriptedCore>();
        QTemporaryDir* watched = &dir;
        QStringList seen;
        // Runs while a request is being answered and notes the request's data together with the
        // address in the file at that moment. This exposes whether sending or writing comes first.
        core->reply = [&](const QJsonObject& request, const std::string&) {
            QSettings file(confPath(*watched), QSettings::IniFormat);
            seen << QJsonDocument(request.value("data").toObject()).toJson(QJsonDocument::Compact) + "|" +
                        file.value("Network/proxyServerAddress").toString();
            return std::string(R"({"success":true})");
        };
        CommandProcessorUI bridge(core);
        Preferences prefs(dir.path());
        prefs.setCommandBridge(&bridge);
        prefs.setProxyServerAddress("proxy.local:3128");
        // The same address again is no change, so three calls produce only two requests.
        prefs.setProxyServerAddress("proxy.local:3128");
        prefs.setProxyType(2);
        // The first entry ends in an empty address: the core was told before the file was written.
        // The second already shows proxy.local:3128 from the earlier call, and carries only the
        // type, not the whole proxy record.
        QCOMPARE(
            seen,
            QStringList({R"({"net_config":{"proxy_info_object":{"proxy_hostname":"proxy.local","proxy_port":3128}}}|)",
                         R"({"net_config":{"proxy_info_object":{"proxy_type":2}}}|proxy.local:3128)"}));
    }

    void unchangedValuesWriteAndAnnounceNothing()
    {
        QTemporaryDir dir;
        Preferences prefs(dir.path());
        QSignalSpy tray(&prefs, &Preferences::showInSystemTrayChanged);
        // True is already the default, so there is no signal and the key does not even appear in
        // the file.
        prefs.setShowInSystemTray(true);
        QCOMPARE(tray.count(), 0);
        QVERIFY(!QSettings(confPath(dir), QSettings::IniFormat).contains("General/showInSystemTray"));
        prefs.setShowInSystemTray(false);
        QCOMPARE(tray.count(), 1);
        QVERIFY(!QSettings(confPath(dir), QSettings::IniFormat).value("General/showInSystemTray").toBool());
        // The hidden categories always write and announce.
        QSignalSpy hidden(&prefs, &Preferences::hiddenCategoriesChanged);
        prefs.setHiddenCategories({});
        QCOMPARE(hidden.count(), 1);
    }

    void folderOfTheLastOpenedFile()
    {
        QTemporaryDir dir;
        Preferences prefs(dir.path());
        prefs.setLastOpenPath("file:///C:/Users/u/Documents/report.pdf");
        QCOMPARE(prefs.lastOpenPath(), QString("file:///C:/Users/u/Documents/"));
    }

    void keyFilePathsPerVault()
    {
        QTemporaryDir dir;
        Preferences prefs(dir.path());
        prefs.setKeyfilePath("primary", "/k/a.kelvrakey");
        prefs.setKeyfilePath("0d3c2c3e-1111-4c4c-9d9d-000000000001", "/k/b.kelvrakey");
        QCOMPARE(prefs.getKeyfilePath("primary"), QString("/k/a.kelvrakey"));
        prefs.clearKeyfilePaths();
        QCOMPARE(prefs.getKeyfilePath("primary"), QString());
        // A second object on the same folder reads what was stored, which shows that clearing also
        // reached the file and covers vaults other than the primary one.
        QCOMPARE(Preferences(dir.path()).getKeyfilePath("0d3c2c3e-1111-4c4c-9d9d-000000000001"), QString());
    }

    void goneVaultResetsTheListedPreferencesOnly()
    {
        QTemporaryDir dir;
        Preferences prefs(dir.path());
        prefs.setShowInSystemTray(false);
        prefs.setEncryptedPassword("wrapped");
        prefs.setKeyfilePath("primary", "/k/a.kelvrakey");
        prefs.setAppTheme(0);
        prefs.setProxyType(2);
        prefs.setQuickSetupShown(true);
        // Locking the vault is no reason to reset; only the change to VaultState_None is.
        prefs.handlePrimaryVaultStateChanged(KelvraEnum::VaultState_Locked);
        QVERIFY(!prefs.showInSystemTray());
        prefs.handlePrimaryVaultStateChanged(KelvraEnum::VaultState_None);
        QVERIFY(prefs.showInSystemTray());
        // The reset turns automatic backup on, although a fresh Preferences without a file starts
        // with it off.
        QVERIFY(prefs.enableAutomaticBackup());
        QCOMPARE(prefs.encryptedPassword(), QString());
        QCOMPARE(prefs.getKeyfilePath("primary"), QString());
        // Theme, proxy type and the quick setup mark belong to the installation rather than the
        // vault, so they survive the reset. A new preference needs a decision on which side it
        // falls.
        QCOMPARE(prefs.appTheme(), 0);
        QCOMPARE(prefs.proxyType(), 2);
        QVERIFY(prefs.quickSetupShown());
    }

    void encryptedPasswordIsNotReadBack()
    {
        QTemporaryDir dir;
        {
            // The first object is gone before the second is built, so the password could come back
            // only from the file, and it must not.
            Preferences prefs(dir.path());
            prefs.setEncryptedPassword("wrapped");
        }
        QCOMPARE(Preferences(dir.path()).encryptedPassword(), QString());
    }
};

QTEST_MAIN(PreferencesTest)
#include "tst_Preferences.moc"
