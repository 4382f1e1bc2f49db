// Global hotkeys, the idle time and the tray's absence against a real X server (run under xvfb-run
// with xdotool for the key presses).
#include "WindowDriver.h"

#include "shell/platform/ParsedHotkey.h"
#include "shell/platform/SystemTray.h"
#include "shell/platform/WindowHelpers.h"
#include "shell/platform/WindowManager.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <memory>

// Checks hotkey parsing on its own, then registers hotkeys with WindowManager and lets xdotool
// press the keys, so a press travels through the X server and comes back as the hotkeyPressed
// signal. Tests remove the hotkeys they register, because grabs and the lock state live in the
// server that they share.
class WindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() keeps the other tests from running, so a missing display or
        // tool is reported once.
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X display (xvfb-run)");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "needs xdotool");
    }

    void shortcutTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("keysym");
        // Alt is modifier 1 and Meta is modifier 4 here. Ctrl+Alt is 4 | 8 = 12, and Shift+Meta in
        // the row below is 1 | 64 = 65.
        const int ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        QTest::newRow("letter") << "Ctrl+Alt+K" << true << ctrlAlt << uint(XK_K);
        QTest::newRow("function key") << "Ctrl+Alt+F5" << true << ctrlAlt << uint(XK_F5);
        QTest::newRow("shift and meta") << "Shift+Meta+Home" << true << int(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4)
                                        << uint(XK_Home);
        // From here on the text must be refused. The two zeros merely fill the columns, as the
        // test returns before it fetches them.
        QTest::newRow("no modifier") << "K" << false << 0 << 0u;
        QTest::newRow("two combinations") << "Ctrl+Alt+K, Ctrl+L" << false << 0 << 0u;
        QTest::newRow("browser back") << "Ctrl+Back" << false << 0 << 0u;
        QTest::newRow("unknown key") << "Ctrl+Alt+Nonsense" << false << 0 << 0u;
        QTest::newRow("empty") << "" << false << 0 << 0u;
    }

    void shortcutTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const std::optional<ParsedHotkey> hotkey = parseHotkey(text);
        QCOMPARE(hotkey.has_value(), accepted);
        if (!hotkey)
            return;
        QFETCH(int, modifiers);
        QFETCH(uint, keysym);
        QCOMPARE(int(hotkey->modifiers), modifiers);
        QCOMPARE(uint(hotkey->keysym), keysym);
    }

    void fullStopFallsBackToTheKeypad()
    {
        const std::optional<ParsedHotkey> hotkey = parseHotkey("Ctrl+Alt+.");
        QVERIFY(hotkey);
        // Keysyms of printable Latin-1 characters equal their character codes, so the full stop
        // can be compared with '.' directly.
        QCOMPARE(uint(hotkey->keysym), uint('.'));
        QCOMPARE(uint(hotkey->fallbackKeysym), uint(XK_KP_Decimal));
    }

    void pressReachesTheManager()
    {
        WindowManager manager;
        // The second argument is the caller's own id. It comes back as the signal's first argument
        // and is also what unRegisterHotkey() takes.
        QVERIFY(manager.registerHotkey("Ctrl+Alt+K", 1));
        QVERIFY(manager.registerHotkey("Ctrl+Shift+F5", 7));
        QSignalSpy pressed(&manager, &WindowManager::hotkeyPressed);
        QVERIFY(WindowDriver::xdotool({"key", "ctrl+alt+k"}));
        QTRY_COMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).toInt(), 1);
        // Ctrl+Alt with a function key switches consoles on X servers.
        QVERIFY(WindowDriver::xdotool({"key", "ctrl+shift+F5"}));
        QTRY_COMPARE(pressed.count(), 2);
        QCOMPARE(pressed.at(1).at(0).toInt(), 7);
        // Another combination of the same key is not the hotkey.
        QVERIFY(WindowDriver::xdotool({"key", "ctrl+k"}));
        // There is no signal to wait for when nothing should happen, so a fixed pause gives a
        // stray press time to arrive.
        QTest::qWait(300);
        QCOMPARE(pressed.count(), 2);

        QVERIFY(manager.unRegisterHotkey(1));
        // The id is gone after the first removal, so removing it again reports false.
        QVERIFY(!manager.unRegisterHotkey(1));
        QVERIFY(manager.unRegisterHotkey(7));
        QVERIFY(WindowDriver::xdotool({"key", "ctrl+alt+k"}));
        QTest::qWait(300);
        QCOMPARE(pressed.count(), 2);
    }

    // An X grab matches the modifier state exactly, and Caps Lock adds a bit of its own, so a grab
    // for plain Ctrl+Alt would miss this press.
    void capsLockDoesNotStopTheHotkey()
    {
        WindowManager manager;
        QVERIFY(manager.registerHotkey("Ctrl+Alt+K", 1));
        QSignalSpy pressed(&manager, &WindowManager::hotkeyPressed);
        QVERIFY(WindowDriver::xdotool({"key", "Caps_Lock"}));
        QVERIFY(WindowDriver::xdotool({"key", "ctrl+alt+k"}));
        // Caps Lock is a state of the server, so it is switched off again before later tests press
        // keys.
        QVERIFY(WindowDriver::xdotool({"key", "Caps_Lock"}));
        QTRY_COMPARE(pressed.count(), 1);
        QVERIFY(manager.unRegisterHotkey(1));
    }

    void theManagerCreatedLastHearsThePress()
    {
        WindowManager first;
        // Held by pointer so that it can be destroyed halfway. The hotkey belongs to the first
        // manager, yet the second hears it while it exists; afterwards the first one does.
        auto second = std::make_unique<WindowManager>();
        QVERIFY(first.registerHotkey("Ctrl+Alt+K", 1));
        QSignalSpy toFirst(&first, &WindowManager::hotkeyPressed);
        QSignalSpy toSecond(second.get(), &WindowManager::hotkeyPressed);
        QVERIFY(WindowDriver::xdotool({"key", "ctrl+alt+k"}));
        QTRY_COMPARE(toSecond.count(), 1);
        QCOMPARE(toFirst.count(), 0);
        second.reset();
        QVERIFY(WindowDriver::xdotool({"key", "ctrl+alt+k"}));
        QTRY_COMPARE(toFirst.count(), 1);
        QVERIFY(first.unRegisterHotkey(1));
    }

    void aKeyHeldByAnotherClientIsRefused()
    {
        // A separate connection counts as another client, and X refuses a key combination that
        // another client has already grabbed.
        Display* other = XOpenDisplay(nullptr);
        QVERIFY(other);
        const KeyCode j = XKeysymToKeycode(other, XK_J);
        XGrabKey(other, j, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
        // Xlib buffers requests. Without this round trip the manager could reach the server first
        // and get the key.
        XSync(other, False);
        WindowManager manager;
        QVERIFY(!manager.registerHotkey("Ctrl+Alt+J", 2));
        // Closing the connection releases its grabs, so the same registration now succeeds.
        XCloseDisplay(other);
        QVERIFY(manager.registerHotkey("Ctrl+Alt+J", 2));
        QVERIFY(manager.unRegisterHotkey(2));
    }

    // Xvfb runs no tray host: the window must then not hide to a tray.
    void aDesktopWithoutATrayHasNone() { QVERIFY(!SystemTray::isAvailable()); }

    void idleSecondsFollowInput()
    {
        QVERIFY(WindowDriver::xdotool({"key", "shift"}));
        QCOMPARE(systemIdleSeconds(), 0);
        // A little over two seconds, so that the whole-second count has reached 2 by the next
        // check.
        QTest::qWait(2200);
        QVERIFY(systemIdleSeconds() >= 2);
        QVERIFY(WindowDriver::xdotool({"key", "shift"}));
        QCOMPARE(systemIdleSeconds(), 0);
    }
};

QTEST_MAIN(WindowManagerTest)
#include "tst_WindowManager.moc"
