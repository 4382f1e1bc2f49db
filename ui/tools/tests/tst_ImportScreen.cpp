/*
 * Loads the import page in a QQuickView over a running core and works it through WindowDriver,
 * while a MainListModel beside it shows what reached the vault. initTestCase builds things in the
 * order they depend on each other: core, import services, QML types, vault and list models, then
 * the view. The tests share that one window and vault and run in the order they are declared, so a
 * test that leaves the source list must come back to it for the next. Messages gathered in
 * gWarnings fail whichever test next checks them.
 */
#include "RealCore.h"
#include "WindowDriver.h"

#include "tools/app/ToolsComponents.h"
#include "tools/import/PasswordImport.h"

#include "lists/app/ListComponents.h"
#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "lists/main/MainListModel.h"
#include "lists/vaults/VaultModel.h"
#include "unlock/app/UnlockComponents.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/QmlRegistration.h"
#include "shell/device/Branding.h"
#include "shell/prefs/Preferences.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QThreadPool>

namespace {

// Nothing empties this between tests, so one warning also fails the check at the end of each later
// test.
QStringList gWarnings;

// Takes the place of the normal message output and passes nothing on; cleanupTestCase has to print
// what was gathered.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        gWarnings << message;
}

} // namespace

// The import screens in a real window under X, driven by xdotool: one export
// of each kind goes through the file dialog, the helper and the core, and its
// items show in the program's item list beside the screens.
class ImportScreenTest : public QObject {
    Q_OBJECT
    RealCore core;
    // The QML context keeps only a pointer to this. As a member declared before the view it
    // outlives the view.
    Branding branding;
    std::unique_ptr<Preferences> preferences;
    // This and the members below hold plain pointers to ones declared above them, so the order of
    // declaration matters: destruction runs the other way round.
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<MainListModel> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QQuickView> view;

    // The titles the item list shows now.
    QStringList listedTitles() const
    {
        // A snapshot of the proxy's rows as they are now. A caller waiting for a title must call
        // again on each try, as QTRY_VERIFY does by evaluating its expression anew.
        QStringList titles;
        const QAbstractItemModel* rows = list->proxyModel();
        for (int row = 0; row < rows->rowCount(); ++row)
            titles << rows->index(row, 0).data(ItemListModel::TitleRole).toString();
        return titles;
    }

    std::unique_ptr<WindowDriver> window;

    QQuickItem* find(const QString& name) const { return window->find(name); }
    bool waitFor(const QString& name) const { return window->waitFor(name, 20000); }
    bool click(const QString& name) const { return window->click(name); }
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its
    // remaining steps still run.
    void keep(const QString& name) const { QVERIFY(window->keep(SCREENSHOT_DIR, name)); }
    // Answers the file dialog from outside: the dialog runs its own loop.
    void answerFileDialog(const QString& path) const
    {
        // The script looks for the dialog up to 60 times, 0.2 seconds apart, about 12 seconds
        // after the first second's sleep. The grep drops the test's own window id, and tail takes
        // the last match. The path is typed from inside single quotes, so it may hold spaces but
        // no single quote.
        const QString script =
            QString("sleep 1; for i in $(seq 60); do "
                    "w=$(xdotool search --onlyvisible --name 'Import from' | grep -v '^%1$' | tail -1); "
                    "[ -n \"$w\" ] && break; sleep 0.2; done; xdotool windowfocus $w; sleep 0.3; "
                    "xdotool type --delay 5 '%2'; xdotool key Return")
                .arg(QString::number(view->winId()), path);
        // Detached, so this returns at once and the script is already waiting when the dialog
        // opens.
        QProcess::startDetached("sh", {"-c", script});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(core.start());
        preferences = std::make_unique<Preferences>(core.root.path());
        PasswordImport::Services services;
        services.bridge = core.bridge.get();
        services.preferences = preferences.get();
        services.helperProgram = IMPORTER_PROGRAM;
        services.systemLanguage = [] { return QString("en-US"); };
        // A static call, made before the page loads, because the test holds no PasswordImport of
        // its own to hand the services to.
        PasswordImport::setServices(services);
        // The QML engine resolves its imports while loading, so all four registrations have to
        // come before setSource.
        registerQmlTypes();
        UnlockComponents::registerQmlTypes();
        ListComponents::registerQmlTypes();
        ToolsComponents::registerQmlTypes();

        primary = std::make_unique<PrimaryVault>(preferences.get());
        const ListServices listing = core.listServices(preferences.get(), primary.get());
        vaults = std::make_unique<VaultModel>(listing);
        vaults->refresh();
        list = std::make_unique<MainListModel>(listing, vaults.get());
        // Attached before the first load, so the row changes of that load are checked too; a
        // broken model rule is reported as a test failure.
        tester = std::make_unique<QAbstractItemModelTester>(list->proxyModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        list->fetchVaultItemsAndReload();
        // Loading goes on after the call returns, and the list must be settled before the page is
        // shown beside it.
        QVERIFY(QTest::qWaitFor([this] { return !list->loading(); }, 30000));

        view = std::make_unique<QQuickView>();
        view->setTitle("Import screens");
        // Set before setSource, so that the names exist when bindings are first evaluated. The
        // context does not take ownership of the objects.
        view->rootContext()->setContextProperty("gVaultModel", vaults.get());
        view->rootContext()->setContextProperty("gMainListModel", list.get());
        view->rootContext()->setContextProperty("cBranding", &branding);
        view->rootContext()->setContextProperty("importPageUrl",
                                                QUrl::fromLocalFile(QML_DIR "/tools/import/ImportPage.qml"));
        // Installed just before the page loads: QML warnings from loading count, messages from the
        // setup above do not.
        qInstallMessageHandler(collectWarnings);
        view->setSource(QUrl::fromLocalFile(HARNESS_QML));
        // A local file is loaded within setSource, so an error in the QML shows here as a status
        // other than Ready.
        QCOMPARE(view->status(), QQuickView::Ready);
        window = std::make_unique<WindowDriver>(view.get());
        view->setPosition(0, 0);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }
    void cleanupTestCase()
    {
        // Printed with fprintf because the handler is still installed: qWarning would append to
        // the very list this loop walks.
        for (const QString& warning : gWarnings)
            fprintf(stderr, "warning: %s\n", qPrintable(warning));
        // Users go before what they use: the driver before its view, the view before the models
        // its QML reads, the tester before the list, the list before the vault rows.
        window.reset();
        view.reset();
        tester.reset();
        list.reset();
        vaults.reset();
        // Tasks still in the pool could be using the core, so they must end before core.stop().
        QThreadPool::globalInstance()->waitForDone();
        qInstallMessageHandler(nullptr);
        // The services hold plain pointers into this object and the core; they are emptied before
        // either goes away.
        PasswordImport::setServices({});
        core.stop();
    }

    void eachKindOfExportIsImportedThroughTheScreens_data()
    {
        // The source column completes the object name "source_...", and format is the index wanted
        // in the format box, where 0 means the box is left alone.
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("csv") << "Chrome Browser" << 0 << "chrome.csv" << QStringList{"Café Login", "Mail"};
        QTest::newRow("xml") << "Keepass" << 0 << "keepass.xml" << QStringList{"Forum", "Router"};
        QTest::newRow("json") << "Bitwarden" << 1 << "bitwarden.json" << QStringList{"Shop", "Wifi code"};
    }
    void eachKindOfExportIsImportedThroughTheScreens()
    {
        QFETCH(QString, source);
        QFETCH(int, format);
        QFETCH(QString, file);
        QFETCH(QStringList, titles);
        const QString tag = QTest::currentDataTag();

        // Holds for each row because the previous one ended by pressing doneButton and waiting for
        // the source list.
        QVERIFY(waitFor("source_" + source));
        QVERIFY(click("source_" + source));
        QVERIFY(waitFor("pickButton"));
        if (format > 0) {
            // Without a window manager the keyboard follows the focus set here.
            QVERIFY(window->focus());
            QVERIFY(click("formatBox"));
            // Gives the popup time to open before keys are sent to it.
            QTest::qWait(400);
            // Counts from index 0, where the box must start: for the json row, format 1 means one
            // Down and then Return, and currentIndex must become 1.
            for (int step = 0; step < format; ++step)
                QVERIFY(window->key("Down"));
            QVERIFY(window->key("Return"));
            QTRY_COMPARE(find("formatBox")->property("currentIndex").toInt(), format);
        }
        // Has to be started before the click, since the dialog's own loop can hold up the test
        // until something answers it.
        answerFileDialog(DATA_DIR "/" + file);
        QVERIFY(click("pickButton"));
        // Only the end is compared, as the field may show the whole path. The 20 seconds leave
        // room for the script's sleep and its search of about 12 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(find("fileField")->property("text").toString().endsWith(file), 20000);
        keep(tag + "-1-file-chosen");

        QVERIFY(click("continueButton"));
        QVERIFY(waitFor("importButton"));
        // With two titles in the row the label must read "2 items found.".
        QCOMPARE(find("countLabel")->property("text").toString(), QString("%1 items found.").arg(titles.size()));
        keep(tag + "-2-ready");

        QVERIFY(click("importButton"));
        QVERIFY(waitFor("doneButton"));
        // The list may reload after doneButton appears, so the first title is waited for. The
        // others are then checked at once, which expects the items of one import to show up
        // together.
        QTRY_VERIFY_WITH_TIMEOUT(listedTitles().contains(titles.first()), 20000);
        for (const QString& title : titles)
            QVERIFY2(listedTitles().contains(title), qPrintable(listedTitles().join(',')));
        QTest::qWait(300);
        keep(tag + "-3-imported");
        QVERIFY(click("doneButton"));
        QVERIFY(waitFor("source_" + source));
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }

    // The screen can be left without importing: Close and Escape on the source
    // list, Escape on the file chooser goes back to the list first.
    void screenIsLeftWithCloseAndEscape()
    {
        QQuickItem* page = find("ImportPage");
        QVERIFY(page);
        // The page's type exists only in QML, so there is no C++ signal to point to and the spy
        // needs the string form.
        QSignalSpy closed(page, SIGNAL(closeRequested()));
        QVERIFY(waitFor("closeImportButton"));
        QVERIFY(click("closeImportButton"));
        // closeRequested is only a request: the harness keeps the page, which is why the test can
        // go on using it.
        QTRY_COMPARE(closed.count(), 1);

        QVERIFY(click("source_Keepass"));
        QVERIFY(waitFor("pickButton"));
        QVERIFY(window->focus());
        QVERIFY(window->key("Escape"));
        QVERIFY(waitFor("source_Keepass"));
        // Escape on the file chooser must have been used up by going back. The count stays at 1
        // here, and only the next Escape, on the source list, makes it 2.
        QCOMPARE(closed.count(), 1);
        QVERIFY(window->key("Escape"));
        QTRY_COMPARE(closed.count(), 2);
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }

    // Feeds a CSV file to the Keepass source, whose export in the table above is XML. The page is
    // left on the error, so a test added after this one would first have to return to the source
    // list.
    void unreadableFileIsReportedOnTheScreen()
    {
        QVERIFY(click("source_Keepass"));
        QVERIFY(waitFor("pickButton"));
        answerFileDialog(DATA_DIR "/chrome.csv");
        QVERIFY(click("pickButton"));
        QTRY_VERIFY_WITH_TIMEOUT(find("fileField")->property("text").toString().endsWith("chrome.csv"), 20000);
        QVERIFY(click("continueButton"));
        QVERIFY(waitFor("errorLabel"));
        QCOMPARE(find("errorLabel")->property("text").toString(), QString("Nothing to Import."));
        keep("error-nothing-to-import");
        // find gives null when no such item exists: with nothing to import the button must be
        // absent, not merely disabled.
        QVERIFY(find("importButton") == nullptr);
        QVERIFY2(gWarnings.isEmpty(), qPrintable(gWarnings.join('\n')));
    }
};

QTEST_MAIN(ImportScreenTest)
#include "tst_ImportScreen.moc"
