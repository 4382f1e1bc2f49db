/*
 * Checks how the portable edition finds, stores and lets the user choose its data folder. Each
 * test works in a fresh temporary tree in which the settings files lie two levels above the
 * program folder, and stored folders are written relative to the program folder. The first tests
 * drive PortableSettings alone and look into its INI file; the later ones put
 * PortablePathChooserDialog on top of it and find its widgets by object name. Where a dialog runs
 * modally, the user's actions are queued on a timer first, because exec() does not return until
 * the dialog closes.
 */
#include "shell/portable/PortablePathChooserDialog.h"
#include "shell/portable/PortableSettings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

// Records the addresses handed to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given as a string, so it must stay a slot named
    // "open" that takes a QUrl.
    void open(const QUrl& url) { opened << url; }
};

// A portable tree: <root>/Drive/Tools/App is the program folder, so the
// settings folder is <root>/Drive/.
class PortableSettingsTest : public QObject {
    Q_OBJECT

private:
    // Replaced in init() before every test. Assigning the new folder destroys the old
    // QTemporaryDir, which removes its tree.
    std::unique_ptr<QTemporaryDir> root;
    QString drive() const { return root->filePath("Drive"); }
    QString program() const { return root->filePath("Drive/Tools/App"); }
    // The folder is created first because canonicalPath() gives an empty string for a path that
    // does not exist. The result has links resolved, native separators and no trailing slash, the
    // form in which the tests compare paths.
    QString folder(const QString& name)
    {
        const QString path = root->filePath("Drive/" + name);
        QDir().mkpath(path);
        return QDir::toNativeSeparators(QDir(path).canonicalPath());
    }

private slots:
    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(program()));
    }

    void foldersLieBesideTheProgram()
    {
        PortableSettings settings(program());
        // Two levels up from Drive/Tools/App is Drive. The folder getters end in a slash, unlike
        // the paths made by folder().
        QCOMPARE(settings.settingsFolder(), QDir::toNativeSeparators(drive() + "/"));
        QCOMPARE(settings.localDataPath(), QDir::toNativeSeparators(drive() + "/.cache/"));
        QVERIFY(!QFile::exists(drive() + "/.Kelvra-RecentPaths-cache.conf"));
        QCOMPARE(settings.recentPathsFile(), drive() + "/.Kelvra-RecentPaths.conf");
    }

    void recentListKeepsTenNewestFirstAndSkipsMissingFolders()
    {
        PortableSettings settings(program());
        QStringList added;
        // Eleven folders, Data0 to Data10, go into a list that holds ten, so the oldest, Data0,
        // drops out.
        for (int i = 0; i < 11; ++i) {
            added << folder(QString("Data%1").arg(i));
            settings.addRecentPath(added.last());
        }
        settings.addRecentPath(added.last()); // already there: nothing changes
        // Without Data0 and reversed this is Data10 down to Data1, the newest first.
        QStringList expected = added.mid(1);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(settings.recentPaths(), expected);

        // Data5 disappears from disk, so recentPaths() returns nine entries.
        QDir(added.at(5)).removeRecursively();
        expected.removeAll(added.at(5));
        QCOMPARE(settings.recentPaths(), expected);
        QSettings file(settings.recentPathsFile(), QSettings::IniFormat);
        // The list is kept in a group whose name ends with firstHardwareAddress(), so the test has
        // to build the same name to read it.
        file.beginGroup("windows_" + firstHardwareAddress());
        // Still ten: missing folders are skipped when the list is read, not deleted from the file.
        // A folder that comes back, say on a drive plugged in again, is listed once more.
        QCOMPARE(file.value("recentPaths").toStringList().size(), 10);
        // The file holds the oldest entry first, the reverse of recentPaths(), and relative to the
        // program folder: ../../Data1 from Drive/Tools/App is Drive/Data1.
        QCOMPARE(file.value("recentPaths").toStringList().first(), QString("../../Data1"));
    }

    void lastFolderIsWrittenOnlyForARecentFolder()
    {
        const QString known = folder("Known");
        const QString other = folder("Other");
        {
            PortableSettings settings(program());
            settings.addRecentPath(known);
            // A folder outside the recent list becomes the data folder of this run, but it is not
            // recorded as the last one.
            settings.setLastAccessedPath(other);
            QCOMPARE(settings.dataPath(), other + "/");
            QCOMPARE(settings.lastAccessedDatabasePath(), QString());
            settings.setLastAccessedPath(known);
            // The object that wrote the entry hands back the relative form. Only a newly built
            // one, as below, resolves it to the full path.
            QCOMPARE(settings.lastAccessedDatabasePath(), QString("../../Known"));
        }
        PortableSettings reopened(program());
        QCOMPARE(reopened.lastAccessedDatabasePath(), known);
        // The data folder belongs to one run. Reopening offers the last folder but does not select
        // it.
        QCOMPARE(reopened.dataPath(), QString());
    }

    void pathOfTheMacEditionIsTwoLevelsDeeper()
    {
        const QString data = folder("Data");
        {
            // The inner scope matters: QSettings writes its changes at the latest when destroyed,
            // so the file is complete before PortableSettings reads it.
            QSettings file(drive() + "/.Kelvra-RecentPaths.conf", QSettings::IniFormat);
            // An entry marked "mac" counts from a place two levels deeper, so two of its four
            // steps up are dropped: ../../../../Data becomes ../../Data, which is Drive/Data here.
            // Taken literally, the path would leave the temporary tree.
            file.setValue("lastAccessedDatabasePath", "../../../../Data");
            file.setValue("lastAccessedOS", "mac");
        }
        PortableSettings settings(program());
        QCOMPARE(settings.lastAccessedDatabasePath(), data);
    }

    void deletedLastFolderResolvesToNothing()
    {
        {
            QSettings file(drive() + "/.Kelvra-RecentPaths.conf", QSettings::IniFormat);
            file.setValue("lastAccessedDatabasePath", "../../Gone");
            file.setValue("lastAccessedOS", "windows");
        }
        PortableSettings settings(program());
        QCOMPARE(settings.lastAccessedDatabasePath(), QString());
        // The getter reports nothing for a folder that is gone, yet the stored entry stays as it
        // was.
        QSettings file(drive() + "/.Kelvra-RecentPaths.conf", QSettings::IniFormat);
        QCOMPARE(file.value("lastAccessedDatabasePath").toString(), QString("../../Gone"));
    }

    void escapeClosesTheChooserWithoutQuitting()
    {
        PortableSettings settings(program());
        const QString data = folder("Data");
        settings.addRecentPath(data);
        settings.setLastAccessedPath(data);
        auto* dialog = new PortablePathChooserDialog(nullptr, &settings);
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        // Queued before exec() so that the key press arrives once the dialog's own loop is
        // running.
        QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        // Leaves time for a quit that might only be requested after the dialog has closed.
        QTest::qWait(200);
        QCOMPARE(quitting.count(), 0);
    }

    void choosingARecentRowMakesItTheDataFolder()
    {
        PortableSettings settings(program());
        const QString data = folder("Data");
        settings.addRecentPath(data);
        auto* dialog = new PortablePathChooserDialog(nullptr, &settings);
        auto* list = dialog->findChild<QListView*>("recentListView");
        auto* ok = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        // Nothing is chosen yet, so there is nothing to accept.
        QVERIFY(!ok->isEnabled());
        QTimer::singleShot(0, dialog, [list] {
            const QModelIndex row = list->model()->index(0, 0);
            // Plays the order of a mouse double click: the row becomes current, then clicked, then
            // double-clicked. The OK button is never pressed, so the double click alone accepts
            // the dialog.
            list->setCurrentIndex(row);
            emit list->clicked(row);
            emit list->doubleClicked(row);
        });
        QCOMPARE(dialog->exec(), int(QDialog::Accepted));
        QCOMPARE(settings.dataPath(), data + "/");
    }

    void browsedFolderIsRememberedWhenAsked()
    {
        PortableSettings settings(program());
        // Browsing is enabled only if the local data folder exists;
        // withoutALocalDataFolderBrowsingIsRefused() covers the opposite case.
        QDir().mkpath(settings.localDataPath());
        const QString data = folder("Browsed");
        auto* dialog = new PortablePathChooserDialog(nullptr, &settings);
        QCOMPARE(dialog->findChild<QLabel*>("TitleLabel")->text(), QString("Welcome to Portable version of Kelvra"));
        QVERIFY(dialog->findChild<QWidget*>("recentListWidget")->isHidden());
        // Replaces the folder selection with a fixed answer, so no further dialog opens and waits
        // for a user.
        dialog->setFolderPicker([data](QWidget*) { return data; });
        auto* remember = dialog->findChild<QCheckBox*>("saveRecentCheckBox");
        auto* browse = dialog->findChild<QPushButton*>("browsePushButton");
        auto* ok = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        QVERIFY(browse->isEnabled());
        QTimer::singleShot(0, dialog, [=] {
            browse->click();
            QVERIFY(remember->isEnabled());
            // The check box becomes usable only after a folder has been picked. Ticking it is what
            // puts the folder into the recent list and records it as the last one.
            remember->setChecked(true);
            QVERIFY(ok->isEnabled());
            ok->click();
        });
        QCOMPARE(dialog->exec(), int(QDialog::Accepted));
        QCOMPARE(settings.recentPaths(), QStringList{data});
        QCOMPARE(settings.lastAccessedDatabasePath(), QString("../../Browsed"));
        QCOMPARE(settings.dataPath(), data + "/");
    }

    // Root writes through a mode of 0555, so as root the folder must be a read-only mount,
    // which the wrapper of this test's second run provides.
    void readOnlyFolderIsRefusedWithThePermissionMessage()
    {
        // A folder named in the environment is used as it is. Otherwise a local one loses its
        // write permission, which has no effect for root, hence the skip.
        QString readOnly = qEnvironmentVariable("KELVRA_TEST_READONLY_FOLDER");
        if (readOnly.isEmpty()) {
            if (::geteuid() == 0)
                QSKIP("root writes to any folder of mode 0555; the read-only mount run covers this");
            readOnly = folder("Locked");
            QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        PortableSettings settings(program());
        QDir().mkpath(settings.localDataPath());
        auto dialog = std::make_unique<PortablePathChooserDialog>(nullptr, &settings);
        dialog->setFolderPicker([readOnly](QWidget*) { return readOnly; });
        auto* status = dialog->findChild<QLabel*>("statusLabel");
        auto* ok = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        // Shown without exec(), so the clicks and checks can follow in plain order.
        dialog->show();
        dialog->findChild<QPushButton*>("browsePushButton")->click();
        QCOMPARE(status->text(), QString("Kelvra does not have permission to save files at \"%1\".").arg(readOnly));
        // isVisibleTo() asks about the label relative to the dialog, so the result does not depend
        // on whether the window system has shown the dialog yet.
        QVERIFY(status->isVisibleTo(dialog.get()));
        QVERIFY(!ok->isEnabled());
        QVERIFY(dialog->selectedPath().isEmpty());
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void helpOpensTheOnlineGuideAndKeepsTheDialog()
    {
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler("https", &recorder, "open");
        PortableSettings settings(program());
        std::unique_ptr<PortablePathChooserDialog> dialog(new PortablePathChooserDialog(nullptr, &settings));
        dialog->show();
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Help)->click();
        // Done before the comparisons, because a failing QCOMPARE returns at once and would leave
        // the handler pointing at a destroyed recorder.
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.first().path(), QString("/docs/portable/use.html"));
        QCOMPARE(recorder.opened.first().fragment(), QString("using-kelvra-portable"));
        QVERIFY(dialog->isVisible());
    }

    void withoutALocalDataFolderBrowsingIsRefused()
    {
        PortableSettings settings(program());
        std::unique_ptr<PortablePathChooserDialog> dialog(new PortablePathChooserDialog(nullptr, &settings));
        QVERIFY(!dialog->findChild<QPushButton*>("browsePushButton")->isEnabled());
        QCOMPARE(dialog->findChild<QLabel*>("statusLabel")->text(),
                 QString("Unable to run app from current location. Please change portable executable location."));
    }

    void removingTheSelectedRowLeavesNothingToOpen()
    {
        PortableSettings settings(program());
        const QString a = folder("A");
        const QString b = folder("B");
        settings.addRecentPath(a);
        // Added last, so b is at row 0 and a at row 1.
        settings.addRecentPath(b);
        std::unique_ptr<PortablePathChooserDialog> dialog(new PortablePathChooserDialog(nullptr, &settings));
        auto* list = dialog->findChild<QListView*>("recentListView");
        auto* ok = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
        const QModelIndex first = list->model()->index(0, 0);
        list->setCurrentIndex(first);
        dialog->handleListviewClicked(first);
        QCOMPARE(dialog->selectedPath(), b);
        // onCellToDeleted() asks for confirmation in a modal box and blocks until it is answered.
        // The click on Yes must therefore be queued beforehand.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box)
                box->button(QMessageBox::Yes)->click();
        });
        dialog->onCellToDeleted();
        QCOMPARE(list->model()->rowCount(), 1);
        QCOMPARE(settings.recentPaths(), QStringList{a});
        // The remaining row is not selected in place of the removed one, so OK stays off until the
        // user chooses again.
        QVERIFY(!ok->isEnabled());
        QVERIFY(dialog->selectedPath().isEmpty());
    }
};

QTEST_MAIN(PortableSettingsTest)
#include "tst_PortableSettings.moc"
