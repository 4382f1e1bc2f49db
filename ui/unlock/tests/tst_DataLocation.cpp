// Where the program keeps its files: moving the data root, choosing another
// portable data folder (which locks as at the start), the language list and
// the start-up copies of the program's resources.
#include "AuthFixture.h"
#include "CoreRefusal.h"
#include "CoreVault.h"

#include "unlock/app/LocationHooks.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/auth/MasterPasswordAuth.h"

#include "shell/app/LocalDataFiles.h"
#include "shell/util/UIUtils.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Takes ":/" resource paths as well as files on disk. A file that cannot be opened reads as empty,
// the same as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the file writable first, because some tests leave it read-only; for a missing file that
// step fails without effect and the open creates it. The bytes reach the disk when the QFile
// closes at the end of the function.
void overwrite(const QString& path, const QByteArray& bytes)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The vaults opened again in the new folder, as the core tells a move of the data folder.
QJsonObject moved()
{
    // newPath here is "/srv/store/", yet the tests expect the root "/srv/store/Kelvra/", which is
    // the path sent in the request.
    return {{"success", true},
            {"newPath", "/srv/store/"},
            {"vaults", CoreVault::rows({QJsonObject{{"vault_uuid", "primary"}, {"vault_name", "Primary"}}})}};
}

// Catches what the program hands to the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls its handler by name with a QUrl, so this has to be a slot with that
    // one argument.
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// Runs the preferences against a scripted core: a test sets the reply for a command, acts, and
// then checks the commands sent, the resulting paths and the vault's state. No vault data is
// moved; "/srv/store/" is just a string here. The later tests, on templates, reference files, the
// temp folder and the archive, do work on real files in the local data folder.
class DataLocationTest : public QObject {
    Q_OBJECT
    std::unique_ptr<AuthFixture> f;
    std::unique_ptr<LoginAuthManager> manager;
    // What the drive check answers, whatever path it is asked about.
    bool fixedDrive = true;
    // The folder the chooser returns; empty stands for a cancelled choice.
    QString chosenFolder;
    QStringList activated;
    // Collects addresses passed to the external opener, including those it then reports as not
    // opened.
    QStringList opened;
    // Whether the desktop opens the pages; without a web browser it does not.
    bool opens = true;

    // The hooks the unlock components install, over the test's chooser and drive check.
    void installHooks(Preferences& preferences)
    {
        // The lambdas read the test's members when they are called, so a test can change an answer
        // after the hooks are installed. The manager has to exist already, as its pointer is
        // copied here. Tests with a second Preferences object install the hooks on that one too.
        LocationHookServices services;
        services.choosePortableFolder = [this] { return chosenFolder; };
        services.isFixedLocalDrive = [this](const QString&) { return fixedDrive; };
        services.activateVault = [this](const QString& uuid) { activated << uuid; };
        services.openExternalUrl = [this](const QString& url) {
            opened << url;
            return opens;
        };
        services.primaryVault = f->primary.get();
        services.manager = manager.get();
        services.bridge = &f->fake.bridge;
        preferences.setLocationHooks(makeLocationHooks(services));
    }

    // Runs the post-unlock step and answers whether the core took it for the first of the run.
    bool nextUnlockIsFirst()
    {
        // The count is taken before the call, so the wait ends on the new entry and not on an
        // older one. Two calls in a row record true and then false, and the last flag is the
        // answer; with nothing recorded it is false.
        const int before = f->fake.core->afterUnlocks().size();
        f->fake.bridge.afterUnlock();
        // The step runs on the bridge's own pool.
        QTest::qWaitFor([&] { return f->fake.core->afterUnlocks().size() > before; }, 10000);
        const QVector<bool> flags = f->fake.core->afterUnlocks();
        return !flags.isEmpty() && flags.last();
    }

    // The commands in the order sent, as "type/action" keys such as "config/update_rootpath".
    QStringList sent() const
    {
        QStringList keys;
        for (const auto& c : f->fake.core->commands())
            keys << c.key();
        return keys;
    }

private slots:
    void init()
    {
        f = std::make_unique<AuthFixture>();
        f->preferences->setCommandBridge(&f->fake.bridge);
        // Built before installHooks, which hands its pointer on.
        manager = std::make_unique<LoginAuthManager>(f->services);
        installHooks(*f->preferences);
        fixedDrive = true;
        chosenFolder.clear();
        activated.clear();
        opened.clear();
        // Forgets what the set-up above sent, so a test counts its own commands from zero.
        f->fake.core->clear();
    }
    void cleanup()
    {
        // The manager was built on the fixture's services, so it has to go first.
        manager.reset();
        f.reset();
    }

    void changeRootLocation_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("moved");
        QTest::newRow("moved") << true << moved() << "" << true;
        // The core would agree to this move, so the refusal can come only from the drive check.
        QTest::newRow("removable drive") << false << moved() << "Cannot select a Network or Removable location."
                                         << false;
        // The core's code -988 has a message of its own; other codes, such as -1 in the next row,
        // end up as a number in the general one.
        QTest::newRow("inside the current one")
            << true << coreRefusal("", -988) << "New location can not be inside current location." << false;
        QTest::newRow("other failure") << true << coreRefusal("", -1) << "Something went wrong. Error -1" << false;
    }
    void changeRootLocation()
    {
        QFETCH(bool, fixed);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, message);
        // Inside this function the fetched flag hides the helper function moved(); the reply made
        // by that helper comes in through the "reply" column.
        QFETCH(bool, moved);
        fixedDrive = fixed;
        f->fake.core->reply("config/update_rootpath", reply);
        const QString oldRoot = f->preferences->rootDataLocation();
        QSignalSpy backups(f->preferences.get(), &Preferences::backupFolderPathChanged);
        // The return value is the message for the user, and an empty one means success.
        QCOMPARE(f->preferences->changeRootLocation("/srv/store/"), message);
        // A location refused by the drive check does not get as far as the core.
        QCOMPARE(sent(), fixed ? QStringList{"config/update_rootpath"} : QStringList{});
        if (fixed) {
            const QJsonObject data = f->fake.core->commands().first().command.value("data").toObject();
            QCOMPARE(data.value("old_path").toString(), oldRoot);
            // The program's own folder name is added to the chosen one: "/srv/store/" becomes
            // "/srv/store/Kelvra/".
            QCOMPARE(data.value("new_path").toString(), QString("/srv/store/Kelvra/"));
        }
        // A refusal leaves root and backup folder as they were. After a move, a backup folder that
        // was not chosen by the user follows the root, as "Backups/" below it, and announces the
        // change once.
        QCOMPARE(f->preferences->rootDataLocation(), moved ? QString("/srv/store/Kelvra/") : oldRoot);
        QCOMPARE(backups.count(), moved ? 1 : 0);
        if (moved)
            QCOMPARE(f->preferences->backupFolderPath(), QString("/srv/store/Kelvra/Backups/"));
    }

    void theCurrentRootsParentChangesNothing()
    {
        QTemporaryDir parent;
        // The root already is "Kelvra" in this parent. Adding the folder name to the parent gives
        // the current root again, so there is nothing to move: no message, no command.
        Preferences inKelvra(parent.filePath("Kelvra"));
        inKelvra.setCommandBridge(&f->fake.bridge);
        installHooks(inKelvra);
        QCOMPARE(inKelvra.changeRootLocation(parent.path() + "/"), QString());
        QVERIFY(f->fake.core->commands().isEmpty());
    }

    void aChosenBackupFolderStaysWhereItIs()
    {
        f->preferences->setBackupFolderPath("/srv/backups/");
        // Read back from the preferences, so the later comparison is with the path as they store
        // it.
        const QString chosen = f->preferences->backupFolderPath();
        f->fake.core->reply("config/update_rootpath", moved());
        QCOMPARE(f->preferences->changeRootLocation("/srv/store/"), QString());
        QCOMPARE(f->preferences->backupFolderPath(), chosen);
    }

    // Another portable data folder: the core takes it, the primary vault's
    // status follows, and the program locks with the master password only.
    void anotherPortableFolder()
    {
        // A quick PIN is switched on, so the check further down shows that the new folder asks for
        // the master password even though a quicker way is set up.
        f->fake.core->reply("settings/get_security_settings", storedSettings({{"SP_QUICK_PIN_ENABLED", "1"}}));
        f->secure->refresh();
        f->fake.core->clear();
        // Uses up the first unlock of the run; a later true then means that the switch of folder
        // has started the count afresh.
        QVERIFY(nextUnlockIsFirst());
        QVERIFY(!nextUnlockIsFirst());
        QSignalSpy changed(f->preferences.get(), &Preferences::portablePathChanged);
        // chosenFolder is still empty from init(), so this is a cancelled choice and sends
        // nothing.
        f->preferences->chooseAnotherLocationInPortable();
        QVERIFY(f->fake.core->commands().isEmpty());

        chosenFolder = "/media/other/KelvraData";
        // A folder the core refuses changes nothing: no signal, the old root, no vault activated,
        // and the next unlock is still not a first one.
        f->fake.core->reply("config/change_rootpath", coreRefusal());
        f->preferences->chooseAnotherLocationInPortable();
        QCOMPARE(changed.count(), 0);
        QVERIFY(f->preferences->rootDataLocation() != chosenFolder);
        QVERIFY(activated.isEmpty());
        QVERIFY(!nextUnlockIsFirst());

        // The status of the vault in the new folder: closed, so the state becomes Locked, and with
        // a key file, which the primary vault has to take over.
        f->fake.core->reply("config/change_rootpath",
                            QJsonObject{{"success", true},
                                        {"primary_vault", CoreVault::info({{"open", false}, {"have_keyfile", true}})}});
        f->preferences->chooseAnotherLocationInPortable();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f->preferences->rootDataLocation(), chosenFolder);
        QCOMPARE(f->primary->state(), KelvraEnum::VaultState_Locked);
        QVERIFY(f->primary->haveKeyFile());
        QCOMPARE(activated, QStringList{"primary"});
        // The cast gives both sides the common base type that QCOMPARE needs.
        QCOMPARE(manager->authenticator(), static_cast<BaseLoginAuth*>(manager->masterPasswordAuth()));
        QCOMPARE(manager->standbyPath(), QString());
        // The next unlock in the new folder runs the first-unlock work again.
        QVERIFY(nextUnlockIsFirst());
        // The refused request is recorded too, so the accepted one is the last.
        const auto request = f->fake.core->commands("config/change_rootpath").last().command;
        QCOMPARE(request.value("data").toObject().value("new_path").toString(), chosenFolder);
    }

    // A failed revert has no status to pass on; taken as "no vault" it would
    // reset every preference.
    void revertToThePortableFolder()
    {
        const QString portable = f->preferences->portableDataLocation();
        // A known locked state to start from. If the failed revert below passed on an empty
        // status, the state would change and the check would show it.
        f->primary->updateFromStatus({{"open", false}, {"have_keyfile", false}});
        f->fake.core->reply("config/update_rootpath", moved());
        // Moves away first, so there is a changed location to revert.
        f->preferences->changeRootLocation("/srv/store/");
        f->preferences->setEncryptedPassword("kept,value");

        f->fake.core->reply("config/change_rootpath", coreRefusal());
        f->preferences->revertCurrentDbPathToDefaultLocation();
        // The location goes back even though the core refused, and the stored
        // "ChangedLocationPath" is removed so that the next start does not bring it back.
        QCOMPARE(f->preferences->rootDataLocation(), portable);
        QCOMPARE(f->primary->state(), KelvraEnum::VaultState_Locked);
        QCOMPARE(f->preferences->encryptedPassword(), QString("kept,value"));
        QVERIFY(!f->preferences->value("ChangedLocationPath").isValid());

        f->fake.core->reply("config/change_rootpath",
                            QJsonObject{{"success", true}, {"primary_vault", CoreVault::info({{"open", true}})}});
        // The location is the portable one already, yet the core is asked again and its status is
        // passed on: open gives Ready.
        f->preferences->revertCurrentDbPathToDefaultLocation();
        QCOMPARE(f->primary->state(), KelvraEnum::VaultState_Ready);
    }

    // A settings file that cannot be written would bring the moved location
    // back at the next start: the revert says so, and still keeps every other
    // preference.
    void revertThatCannotBeStoredIsReported()
    {
        const QString portable = f->preferences->portableDataLocation();
        f->primary->updateFromStatus({{"open", false}, {"have_keyfile", false}});
        f->fake.core->reply("config/update_rootpath", moved());
        f->preferences->changeRootLocation("/srv/store/");
        f->preferences->setEncryptedPassword("kept,value");
        const QString file = QDir(f->dir.path()).filePath("kelvra.conf");
        QVERIFY(QFile::remove(file));
        // A folder with the settings file's name makes the write fail whatever the user's rights
        // are; a read-only file would not stop root.
        QVERIFY(QDir(f->dir.path()).mkdir("kelvra.conf"));
        QSignalSpy failed(f->preferences.get(), &Preferences::storeFailed);

        f->fake.core->reply("config/change_rootpath", coreRefusal());
        f->preferences->revertCurrentDbPathToDefaultLocation();
        // One report, naming the key that could not be stored.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QString("ChangedLocationPath"));
        QCOMPARE(f->preferences->rootDataLocation(), portable);
        // The failed store does not end the revert: the core is still asked, once.
        QCOMPARE(f->fake.core->commands("config/change_rootpath").size(), 1);
        QCOMPARE(f->primary->state(), KelvraEnum::VaultState_Locked);
        QCOMPARE(f->preferences->encryptedPassword(), QString("kept,value"));
    }

    void languages()
    {
        const QVariantMap all = f->preferences->getAllLanguages();
        // The full number of languages offered, so this has to change together with the list.
        QCOMPARE(all.size(), 33);
        QCOMPARE(all.value("de").toString(), QString("Deutsch"));
        QVERIFY(all.contains("zh_TW"));
        QVERIFY(all.contains("en"));
    }

    void catalogueOfALanguage_data()
    {
        // The lookup goes from the full name to the part before a dash or underscore and then to
        // English: "de-AT" finds "de", while "pt-BR" finds neither itself nor "pt" and ends at
        // "en".
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("resource");
        QTest::newRow("own") << "de"
                             << ":/resources/templates_de.json";
        QTest::newRow("region with a dash") << "de-AT"
                                            << ":/resources/templates_de.json";
        QTest::newRow("region with an underscore") << "de_CH"
                                                   << ":/resources/templates_de.json";
        QTest::newRow("none for the base either") << "pt-BR"
                                                  << ":/resources/templates_en.json";
        QTest::newRow("no catalogue") << "fr"
                                      << ":/resources/templates_en.json";
    }
    void catalogueOfALanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, resource);
        QCOMPARE(templatesResourceFor(language), resource);
    }

    // The local copy is written only when it differs from the resource, even
    // when only its bytes differ; a read-only copy is replaced too.
    void startUpCopies()
    {
        const QString path = templatesPath("de");
        QCOMPARE(readAll(path), readAll(":/resources/templates_de.json"));
        // Files in Qt resources are read-only, and a copy takes over those permissions unless they
        // are changed. The copy has to be writable by its owner so that it can be replaced later.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner),
                 QFile::ReadOwner | QFile::WriteOwner);

        // The modification time serves as the witness: set back by a day, it stays there if the
        // second call writes nothing.
        const QDateTime old = QDateTime::currentDateTime().addDays(-1);
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::ReadWrite));
        QVERIFY(copy.setFileTime(old, QFileDevice::FileModificationTime));
        copy.close();
        QCOMPARE(templatesPath("de"), path);
        QCOMPARE(QFileInfo(path).lastModified(), old);

        QByteArray same = readAll(path);
        // Changes one byte and keeps the length, so a comparison by size would miss it. The choice
        // between 'x' and 'y' makes sure that the byte really differs.
        same[10] = same.at(10) == 'x' ? 'y' : 'x';
        overwrite(path, same);
        QFile::setPermissions(path, QFile::ReadOwner);
        templatesPath("de");
        QCOMPARE(readAll(path), readAll(":/resources/templates_de.json"));

        // The login templates follow the same rule: a stale, read-only copy is replaced.
        const QString login = loginTemplatesPath();
        overwrite(login, "{}");
        QFile::setPermissions(login, QFile::ReadOwner);
        QCOMPARE(loginTemplatesPath(), login);
        QCOMPARE(readAll(login), readAll(":/resources/logintemplates.json"));
    }

    // The download page is opened by the program's opener, which takes web
    // addresses only; without one nothing is handed to the desktop. The opener's
    // answer is the caller's, to tell a page that did not open.
    void theExtensionPageOpensThroughTheCheckedOpener()
    {
        OpenedUrls desktop;
        // Catches all three schemes, so nothing in this test reaches the real desktop and a
        // wrongly passed file address would show up in the list.
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(scheme, &desktop, "open");
        // A Preferences object without hooks has no opener: the call reports false and does not
        // turn to the desktop by itself.
        Preferences bare(f->dir.filePath("bare"));
        QVERIFY(!bare.openInstallBrowserExtensionUrl());
        QVERIFY(desktop.urls.isEmpty());

        // The opener's answer comes back unchanged, false and then true; both attempts reach it,
        // hence two entries below.
        opens = false;
        QVERIFY(!f->preferences->openInstallBrowserExtensionUrl());
        opens = true;
        QVERIFY(f->preferences->openInstallBrowserExtensionUrl());
        QCOMPARE(opened.size(), 2);
        QCOMPARE(QUrl(opened.first()).scheme(), QString("https"));
        QVERIFY(desktop.urls.isEmpty());
        // Now the real opener: it hands the https page to the desktop and refuses the file
        // address, so the list holds one entry.
        QVERIFY(openExternalUrl(opened.first()));
        QVERIFY(!openExternalUrl("file:///etc/passwd"));
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl(opened.first())});
        // The handler object is local to this test, so the schemes have to be released before it
        // is destroyed.
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void tempFolder()
    {
        const QString temp = tempFolderPath();
        // The path uses forward slashes and ends in one, so names can be appended directly, as
        // done below.
        QCOMPARE(temp, QDir::fromNativeSeparators(localDataLocation()) + "temp/");
        QVERIFY(QFileInfo(temp).isDir());
        // A file and a nested folder, so the reset has to remove more than plain files at the top.
        QFile left(temp + "left-over.png");
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        QVERIFY(QDir().mkpath(temp + "crop/inner"));
        resetTempFolder();
        QVERIFY(QFileInfo(temp).isDir());
        // Hidden entries are listed as well, so they cannot slip through the check.
        QVERIFY(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    // A temp folder that is a link to elsewhere: the link goes, what it points at stays.
    void tempFolderLinkIsNotFollowed()
    {
        QTemporaryDir elsewhere;
        QFile kept(elsewhere.filePath("kept.txt"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        // Written without the closing slash, because the name itself is to become a link. The real
        // folder is removed first, as a link cannot be created over an existing entry.
        const QString temp = QDir::fromNativeSeparators(localDataLocation()) + "temp";
        QVERIFY(QDir(temp).removeRecursively());
        QVERIFY(QFile::link(elsewhere.path(), temp));
        resetTempFolder();
        QVERIFY(QFile::exists(elsewhere.filePath("kept.txt")));
        QVERIFY(!QFileInfo(temp).isSymLink());
        QVERIFY(QFileInfo(temp).isDir());
    }

    // Each reference file the core reads is copied to the local data folder,
    // and a stale copy is replaced.
    void referenceFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("resource");
        // The value for the environment variable "kelvratestupdate"; empty leaves it unset. With
        // "qa" the audit data comes from the test resource, while the name of the copy stays the
        // same.
        QTest::addColumn<QByteArray>("testSwitch");
        QTest::newRow("legacy icon map") << "legacy.json"
                                         << ":/resources/legacy.json" << QByteArray();
        QTest::newRow("audit data") << "auditTowerData.json"
                                    << ":/resources/auditTowerData.json" << QByteArray();
        QTest::newRow("audit data under test") << "auditTowerData.json"
                                               << ":/resources/auditTowerData-test.json" << QByteArray("qa");
    }
    void referenceFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, resource);
        QFETCH(QByteArray, testSwitch);
        const auto path = [&] { return name == "legacy.json" ? legacyIconMapPath() : auditDataFilePath(); };
        const QString expected = QDir(localDataLocation()).filePath(name);
        // Removes a copy left by an earlier row, so the first call has to create the file and the
        // second has to replace the stale one.
        QFile::remove(expected);
        if (!testSwitch.isEmpty())
            qputenv("kelvratestupdate", testSwitch);
        QCOMPARE(path(), expected);
        QCOMPARE(readAll(expected), readAll(resource));
        overwrite(expected, "stale");
        QCOMPARE(path(), expected);
        QCOMPARE(readAll(expected), readAll(resource));
        // The variable belongs to the whole process and would otherwise choose the test data for
        // later calls too.
        qunsetenv("kelvratestupdate");
    }

    // "assets_copied1" holds the size of the archive copied last: a second
    // start copies nothing, a copy of another size is replaced.
    void assetArchive_data()
    {
        const QByteArray archive = readAll(":/data/assets.zip");
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<qint64>("recorded");
        QTest::addColumn<bool>("copied");
        // A null array stands for no file at all, which the test tells by isNull(). The record
        // alone is not enough, nor is the file alone: five bytes with a full-size record, or a
        // whole archive with the record 0, are both copied again.
        QTest::newRow("first start") << QByteArray() << qint64(0) << true;
        QTest::newRow("second start") << archive << qint64(archive.size()) << false;
        QTest::newRow("truncated copy") << archive.left(5) << qint64(archive.size()) << true;
        QTest::newRow("copy never recorded") << archive << qint64(0) << true;
        QTest::newRow("recorded copy gone") << QByteArray() << qint64(archive.size()) << true;
    }
    void assetArchive()
    {
        QFETCH(QByteArray, existing);
        QFETCH(qint64, recorded);
        QFETCH(bool, copied);
        const QByteArray archive = readAll(":/data/assets.zip");
        // A missing resource would read as empty and make the comparisons below pass without a
        // copy.
        QVERIFY(!archive.isEmpty());
        const QString target = QDir(localDataLocation()).filePath("assets.zip");
        QFile::remove(target);
        const QDateTime old = QDateTime::currentDateTime().addDays(-1);
        if (!existing.isNull()) {
            QDir().mkpath(localDataLocation());
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(existing);
            // The bytes have to be written out before the time is set; a write left for the
            // closing of the file would set the time to now again.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        f->preferences->setValue("assets_copied1", recorded);
        copyAssetArchive(*f->preferences);
        QCOMPARE(readAll(target), archive);
        QCOMPARE(f->preferences->value("assets_copied1").toLongLong(), qint64(archive.size()));
        // The content is right in every row, so the time tells whether a copy was made: still a
        // day old means that the file was left alone.
        QCOMPARE(QFileInfo(target).lastModified() != old, copied);
        QCOMPARE(QFileInfo(target).permissions() & (QFile::ReadOwner | QFile::WriteOwner),
                 QFile::ReadOwner | QFile::WriteOwner);
    }
};

// Both Q_OBJECT classes are declared in this source file, so the generated code has to be included
// below, after their definitions.
QTEST_MAIN(DataLocationTest)
#include "tst_DataLocation.moc"
