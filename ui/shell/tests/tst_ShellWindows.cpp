// The tray icon's clicks, the floating window, the clipboard text and the file
// picker, on the offscreen platform.
#include "ShellStandIns.h"

#include "shell/app/FilePickerDialog.h"
#include "shell/platform/ClipboardLibrary.h"
#include "shell/platform/ClipboardText.h"
#include "shell/platform/FloatingWindow.h"
#include "shell/platform/SystemTray.h"
#include "shell/prefs/Preferences.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Runs `step` on the file dialog once it is open, from inside its own loop.
void whenDialogOpens(FilePickerDialog& picker, std::function<void(QFileDialog&)> step)
{
    // The dialog only exists while the picker's blocking call runs, so there is nothing to connect
    // to beforehand. Call this first and then selectFile, saveFile or selectFolder; the timer
    // fires inside the loop those calls run.
    auto* poll = new QTimer;
    // The timer is also the context object, so its deletion ends the connection. `step` is
    // captured by value because this function has long returned when it runs, while `picker` is a
    // reference and must live until the dialog opens.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &picker, step] {
        QFileDialog* dialog = picker.dialog();
        if (!dialog || !dialog->isVisible())
            return;
        // A deferred delete, since the lambda running now belongs to a connection of this timer.
        // It comes before `step`, so nothing is left to do afterwards and a step may close the
        // dialog or even delete the picker.
        poll->deleteLater();
        step(*dialog);
    });
    poll->start(20);
}

// Stands for the user typing a name or a whole path and pressing the accept button. The line edit
// is found by the object name Qt's own widget dialog gives it, so this works only on the
// non-native dialog.
void acceptWithName(QFileDialog& dialog, const QString& name)
{
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText(name);
    // QFileDialog makes its accept() protected, while the one in QDialog is public. The call is
    // virtual, so QFileDialog's own version still runs and checks the typed name.
    static_cast<QDialog&>(dialog).accept();
}

} // namespace

// The slots run in the order they are declared and share one Preferences object and one QML
// engine. A preference set by one test is still set in the next, so each test that depends on a
// value sets it first. The picker tests drive a modal dialog from inside its own loop, through
// whenDialogOpens.
class ShellWindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Built in initTestCase rather than here. It is declared after `dir_` and so destroyed before
    // the temporary folder is removed.
    std::unique_ptr<Preferences> preferences_;
    // Shared by the floating windows, which are locals of the tests and so go before it.
    QQmlEngine engine_;

private slots:
    void initTestCase()
    {
        // The program renders in software; so do these windows.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // The temporary folder keeps the test's settings apart from those of the user who runs it.
        preferences_ = std::make_unique<Preferences>(dir_.path());
    }

    // A context click is reported at once, a single click after a delay, and a double click as a
    // request to show the window in place of the single click it began with. A middle click is not
    // reported.
    void trayClicks()
    {
        SystemTray tray(preferences_.get());
        QSignalSpy activated(&tray, &SystemTray::activated);
        QSignalSpy show(&tray, &SystemTray::showKelvra);

        tray.iconActivated(QSystemTrayIcon::Context);
        QCOMPARE(activated.count(), 1);

        tray.iconActivated(QSystemTrayIcon::Trigger);
        // Still 1 right after the click: a single click is held back until it is known not to be
        // the first half of a double click. It then arrives within the second allowed below.
        QCOMPARE(activated.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, 1000);

        tray.iconActivated(QSystemTrayIcon::Trigger);
        // A double click reaches the tray as Trigger followed by DoubleClick, so the second call
        // has to cancel the click the first one left pending.
        tray.iconActivated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(show.count(), 1);
        QCOMPARE(show.at(0).at(0).toBool(), true);
        // Gives the cancelled click time to show up if it were still pending. The count stays at
        // 2, one from the context click and one from the lone single click.
        QTest::qWait(250);
        QCOMPARE(activated.count(), 2);

        // The grey-icon preference changes nothing here.
        emit preferences_->enableGrayTrayIconChanged(true);
        tray.iconActivated(QSystemTrayIcon::MiddleClick);
        QCOMPARE(activated.count(), 2);
    }

    void trayImagesExist()
    {
        QVERIFY(QFile::exists(SystemTray::trayImageFor(true)));
        QVERIFY(SystemTray::trayImageFor(true).endsWith("windows/systemtray_dark.ico"));
        QVERIFY(SystemTray::trayImageFor(false).endsWith("windows/systemtray_light.ico"));
        QIcon icon;
        // The icon is passed in by reference and filled, so a null icon afterwards would mean that
        // the image could not be loaded.
        SystemTray(preferences_.get()).setWinStoreIcon(icon);
        QVERIFY(!icon.isNull());
    }

    // hidesToTray needs three things at once: a desktop tray, the user's preference and a visible
    // icon of ours. The test gets all three to hold, then takes away one at a time and puts it
    // back before the next, so each false answer has a single cause.
    void withoutATrayNothingHidesToIt()
    {
        preferences_->setShowInSystemTray(true);
        SystemTray::setAvailabilityForTesting(true);
        // A desktop tray without our icon in it leaves nothing to click.
        QVERIFY(!hidesToTray(preferences_.get()));
        {
            SystemTray tray(preferences_.get());
            tray.setVisible(true);
            QVERIFY(hidesToTray(preferences_.get()));
            // The icon was shown and the preference is on, so only the missing tray can turn the
            // answer to false.
            SystemTray::setAvailabilityForTesting(false);
            QVERIFY(!hidesToTray(preferences_.get()));
            SystemTray::setAvailabilityForTesting(true);
            tray.setVisible(true);
            preferences_->setShowInSystemTray(false);
            QVERIFY(!hidesToTray(preferences_.get()));
            preferences_->setShowInSystemTray(true);
            tray.setVisible(false);
            QVERIFY(!hidesToTray(preferences_.get()));
            // Left visible on purpose, so that it is the destruction at the end of the scope, and
            // not an earlier hiding, that changes the answer.
            tray.setVisible(true);
        }
        // A destroyed icon no longer counts.
        QVERIFY(!hidesToTray(preferences_.get()));
        // The override is static and would outlast this test; nullopt takes it away again.
        SystemTray::setAvailabilityForTesting(std::nullopt);
    }

    // The strip that drags the window is 44 pixels high: a press at y = 43 is the last that moves
    // it, and one at y = 44 falls through to the content.
    void floatingWindowIsDraggedByItsTopStrip()
    {
        FloatingWindow floating(&engine_, 360, 400, preferences_.get());
        QQuickView* view = floating.view();
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(view->minimumSize(), QSize(360, 400));
        QCOMPARE(view->maximumSize(), QSize(360, 400));
        floating.show(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCOMPARE(view->position(), QPoint(100, 100));

        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 43));
        // The pointer goes from (50, 43) to (60, 53), a step of 10 each way, which takes the
        // window from (100, 100) to (110, 110).
        QTest::mouseMove(view, QPoint(60, 53));
        QTRY_COMPARE(view->position(), QPoint(110, 110));
        // The pointer stays on the same point of the window that moved with it.
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 43));
        QCOMPARE(view->position(), QPoint(110, 110));

        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 44));
        // This move is 20 pixels each way, so a drag would end at (130, 130). The short wait below
        // lets a late move arrive before the position is compared.
        QTest::mouseMove(view, QPoint(70, 64));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(70, 64));
        QTest::qWait(50);
        QCOMPARE(view->position(), QPoint(110, 110));
    }

    // A request soon after the window was hidden shows it where it was, and only a later one takes
    // the new position. This keeps the window from jumping when it is hidden and asked for again
    // in quick succession.
    void browserRequestsMoveOnlyAfterHalfASecond()
    {
        FloatingWindow floating(&engine_, 360, 400, preferences_.get());
        QSignalSpy visible(&floating, &FloatingWindow::visibleChanged);
        floating.show(QPoint(100, 100));
        floating.setVisible(false);
        floating.showForBrowser(QPoint(300, 50), {{"name", "firefox"}});
        QCOMPARE(floating.view()->position(), QPoint(100, 100));
        QVERIFY(floating.isVisible());
        floating.setVisible(false);
        // Just over the half second, so the next request may move the window to (300, 50).
        QTest::qWait(550);
        floating.showForBrowser(QPoint(300, 50), {{"name", "MicrosoftEdge"}});
        QCOMPARE(floating.view()->position(), QPoint(300, 50));
        QVERIFY(floating.isVisible());
        // Show, hide, browser request, hide, browser request: one signal for each change, also for
        // the request that did not move the window.
        QCOMPARE(visible.count(), 5);
    }

    // A window that is not sticky hides when another takes the activation. Stickiness is taken
    // from the preference and then stays with the window: switching the preference off does not
    // take it back, whether it was on at construction or came on later.
    void losingActivationHidesUnlessSticky()
    {
        // Something else that can be activated, so that the floating window really loses the
        // activation.
        QWindow other;
        other.resize(50, 50);
        other.show();
        {
            preferences_->setIsHelperSticky(false);
            FloatingWindow floating(&engine_, 360, 400, preferences_.get());
            floating.setVisible(true);
            QVERIFY(QTest::qWaitForWindowActive(floating.view()));
            // The window's own flag follows the platform's activation and may lag behind it.
            // Without this wait the loss below might come before the gain was noticed.
            QTRY_VERIFY(floating.isActive());
            other.requestActivate();
            QTRY_VERIFY(!floating.isVisible());
            QVERIFY(!floating.view()->isVisible());
        }
        preferences_->setIsHelperSticky(true);
        FloatingWindow floating(&engine_, 360, 400, preferences_.get());
        preferences_->setIsHelperSticky(false);
        // Goes through one activation and one loss with the preference off, to show that neither
        // resets the stickiness.
        floating.setIsActive(true);
        floating.setIsActive(false);
        // Sticky from the start, since the preference was on then.
        QVERIFY(floating.isSticky());
        floating.setVisible(true);
        QVERIFY(QTest::qWaitForWindowActive(floating.view()));
        other.requestActivate();
        QTRY_VERIFY(!floating.isActive());
        QVERIFY(floating.isVisible());

        preferences_->setIsHelperSticky(false);
        FloatingWindow later(&engine_, 360, 400, preferences_.get());
        QVERIFY(!later.isSticky());
        preferences_->setIsHelperSticky(true);
        // Not sticky when built, this window picks up the preference that was switched on
        // meanwhile, and keeps it when the preference goes off again.
        later.setIsActive(true);
        preferences_->setIsHelperSticky(false);
        QVERIFY(later.isSticky());
    }

    // The assistant's 360 x 400 window opened at the pointer lies wholly in the available area,
    // whichever edge or corner the pointer is near and whichever screen holds it.
    void placementKeepsTheWindowInTheArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("placed");
        // QRect's right() and bottom() are the last pixels inside, here 1919 and 1079. The
        // expected positions below rest on that.
        const QRect panelled(0, 30, 1920, 1050); // a panel above
        QTest::newRow("middle") << panelled << QPoint(800, 400) << QPoint(800, 400);
        QTest::newRow("top-left corner") << panelled << QPoint(0, 30) << QPoint(0, 30);
        // Moved down just to the top edge at y = 30; above and below the window gets no margin.
        QTest::newRow("on the panel") << panelled << QPoint(500, 10) << QPoint(500, 30);
        // A window 360 wide at x = 1919 ends at 2278, which is 359 too far. Moving it back gives
        // 1560, and a margin of 10 on the right gives 1550.
        QTest::newRow("top-right corner") << panelled << QPoint(1919, 30) << QPoint(1550, 30);
        QTest::newRow("right edge") << panelled << QPoint(1800, 500) << QPoint(1550, 500);
        // The window would end at 1399, 320 below the last row at 1079, so 1000 becomes 680.
        QTest::newRow("bottom edge") << panelled << QPoint(700, 1000) << QPoint(700, 680);
        QTest::newRow("bottom-right corner") << panelled << QPoint(1919, 1079) << QPoint(1550, 680);
        QTest::newRow("bottom-left corner") << panelled << QPoint(0, 1079) << QPoint(0, 680);
        // A window that starts left of the area gets the margin of 10 there too, while one that
        // starts exactly on the edge, as in the row above, stays at 0.
        QTest::newRow("left of the area") << panelled << QPoint(-5, 500) << QPoint(10, 500);
        QTest::newRow("beyond the corner") << panelled << QPoint(1940, 1100) << QPoint(1550, 680);
        const QRect second(1920, 0, 1280, 1024);
        // The last column is 3199, and 3199 - 359 - 10 = 2830.
        QTest::newRow("second screen, right edge") << second << QPoint(3190, 100) << QPoint(2830, 100);
        QTest::newRow("second screen, bottom-left") << second << QPoint(1920, 1020) << QPoint(1920, 624);
        const QRect leftOfPrimary(-1280, 0, 1280, 1024);
        // The last column is -1, so the result is -1 - 359 - 10 = -370. Negative coordinates are
        // ordinary on a screen left of the primary one.
        QTest::newRow("screen left of the primary") << leftOfPrimary << QPoint(-10, 900) << QPoint(-370, 624);
        // Nothing can fit here, so the top left corner wins and no margin is added.
        QTest::newRow("area smaller than the window") << QRect(0, 0, 300, 300) << QPoint(100, 100) << QPoint(0, 0);
    }

    void placementKeepsTheWindowInTheArea()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, placed);
        const QSize size(360, 400);
        QCOMPARE(FloatingWindow::fitInto(QRect(pointer, size), area), placed);
        // The smaller area is left out, as it cannot contain the window.
        if (area.width() >= size.width() && area.height() >= size.height())
            QVERIFY(area.contains(QRect(placed, size)));
    }

    // The real screen's area: near its corner, as beyond it, the window comes inside.
    void placementOnTheScreen()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The arguments are the left, top, right and bottom pixels, the last two inclusive: right
        // - 10 to right + 349 makes 360 columns, and top + 5 to top + 404 makes 400 rows.
        QCOMPARE(FloatingWindow::fitOnScreen(area.right() - 10, area.top() + 5, area.right() + 349, area.top() + 404),
                 QPoint(area.right() - 369, area.top() + 5));
        const int x = area.right() + 20;
        const int y = area.bottom() + 30;
        // With a right edge of 1919, x is 1939 and the window ends at 2298, which is 379 too far:
        // 1939 - 379 - 10 = 1550. The height works the same way without the margin.
        QCOMPARE(FloatingWindow::fitOnScreen(x, y, x + 359, y + 399),
                 QPoint(x - (x + 359 - area.right()) - 10, y - (y + 399 - area.bottom())));
        // Only the width of the given span counts, 360 pixels here. The window goes 10 pixels in
        // from the right edge and 10 down from the top, wherever it was before.
        QCOMPARE(FloatingWindow::topRightOnScreen(area.left() + 5, area.top() + 5, area.left() + 364),
                 QPoint(area.right() - 359 - 10, area.top() + 10));
    }

    void secretsCarryThePasswordManagerHint()
    {
        // The library reports that it did not take the text, so the copies below are looked for on
        // Qt's own clipboard.
        QVERIFY(!ClipboardLibrary::instance().setClipboardText("anything"));
        copyTextToClipboard("hunter2", true);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(data->text(), QString("hunter2"));
        // Clipboard managers that know this format leave the text out of their history.
        QCOMPARE(data->data("x-kde-passwordManagerHint"), QByteArray("secret"));
        copyTextToClipboard("alice", false);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("alice"));
        // Fetched anew, because the pointer from before belonged to clipboard contents that the
        // second copy replaced. A hint left over from the secret would show here.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat("x-kde-passwordManagerHint"));
    }

    void savingProposesAndAppendsTheFiltersExtension_data()
    {
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("no extension") << "export"
                                      << "export.csv";
        QTest::newRow("with extension") << "export.csv"
                                        << "export.csv";
        // The comparison of extensions heeds case, so .CSV does not count as .csv and the
        // extension is added once more.
        QTest::newRow("other case") << "export.CSV"
                                    << "export.CSV.csv";
    }

    void savingProposesAndAppendsTheFiltersExtension()
    {
        QFETCH(QString, defaultName);
        QFETCH(QString, proposed);
        FilePickerDialog picker;
        picker.setPreferences(preferences_.get());
        // The first filter is the selected one when the dialog opens, and its extension completes
        // the proposed name.
        picker.setFilters({"CSV (*.csv)", "All files (*)"});
        picker.setDefaultName(defaultName);
        QString seen;
        whenDialogOpens(picker, [&seen](QFileDialog& dialog) {
            // The proposal has to be read while the dialog is open. Rejecting it then ends
            // saveFile with an empty string.
            seen = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
            dialog.reject();
        });
        QCOMPARE(picker.saveFile(false), QString());
        QCOMPARE(seen, proposed);
    }

    void savedNamesGetTheSelectedFiltersExtension_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("ending");
        // Only a filter with one definite extension adds it to the name. "*" has none, and with
        // two patterns there is no telling which is meant.
        QTest::newRow("one pattern") << "CSV (*.csv)"
                                     << "/report.csv";
        QTest::newRow("all files") << "All files (*)"
                                   << "/report";
        QTest::newRow("two patterns") << "Images (*.png *.jpg)"
                                      << "/report";
    }

    void savedNamesGetTheSelectedFiltersExtension()
    {
        QFETCH(QString, filter);
        QFETCH(QString, ending);
        FilePickerDialog picker;
        picker.setPreferences(preferences_.get());
        picker.setFilters({filter});
        whenDialogOpens(picker, [this](QFileDialog& dialog) {
            // The folder is set before the name is accepted, so that the bare name "report"
            // resolves inside the temporary folder.
            dialog.setDirectory(dir_.path());
            acceptWithName(dialog, "report");
        });
        const QString result = picker.saveFile(false);
        QVERIFY2(result.endsWith(ending), qPrintable(result));
    }

    void folderTitleAndRememberedFolders()
    {
        FilePickerDialog picker;
        picker.setPreferences(preferences_.get());
        // A title that must not show: choosing a folder has its own fixed title.
        picker.setTitle("Pick me");
        QTemporaryDir first;
        QString title;
        whenDialogOpens(picker, [&](QFileDialog& dialog) {
            title = dialog.windowTitle();
            dialog.setDirectory(first.path());
            // The name is the folder's absolute path, which picks the folder itself and not
            // something in it.
            acceptWithName(dialog, first.path());
        });
        picker.selectFolder(true);
        QCOMPARE(title, QString("Select Folder"));
        // The remembered path is stored with a closing slash, unlike the one QTemporaryDir gives.
        QCOMPARE(preferences_->lastOpenPath(), first.path() + "/");

        // A sensitive run leaves the remembered folder, the next one stores again.
        QTemporaryDir second;
        // Set once and not switched off by the test. That the third run stores its folder shows
        // the picker drops the flag after one run.
        picker.setSensitive(true);
        whenDialogOpens(picker, [&](QFileDialog& dialog) {
            dialog.setDirectory(second.path());
            acceptWithName(dialog, second.path());
        });
        picker.selectFolder(true);
        QCOMPARE(preferences_->lastOpenPath(), first.path() + "/");
        QString start;
        whenDialogOpens(picker, [&](QFileDialog& dialog) {
            // Read before the folder is changed, so it tells where the dialog started: in the
            // first folder, as the sensitive run left no trace.
            start = dialog.directory().absolutePath();
            dialog.setDirectory(second.path());
            acceptWithName(dialog, second.path());
        });
        picker.selectFolder(true);
        QCOMPARE(start, first.path());
        QCOMPARE(preferences_->lastOpenPath(), second.path() + "/");
    }

    void aLockClosesTheDialogWithAnEmptyResult()
    {
        // An empty file is enough; it only has to exist so that the dialog can select it.
        QFile file(dir_.filePath("a.kelvrakey"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FilePickerDialog picker;
        picker.setPreferences(preferences_.get());
        QStringList filters;
        whenDialogOpens(picker, [&](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            dialog.selectFile(file.fileName());
            // The file is already selected at this point, and still the result must be empty: a
            // lock counts as a cancelled dialog and not as an accepted one.
            picker.handleLock(KelvraEnum::VaultState_Locked);
        });
        QCOMPARE(picker.selectFile(true), QString());
        // No filters were set on this picker, so these are its defaults.
        QCOMPARE(filters, QStringList({"Kelvra Key (*.kelvrakey)", "All files (*)"}));
        QVERIFY(!picker.dialog());
        whenDialogOpens(picker, [&](QFileDialog&) { picker.handleLock(KelvraEnum::VaultState_Locked); });
        QVERIFY(picker.selectMultipleFiles(true).isEmpty());
    }

    void theVaultsLockClosesAnOpenDialog()
    {
        ShellStandIns::PrimaryVault vault;
        // The source is static and gets each picker as it is built, which is why it is set before
        // the picker and can be cleared right after it.
        FilePickerDialog::setVaultStateSource([&vault](FilePickerDialog* picker) {
            QObject::connect(&vault, &ShellStandIns::PrimaryVault::stateChanged, picker, &FilePickerDialog::handleLock);
        });
        FilePickerDialog picker;
        // The function holds a reference to the local `vault`, so it must not stay behind for
        // pickers of later tests. The connection already made is not affected.
        FilePickerDialog::setVaultStateSource({});
        picker.setPreferences(preferences_.get());
        bool stillOpen = false;
        whenDialogOpens(picker, [&](QFileDialog& dialog) {
            // A state other than locked has to leave the dialog open; the folder is then picked as
            // usual.
            emit vault.stateChanged(KelvraEnum::VaultState_Ready);
            stillOpen = dialog.isVisible();
            acceptWithName(dialog, dir_.path());
        });
        QCOMPARE(picker.selectFolder(false), dir_.path());
        QVERIFY(stillOpen);
        whenDialogOpens(picker, [&](QFileDialog&) { emit vault.stateChanged(KelvraEnum::VaultState_Locked); });
        QCOMPARE(picker.selectFolder(false), QString());
        QVERIFY(!picker.dialog());
    }

    void aPickerDestroyedDuringItsDialogReturnsSafely()
    {
        // On the heap, because the step deletes it while selectFolder is still on the stack.
        auto* picker = new FilePickerDialog;
        picker->setPreferences(preferences_.get());
        whenDialogOpens(*picker, [picker](QFileDialog& dialog) {
            // Accepted before the picker goes, so selectFolder still has a path to return. It must
            // do so without touching its own members again.
            acceptWithName(dialog, QDir::tempPath());
            delete picker;
        });
        QCOMPARE(picker->selectFolder(true).isEmpty(), false);
    }
};

// The file dialogs are widgets, so the test needs a full QApplication.
QTEST_MAIN(ShellWindowsTest)
#include "tst_ShellWindows.moc"
