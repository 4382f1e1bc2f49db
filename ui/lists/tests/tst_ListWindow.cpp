// The sidebar and the main page, on the program's main page stack, in a real
// window under Xvfb driven with xdotool over a vault of 1,000 items: search,
// sort, multi-select and move to trash. The screenshots are kept in
// screenshots/ for review.
#include "CoreItem.h"
#include "ListScreenHarness.h"

#include "lists/app/ListComponents.h"
#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "lists/main/MainListModel.h"

#include "shell/enums/KelvraEnum.h"
#include "shell/style/KelvraStyle.h"
#include "shell/version/VersionInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMetaProperty>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqml.h>
#include <QtTest>

namespace {

// Holds the QML warnings of the whole run. The engine's warnings signal fills it from initTestCase
// on; a failed load prints it, and cleanupTestCase fails the run if anything is in it.
QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

QString windowFile(const QString& name) { return QFileInfo(LISTS_WINDOW_QML).dir().filePath(name); }

} // namespace

// Qt Test runs the private slots in the order they are declared, over one window and one harness,
// so state carries on from test to test: moving two items to trash leaves the 998 rows later tests
// wait for. QML functions on the root object give the positions of controls, xdotool sends real
// input there, and the harness's models and recorded commands show the outcome.
class ListWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ListScreenHarness> harness;
    // Its QML context refers to versionInfo and to what the harness published, so cleanupTestCase
    // drops the view before the harness.
    std::unique_ptr<QQuickView> view;
    VersionInfo versionInfo;
    // The X window id in decimal, set at the end of initTestCase. Passed with --window, it makes
    // xdotool's pointer positions relative to this window.
    QString window;

    QObject* root() const { return view->rootObject(); }
    // Calls a function of the root QML object by name. Untyped QML functions take and return
    // QVariant, hence the argument types; an invalid argument stands for a call without one.
    QVariant ask(const char* function, const QVariant& argument = QVariant())
    {
        QVariant result;
        if (argument.isValid())
            QMetaObject::invokeMethod(root(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
        else
            QMetaObject::invokeMethod(root(), function, Q_RETURN_ARG(QVariant, result));
        return result;
    }
    // Asks for a position and rounds it to whole pixels for xdotool, so 12.6 becomes 13. Callers
    // poll for x >= 0, as a negative x says the control is not on show.
    QPoint call(const char* function, const QVariant& argument = QVariant())
    {
        return ask(function, argument).toPointF().toPoint();
    }
    // QProcess::execute blocks this process, and the window lives in it, so the input is handled
    // during the wait that follows. A program that fails to start or crashes gives a negative code
    // and so false.
    bool xdotool(const QStringList& arguments)
    {
        const int code = QProcess::execute("xdotool", arguments);
        QTest::qWait(150);
        return code == 0;
    }
    bool clickAt(const QPoint& at, const QStringList& held = {})
    {
        for (const QString& key : held)
            xdotool({"keydown", key});
        const bool ok = xdotool({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())}) &&
                        xdotool({"click", "1"});
        // Released even when the click failed; a key left down in the X server would change the
        // input of the tests after it.
        for (const QString& key : held)
            xdotool({"keyup", key});
        return ok;
    }
    // Counts the rows of the proxy model, which is what the list shows after search and filtering,
    // not what the source model holds.
    int shownRows() const { return harness->mainList()->proxyModel()->rowCount(); }
    // Waits for the window to settle, then saves the picture. A failed check marks the test as
    // failed but returns from this helper alone; the caller goes on.
    void keep(const QString& name)
    {
        QTest::qWait(300);
        const QImage shot = view->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QString(LISTS_SCREENSHOT_DIR) + "/" + name + ".png"));
    }
    // Tests loading as well as the count, so that rows standing during a reload are not taken for
    // the result.
    void waitForRows(int rows)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!harness->mainList()->loading() && shownRows() == rows, 15000);
    }

    // Like ask, but as a string: an invalid result becomes an empty one, which the breach-check
    // test compares with once the notice is closed.
    QString text(const char* function)
    {
        QVariant result;
        QMetaObject::invokeMethod(root(), function, Q_RETURN_ARG(QVariant, result));
        return result.toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(LISTS_SCREENSHOT_DIR));
        // The row counts in the tests, 1000 and later 998, rest on this number.
        harness = std::make_unique<ListScreenHarness>(1000);
        view = std::make_unique<QQuickView>();
        QQmlEngine* engine = view->engine();
        // Connected before any QML is loaded, so warnings raised while loading count too.
        connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings() << error.toString();
        });
        harness->publish(engine->rootContext());
        engine->rootContext()->setContextProperty("cVersionInfo", &versionInfo);
        QQmlComponent standIns(engine, QUrl::fromLocalFile(windowFile("ShellStandIns.qml")));
        QObject* shell = standIns.create();
        QVERIFY2(shell, qPrintable(standIns.errorString()));
        // The component hands its object to the caller; with the engine as parent it lives as long
        // as the context that uses its values.
        shell->setParent(engine);
        const QMetaObject* meta = shell->metaObject();
        // Starting at propertyOffset skips inherited properties such as objectName. Values are
        // read once here, so a later change to a property of the shell object does not reach the
        // context.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            engine->rootContext()->setContextProperty(meta->property(i).name(), meta->property(i).read(shell));
        view->setTitle("Kelvra lists window");
        // The context properties have to be in place by now, since the bindings look them up as
        // the page loads.
        view->setSource(QUrl::fromLocalFile(LISTS_WINDOW_QML));
        QVERIFY2(view->status() == QQuickView::Ready, qPrintable(qmlWarnings().join('\n')));
        // The page stack shows the main page, and says so itself.
        QTRY_VERIFY(root()->property("page").value<QObject*>());
        QObject* uiState = root()->property("uiState").value<QObject*>();
        QVERIFY(uiState);
        QVERIFY(uiState->property("mainVisible").toBool());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The xdotool calls that type text or press keys name no window, so they reach whichever
        // window has the focus.
        view->requestActivate();
        window = QString::number(view->winId());
    }
    void cleanupTestCase()
    {
        view.reset();
        harness.reset();
        // Checked after the view is gone, so that warnings from closing the page are counted as
        // well.
        QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
    }

    void aThousandItemsAreListed()
    {
        harness->reloadSidebar();
        // Gives the sidebar time to rebuild before its row is located; the position is read once
        // and would be stale if the tree moved afterwards.
        QTest::qWait(1500);
        clickAt(call("sideRowCenter", "allitems"));
        waitForRows(1000);
        // The source model holds as many rows as the proxy shows, so nothing is filtered out.
        QCOMPARE(harness->mainList()->listModel()->rowCount(), 1000);
        // The rebuilt tree keeps All items selected and its count whole.
        QTRY_COMPARE(ask("sideRowCount", "allitems").toString(), QString("1000"));
        keep("01-thousand-items");
    }

    void typingSearchesOnceAfterThePause()
    {
        QVERIFY(clickAt(call("searchCenter")));
        QVERIFY(xdotool({"type", "--delay", "50", "item099"}));
        waitForRows(10);
        QCOMPARE(harness->searchesFor("item099"), 1);
        // The text passes through "item09" on its way to "item099"; no search may go out for that
        // prefix.
        QCOMPARE(harness->searchesFor("item09"), 0);
        keep("02-search");
        QVERIFY(xdotool({"key", "ctrl+a", "BackSpace"}));
        waitForRows(1000);
    }

    void theSortMenuChangesTheOrder()
    {
        QVERIFY(clickAt(call("sortCenter")));
        keep("03-sort-menu");
        // Entries are counted from 0 down the menu: 2 is creation time and 0 the alphabetical
        // order, which the test leaves set for those after it.
        QVERIFY(clickAt(call("sortEntryCenter", 2)));
        QTRY_COMPARE(harness->mainList()->proxyModel()->sortType(), int(KelvraEnum::SortType_CreatedTime));
        QVERIFY(clickAt(call("sortCenter")));
        QVERIFY(clickAt(call("sortEntryCenter", 0)));
        QTRY_COMPARE(harness->mainList()->proxyModel()->sortType(), int(KelvraEnum::SortType_Alphabetically));
    }

    // Two rows picked with the mouse and Ctrl, then Delete: the confirmation
    // counts them and accepting it trashes exactly those two.
    void multiSelectAndMoveToTrash()
    {
        QVERIFY(clickAt(call("rowCenter", 1)));
        // Row 2 between them stays out: a range from 1 to 3 would select 3 rows and fail the count
        // of 2.
        QVERIFY(clickAt(call("rowCenter", 3), {"ctrl"}));
        QTRY_COMPARE(harness->mainList()->selectedCount(), 2);
        // Taken before Delete, because the rows leave the list later and the selection could not
        // be read back for the comparison.
        const QVariantList selected = harness->mainList()->getSelectedItemMetas();
        QVERIFY(xdotool({"key", "Delete"}));
        QVariant open;
        QTRY_VERIFY(QMetaObject::invokeMethod(root(), "confirmOpen", Q_RETURN_ARG(QVariant, open)) && open.toBool());
        QVariant message;
        QMetaObject::invokeMethod(root(), "confirmMessage", Q_RETURN_ARG(QVariant, message));
        QCOMPARE(message.toString(), QString("Are you sure you want to move 2 items to trash?"));
        keep("04-delete-confirmation");
        QObject* list = root()->findChild<QObject*>("mainList");
        QVERIFY(list);
        QObject* confirmation = list->findChild<QObject*>("deleteConfirmation");
        QVERIFY(confirmation);
        auto* accept = confirmation->findChild<QQuickItem*>("acceptButton");
        QVERIFY(accept);
        // The button's middle in its own coordinates, 40,15 for one of 80 by 30, is mapped to the
        // scene, whose origin is the window's top left corner as xdotool expects.
        QVERIFY(clickAt(accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2)).toPoint()));
        QTRY_COMPARE_WITH_TIMEOUT(harness->commandCount("item/move_trash"), 1, 5000);
        const QVariantList sent = harness->lastData("item/move_trash").value("item_meta_list").toList();
        QCOMPARE(sent.size(), 2);
        QStringList sentUuids, selectedUuids;
        for (int i = 0; i < 2; ++i) {
            sentUuids << sent.at(i).toMap().value("uuid").toString();
            selectedUuids << selected.at(i).toMap().value("uuid").toString();
        }
        // Sorted on both sides, since the test asks for the same two items and not for the same
        // order.
        sentUuids.sort();
        selectedUuids.sort();
        QCOMPARE(sentUuids, selectedUuids);
        // The core announces the change with the items' meta data, not the rows of the list; the rows leave the list.
        QVariantList metas;
        for (const QVariant& row : sent) {
            const QVariantMap fields = row.toMap();
            metas << CoreItem::meta({{"uuid", fields.value("uuid").toString()},
                                     {"vault_uuid", fields.value("vault_uuid").toString()},
                                     {"title", fields.value("title").toString()},
                                     {"category", fields.value("category").toString()}})
                         .toVariantMap();
        }
        harness->inject("trashed", "item", {{"item_meta_list", metas}});
        // 1000 less the two trashed. The category test below waits for 998 again, so it depends on
        // this test having run.
        waitForRows(998);
        keep("05-trashed");
        QVERIFY(clickAt(call("sideRowCenter", "trash")));
        waitForRows(2);
        keep("06-trash-view");
    }

    // The compromised-password group explains itself and asks before it goes
    // to the breach-check service; declining sends nothing.
    void theCompromisedGroupAsksBeforeItChecks()
    {
        // Scripted before the click, because choosing the group is what asks for the status. A
        // vault not yet checked brings up the first-time header.
        harness->replyWithRequest(
            "audit/get_pwned_status",
            {{"totalCount", 998}, {"pwnedCount", 0}, {"toCheckCount", 998}, {"isCheckedOnce", false}});
        QVERIFY(clickAt(call("sideRowCenter", "pwned")));
        QTRY_COMPARE(text("pwnedStatus"), QString("forFirstTimeUser"));
        keep("09-compromised-header");
        QVERIFY(clickAt(call("pwnedButtonCenter", "continueButton")));
        QTRY_COMPARE(text("pwnedConfirm"), QString("safeOperation"));
        keep("10-breach-check-notice");
        QVERIFY(clickAt(call("pwnedConfirmButtonCenter", "rejectButton")));
        QTRY_COMPARE(text("pwnedConfirm"), QString());
        // Read after the notice has closed, so the refusal has been handled by the time the
        // commands are counted.
        QCOMPARE(harness->commandCount("audit/check_pwned_all"), 0);
    }

    // A row's context menu moves it to the category picked from the list.
    void aRowMovesToAnotherCategory()
    {
        QVERIFY(clickAt(call("sideRowCenter", "allitems")));
        waitForRows(998);
        const QPoint row = call("rowCenter", 0);
        // Button 3 opens the context menu; clickAt sends button 1, so the right click is spelled
        // out here.
        QVERIFY(xdotool({"mousemove", "--window", window, QString::number(row.x()), QString::number(row.y())}) &&
                xdotool({"click", "3"}));
        QTRY_VERIFY(call("menuEntryCenter", "changeCategoryAction").x() >= 0);
        // The menu slides into place; a click during its transition misses.
        QTest::qWait(300);
        QVERIFY(clickAt(call("menuEntryCenter", "changeCategoryAction")));
        QTRY_VERIFY(call("categoryRowCenter", "c0ffee00-0000-4000-8000-000000000001").x() >= 0);
        keep("11-change-category");
        // The answer has to be waiting before the click that sends the command.
        harness->reply("item/change_item_category", {{"success", true}});
        QVERIFY(clickAt(call("categoryRowCenter", "c0ffee00-0000-4000-8000-000000000001")));
        QTRY_COMPARE_WITH_TIMEOUT(harness->commandCount("item/change_item_category"), 1, 5000);
        const QVariantMap data = harness->lastData("item/change_item_category");
        // The uuid in the command is that of the category, while the item to move travels in
        // item_meta_list.
        QCOMPARE(data.value("uuid").toString(), QString("c0ffee00-0000-4000-8000-000000000001"));
        QCOMPARE(data.value("item_meta_list").toList().size(), 1);
    }

    // At the program's first window size the tree is taller than the sidebar: its scroll bar,
    // dragged to its end, brings the last group into reach, and a click there selects it.
    void theLastGroupIsReachedThroughTheScrollBar()
    {
        QVERIFY(clickAt(call("sideRowCenter", "allitems")));
        // The view by default takes its size from the root object, so setting these properties
        // resizes the real window.
        root()->setProperty("width", 1067);
        root()->setProperty("height", 594);
        QTRY_COMPARE(view->height(), 594);
        QTest::qWait(500);
        // Makes sure the trash row starts out of sight; otherwise the click at the end would prove
        // nothing about scrolling.
        QCOMPARE(call("sideRowShown", "trash"), QPoint(-1, -1));
        const QPoint handle = call("sideBarHandle");
        const QPoint end = call("sideBarEnd");
        keep("12-sidebar-at-first-size");
        QVERIFY2(handle.x() >= 0 && end.y() > handle.y(), "the tree shows no scroll bar");
        QVERIFY(xdotool({"mousemove", "--window", window, QString::number(handle.x()), QString::number(handle.y())}));
        QVERIFY(xdotool({"mousedown", "1"}));
        // Moves in steps of 20 pixels so the bar sees a drag and not one jump. From 100 to 150 the
        // pointer stops at 120 and 140, and the move after the loop lands on 150 exactly.
        for (int y = handle.y() + 20; y < end.y(); y += 20)
            QVERIFY(xdotool({"mousemove", "--window", window, QString::number(handle.x()), QString::number(y)}));
        QVERIFY(xdotool({"mousemove", "--window", window, QString::number(handle.x()), QString::number(end.y())}));
        QVERIFY(xdotool({"mouseup", "1"}));
        QTRY_VERIFY(call("sideRowShown", "trash").x() >= 0);
        QVERIFY(clickAt(call("sideRowShown", "trash")));
        QTRY_COMPARE(text("sideSelected"), QString("trash"));
        keep("13-sidebar-scrolled-to-trash");
        // Gives the window more height again for the test that follows.
        root()->setProperty("width", 1000);
        root()->setProperty("height", 720);
    }

    // The vault list of the settings: a click on a vault opens its settings page.
    void theVaultListOpensAVaultsSettings()
    {
        QVariant opened;
        QVERIFY(QMetaObject::invokeMethod(root(), "openVaultList", Q_RETURN_ARG(QVariant, opened)));
        QTRY_VERIFY(call("vaultRowCenter", 1).x() >= 0);
        keep("07-vault-list");
        QVERIFY(clickAt(call("vaultRowCenter", 1)));
        QVariant shown;
        // Asked again until the page is there, as the click opens it through the event loop.
        QTRY_VERIFY(QMetaObject::invokeMethod(root(), "vaultPageShown", Q_RETURN_ARG(QVariant, shown)) &&
                    shown.toString() == "VaultPage");
        keep("08-vault-settings");
    }
};

// The settings folder is put in the environment before QApplication exists, so nothing is read
// from the user's own. The style and QML types are registered before initTestCase loads the page,
// and the preferences are declared before the test so that they outlive it. The fixed locale keeps
// texts and number formats the same on any machine.
int main(int argc, char** argv)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    // The main page keeps its pane widths in the settings of the run's own folder.
    QCoreApplication::setOrganizationName("KelvraTests");
    QCoreApplication::setOrganizationDomain("tests.kelvra.io");
    QCoreApplication::setApplicationName("ui_lists_window_tests");
    Preferences stylePreferences(settings.path());
    KelvraStyle::registerKelvraStyle(&stylePreferences);
    ListScreenHarness::registerQmlTypes();
    ListWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ListWindow.moc"
