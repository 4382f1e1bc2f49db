// Desktop facts that need an X display (run under xvfb-run).
#include "shell/device/DesktopUtils.h"

#include <QTest>

#include <X11/XKBlib.h>

class X11DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void capsLockFollowsTheServersIndicator()
    {
        Display* display = XOpenDisplay(nullptr);
        QVERIFY2(display, "no X display");
        // A mask of LockMask with value 0 clears Caps Lock and no other modifier, so the test
        // starts from a known state.
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);
        XSync(display, False);
        QVERIFY(!isCapsLockOn());
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
        // XSync returns once the server has handled the request; QTRY_VERIFY then polls until the
        // state shows or its timeout ends.
        XSync(display, False);
        QTRY_VERIFY(isCapsLockOn());
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);
        XSync(display, False);
        XCloseDisplay(display);
        // With no display to ask, the function is expected to answer false.
        qunsetenv("DISPLAY");
        QVERIFY(!isCapsLockOn());
    }
};

QTEST_GUILESS_MAIN(X11DesktopTest)
#include "tst_X11Desktop.moc"
