// Under an X display (xvfb-run): a first start whose data-folder chooser the
// user closes ends with 0 and never shows the main window.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace {

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// An empty _NET_WM_NAME falls back to the older WM_NAME through XFetchName, and a window with
// neither gives an empty array. Xlib allocates both buffers, so they are freed here once their
// bytes are copied.
QByteArray windowTitle(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QByteArray title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data)
        title = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(count));
    // The call can succeed for an absent property, so the pointer and not the status decides
    // whether there is something to free.
    if (data)
        XFree(data);
    char* name = nullptr;
    if (title.isEmpty() && XFetchName(display, window, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

// A shown top-level window whose title starts with `title`; 0 when there is none.
Window shownWindow(Display* display, const QByteArray& title)
{
    // Searches the direct children of the root, where the chooser sits as long as no window
    // manager has put it inside a frame.
    Window root = DefaultRootWindow(display), parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            windowTitle(display, children[i]).startsWith(title))
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// What the window manager sends when the user closes a window.
void askToClose(Display* display, Window window)
{
    // An empty event mask makes XSendEvent deliver to the client that created the window, whatever
    // events it selected.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Xlib buffers requests and no later X call would push this one out, so without the flush the
    // program might not hear it during the wait for its end.
    XFlush(display);
}

} // namespace

class ChooserCancelTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheChooserEndsTheStartWithZero()
    {
        DisplayPtr display(XOpenDisplay(nullptr), XCloseDisplay);
        QVERIFY2(display, "no X display");
        QTemporaryDir root;
        // The copy runs from a fresh folder, so no earlier start has left a choice beside it. The
        // settings read at the end are looked for two folders above the program, in root itself.
        const QString program = root.filePath("Kelvra/App/KelvraPortable");
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        QVERIFY(QFile::copy(QStringLiteral(KELVRA_PORTABLE_PROGRAM), program));
        QVERIFY(QDir().mkpath(root.filePath("run")));
        QFile::setPermissions(root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Forces an X11 window even in a Wayland session, since the search goes through Xlib.
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
        environment.insert("KELVRA_REPORT_FIRST_FRAME", "1");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, QStringList());
        QVERIFY(process.waitForStarted(10000));

        QElapsedTimer clock;
        clock.start();
        Window chooser = 0;
        // Ends early when the program exits by itself. qWait runs the event loop, which lets
        // QProcess notice that exit.
        while (!chooser && clock.elapsed() < 30000 && process.state() == QProcess::Running) {
            QTest::qWait(100);
            chooser = shownWindow(display.get(), "KelvraPortable");
        }
        // The verify below returns from the test on failure, so the program is stopped first.
        if (!chooser)
            process.kill();
        QVERIFY2(chooser, "the chooser was not shown");
        askToClose(display.get(), chooser);

        const bool finished = process.waitForFinished(10000);
        if (!finished)
            process.kill();
        QVERIFY2(finished, "the program kept running after the chooser was closed");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!process.readAllStandardOutput().contains("first-frame"));
        // A missing file and a missing key both read as empty, so either passes.
        QSettings recent(root.filePath(".Kelvra-RecentPaths.conf"), QSettings::IniFormat);
        QVERIFY(recent.value("lastAccessedDatabasePath").toString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ChooserCancelTest)
#include "tst_ChooserCancel.moc"
