#include "assistant/app/HelperPlacement.h"
#include "assistant/app/HelperWindow.h"
#include "assistant/bridge/HelperNotificationBridge.h"
#include "assistant/bridge/SecureJson.h"
#include "assistant/dispatch/MessagingHelper.h"
#include "assistant/item/Helperdetailmodel.h"
#include "assistant/list/HelperListModel.h"
#include "assistant/pages/UpdatePasswordHelper.h"
#include "assistant/state/HelperUiContext.h"
#include "shell/platform/FloatingWindow.h"
#include "shell/prefs/Preferences.h"
#include "unlock/lock/ClipboardManager.h"
#include "unlock/time/Clock.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "ChannelNote.h"
#include "ChannelRecorder.h"

class HelperWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<HelperWindow> window;

    QPoint position() const { return window->floatingWindow()->view()->position(); }

private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("centred");
        QTest::addColumn<QPoint>("topRight");
        QTest::newRow("full hd") << QRect(0, 0, 1920, 1080) << QPoint(780, 340) << QPoint(1550, 10);
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QPoint(2380, 312) << QPoint(2830, 10);
        QTest::newRow("odd sizes round toward zero") << QRect(0, 30, 1367, 769) << QPoint(503, 214) << QPoint(997, 40);
    }

    void placement()
    {
        QFETCH(QRect, screen);
        QFETCH(QPoint, centred);
        QFETCH(QPoint, topRight);
        QCOMPARE(HelperPlacement::centredOn(screen), centred);
        QCOMPARE(HelperPlacement::topRightOf(screen), topRight);
    }

    void init()
    {
        preferences = std::make_unique<Preferences>(folder.path());
        preferences->setShowInSystemTray(false);
        window = std::make_unique<HelperWindow>(preferences.get());
        window->initialize(HelperWindow::Services());
    }

    void cleanup()
    {
        window.reset();
        preferences.reset();
    }

    // The hotkey opens the list of recent items for no browser, centred on the cursor's screen.
    void hotkeyOpensTheListCentred()
    {
        QSignalSpy aboutToShow(window.get(), &HelperWindow::aboutToShow);
        window->showForBrowser(QPoint(5, 5), {}, false);
        QVERIFY(window->openFromExtension());
        window->listModel()->handleShowLoginsForAutofill(SecureJsonText::parse("{\"url\":\"https://example.com/\"}"),
                                                         "c1");
        QCOMPARE(window->listModel()->listMode(), HelperListModel::SiteLogins);
        window->uiContext()->setState(KelvraEnum::HelperState_Pairing);
        window->handleHotkey(1);
        QCOMPARE(window->listModel()->listMode(), HelperListModel::Recents);
        QVERIFY(window->listModel()->clientUUID().isEmpty());
        QCOMPARE(window->uiContext()->state(), KelvraEnum::HelperState_Ready);
        QVERIFY(!window->openFromExtension());
        QVERIFY(window->isWindowVisible());
        QCOMPARE(position(), HelperPlacement::centredOn(QGuiApplication::primaryScreen()->geometry()));
        // Already visible: no second announcement.
        QCOMPARE(aboutToShow.count(), 1);
        QSignalSpy main(window.get(), &HelperWindow::showKelvra);
        window->handleHotkey(2);
        window->handleHotkey(3);
        QCOMPARE(main.count(), 1);
    }

    // The browser's pages go to the top-right corner without an announcement.
    void browserPagesTopRight()
    {
        QSignalSpy aboutToShow(window.get(), &HelperWindow::aboutToShow);
        window->setIsTrayActive(true);
        // The floating window keeps its place when it was hidden less than 500 ms before.
        QTest::qWait(600);
        window->showForBrowser(QPoint(3, 3), {{"name", "browser"}}, true);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(position(), HelperPlacement::topRightOf(area));
        QVERIFY(!window->isTrayActive());
        QCOMPARE(aboutToShow.count(), 0);
    }

    // A point near or past the available area's edge (the pointer, a tray icon on a panel) moves
    // the whole window into it: its last column 10 pixels in from the right edge, its last row on
    // the bottom edge.
    void showFitsTheWindowIntoTheArea_data()
    {
        QTest::addColumn<QPoint>("beyond"); // how far past the area's right and bottom edges
        QTest::addColumn<QPoint>("fitted"); // where the window lands, from the area's right and bottom
        QTest::newRow("past the corner") << QPoint(5, 5) << QPoint(-369, -399);
        QTest::newRow("on the right edge's first column out") << QPoint(1, -500) << QPoint(-369, -500);
        QTest::newRow("below the bottom") << QPoint(-600, 20) << QPoint(-600, -399);
        QTest::newRow("in the corner") << QPoint(0, 0) << QPoint(-369, -399);
        QTest::newRow("near the right edge") << QPoint(-100, -500) << QPoint(-369, -500);
        QTest::newRow("near the bottom edge") << QPoint(-600, -50) << QPoint(-600, -399);
        QTest::newRow("the last place that fits") << QPoint(-369, -399) << QPoint(-369, -399);
    }

    void showFitsTheWindowIntoTheArea()
    {
        QFETCH(QPoint, beyond);
        QFETCH(QPoint, fitted);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(area.width() > 600 && area.height() > 400);
        window->show(area.bottomRight() + beyond);
        QVERIFY(window->isWindowVisible());
        QCOMPARE(position(), area.bottomRight() + fitted);
    }

    void hideAndItsTwin()
    {
        QSignalSpy hidden(window.get(), &HelperWindow::hidden);
        QSignalSpy visible(window->floatingWindow(), &FloatingWindow::visibleChanged);
        window->show(QPoint(10, 10));
        window->hide();
        window->show(QPoint(10, 10));
        window->hideToShowMainWindow();
        QCOMPARE(hidden.count(), 2);
        QCOMPARE(visible.count(), 4);
        QVERIFY(!window->isWindowVisible());
    }

    // Hiding clears the stickiness that the preference does not ask for.
    void stickiness()
    {
        QSignalSpy sticked(window.get(), &HelperWindow::stickedChanged);
        window->show(QPoint(10, 10));
        window->handleExternalAuthProgress(true);
        QVERIFY(window->sticked());
        window->hide();
        QVERIFY(!window->sticked());
        QCOMPARE(sticked.count(), 1);
        preferences->setIsHelperSticky(true);
        QVERIFY(window->sticked());
    }

    void trayOpensTheRecentList()
    {
        QSignalSpy tray(window.get(), &HelperWindow::isTrayActiveChanged);
        window->handleTrayActivated(QPoint(40, 40));
        QVERIFY(window->isTrayActive());
        QCOMPARE(tray.count(), 1);
        QCOMPARE(window->listModel()->listMode(), HelperListModel::Recents);
        QCOMPARE(window->uiContext()->state(), KelvraEnum::HelperState_Ready);
        QVERIFY(window->isWindowVisible());
    }

    // The extension's copy goes through the program's clipboard manager (its
    // clearing timer and history hint), as a copy made on the pages does.
    void extensionCopiesThroughTheClipboardManager()
    {
        ClipboardManager clipboard(nullptr, &Clock::system());
        window = std::make_unique<HelperWindow>(preferences.get());
        HelperWindow::Services services;
        services.clipboard = &clipboard;
        window->initialize(services);
        QSignalSpy copied(&clipboard, &ClipboardManager::textCopiedToClipboard);
        deliverAsTheChannel(*window->messaging(), "copy_to_clipboard", SecureJsonText::parse(R"({"text":"s3cret"})"),
                            "c1");
        QCOMPARE(copied.count(), 1);
        QCOMPARE(copied.at(0).at(0).toBool(), false);
        window.reset();
    }

    // Over the real channel publisher: the pages answer before the window hides,
    // and once it has hidden no answer of its request reaches the browser.
    void answersReachTheBrowserOnlyWhileItsRequestIsOpen()
    {
        HelperNotificationBridge notifications(false);
        window = std::make_unique<HelperWindow>(preferences.get());
        HelperWindow::Services services;
        services.notifications = &notifications;
        window->initialize(services);
        ChannelRecorder& channel = ChannelRecorder::instance();
        channel.take();
        MessagingHelper& messaging = *window->messaging();
        const QVariantMap item{{"uuid", "i1"}, {"vault_uuid", "primary"}};

        deliverAsTheChannel(messaging, "show_logins", SecureJsonText::parse("{\"url\":\"https://a.example/\"}"), "c1");
        QVERIFY(window->isWindowVisible());
        window->hide();
        window->listModel()->handleDoubleClicked(item);
        window->listModel()->fillPassword("G3n!");
        for (const QString& heard : channel.take())
            QVERIFY2(!heard.contains(" c1 "), qPrintable(heard));

        // The update-password page answers, then hides.
        deliverAsTheChannel(messaging, "update_password",
                            SecureJsonText::parse(
                                "{\"match_items\":[{\"title\":\"A\",\"uuid\":\"i1\",\"vault_uuid\":\"primary\"}],"
                                "\"secure_data\":{\"item_uuid\":\"i1\",\"password\":\"old\",\"newPassword\":\"new\"}}"),
                            "c1");
        QVERIFY(window->isWindowVisible());
        window->updatePasswordHelper()->handleUpdatePasswordAction();
        QVERIFY(!window->isWindowVisible());
        QStringList heard = channel.take();
        QCOMPARE(heard.size(), 1);
        QVERIFY2(heard[0].startsWith("update_item_selected c1 "), qPrintable(heard[0]));

        // The detail page's site opening fills the page of the browser that asked, then hides.
        deliverAsTheChannel(messaging, "show_logins", SecureJsonText::parse("{}"), "c2");
        window->detailModel()->handleItemSelected({}, "c2");
        window->detailModel()->handleUrlCicked(5, QString());
        QVERIFY(!window->isWindowVisible());
        heard = channel.take();
        QCOMPARE(heard.size(), 1);
        QVERIFY2(heard[0].startsWith("autofill_login c2 "), qPrintable(heard[0]));

        // The page pinned past its request: its site is opened for the user, not dropped.
        window->detailModel()->handleUrlCicked(5, QString());
        heard = channel.take();
        QCOMPARE(heard.size(), 1);
        QVERIFY2(heard[0].startsWith("launch_login  "), qPrintable(heard[0]));
        QVERIFY2(heard[0].contains("\"item_field_uid\":5"), qPrintable(heard[0]));
        window.reset();
    }

    // A second start's "showassistant" or an opened address opens the list as the hotkey does, once.
    void openRequests_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("opens");
        QTest::newRow("second start") << "showassistant" << true;
        QTest::newRow("with arguments") << "showassistant --from-tray" << true;
        QTest::newRow("extension start address") << "kelvrastart://connect" << false;
        QTest::newRow("other message") << "show" << false;
    }

    void openRequests()
    {
        QFETCH(QString, message);
        QFETCH(bool, opens);
        QSignalSpy aboutToShow(window.get(), &HelperWindow::aboutToShow);
        window->uiContext()->setState(KelvraEnum::HelperState_Pairing);
        window->handleOpenRequest(message);
        QCOMPARE(window->isWindowVisible(), opens);
        QCOMPARE(aboutToShow.count(), opens ? 1 : 0);
        QCOMPARE(window->uiContext()->state(), opens ? KelvraEnum::HelperState_Ready : KelvraEnum::HelperState_Pairing);
    }

    void blockerName()
    {
        QSignalSpy changed(window.get(), &HelperWindow::sophosClientNameChanged);
        window->handleSophosWarning("guard.exe");
        window->setSophosClientName("guard.exe");
        QCOMPARE(window->sophosClientName(), QString("guard.exe"));
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_MAIN(HelperWindowTest)
#include "tst_HelperWindow.moc"
