// The clipboard manager on a real X clipboard (under Xvfb), read and written
// from outside the program with xclip, with a clock the test moves.
#include "FakeBridge.h"

#include "unlock/lock/ClipboardManager.h"
#include "unlock/prefs/SecurePreferences.h"

#include "utils/Log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

namespace {

// Shared by the two capture functions and filled across all tests; cleanupTestCase searches it
// once at the end.
QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}

void captureCoreLine(const char* line) { capturedLog() << QString::fromUtf8(line); }

void captureQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) { capturedLog() << message; }

// Runs xclip while this process keeps serving the selection it owns.
QString xclip(const QStringList& arguments, const QByteArray& input = QByteArray())
{
    QProcess process;
    process.start("xclip", arguments);
    // Failures come back as text, so the caller's comparison fails and prints the reason.
    if (!process.waitForStarted())
        return "xclip did not start";
    if (!input.isEmpty())
        process.write(input);
    // End of input: without it, xclip reading from its standard input would wait for more.
    process.closeWriteChannel();
    // The event loop runs meanwhile, so that this process can answer xclip's request.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
        return "xclip did not finish";
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What another X client gets, not Qt's own view of the clipboard. A clipboard without text reads
// as an empty string.
QString outsideClipboard() { return xclip({"-o", "-selection", "clipboard"}); }

} // namespace

// The X clipboard and xclip are real, but the time is a ManualClock, so a 30 second delay can be
// checked to the millisecond without waiting. Each test gets a new manager, settings and clock
// from init().
class ClipboardManagerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBridge> fake;
    std::unique_ptr<SecurePreferences> secure;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<ClipboardManager> manager;
    // The answer of the manager's active check, read through the captured this at the time of the
    // check, so a test can flip it midway.
    bool active = true;

    // The reply has to be in place before refresh(), which makes SecurePreferences fetch it. The
    // interval is in seconds, while the clock moves in milliseconds.
    void useSettings(const QString& autoClear, const QString& seconds)
    {
        fake->core->reply("settings/get_security_settings", storedSettings({{"SP_AUTO_CLEAR_CLIPBOARD", autoClear},
                                                                            {"SP_CLEAR_CLIPBOARD_INTERVAL", seconds}}));
        secure->refresh();
    }

    // Another program takes the clipboard over and keeps serving it until the test ends.
    std::unique_ptr<QProcess> otherProgramCopies(const QByteArray& text)
    {
        auto other = std::make_unique<QProcess>();
        // With -quiet xclip stays in the foreground, so this QProcess is the one that owns the
        // selection and kill() ends that ownership.
        other->start("xclip", {"-i", "-selection", "clipboard", "-quiet"});
        other->waitForStarted();
        other->write(text);
        other->closeWriteChannel();
        // Waits until this process sees the new text; otherwise a test could go on while its own
        // copy is still the current one.
        QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == QString::fromUtf8(text); }, 10000);
        return other;
    }

private slots:
    void initTestCase()
    {
        // On another platform plugin Qt and xclip would not share a clipboard.
        QVERIFY2(QGuiApplication::platformName() == "xcb", "runs on an X server (xvfb-run)");
        // Raises the level so that detailed lines are captured too and take part in the final
        // search for copied text.
        Kelvra::setLogLevel(Kelvra::LogVerbose);
        Kelvra::setLogCallback(captureCoreLine);
        qInstallMessageHandler(captureQtMessage);
    }
    void init()
    {
        fake = std::make_unique<FakeBridge>();
        secure = std::make_unique<SecurePreferences>(&fake->bridge);
        clock = std::make_unique<ManualClock>();
        manager = std::make_unique<ClipboardManager>(secure.get(), clock.get());
        manager->setActiveCheck([this] { return active; });
        useSettings("1", "30");
        active = true;
    }
    void cleanup()
    {
        // The manager holds raw pointers to the settings and the clock, so it goes before either
        // is replaced. The emptied clipboard keeps one test's text out of the next.
        manager.reset();
        secure.reset();
        fake.reset();
        QGuiApplication::clipboard()->clear();
    }
    // Nothing copied or cleared reached a log line.
    void cleanupTestCase()
    {
        // Capturing stops before the loop, so the list cannot grow while it is walked.
        qInstallMessageHandler(nullptr);
        Kelvra::setLogCallback(nullptr);
        for (const QString& line : capturedLog())
            for (const char* secret : {"s3cret-one", "s3cret-two", "abc-pass"})
                QVERIFY2(!line.contains(secret), qPrintable(line));
    }

    void copiedTextIsClearedAfterTheDelay()
    {
        QSignalSpy copied(manager.get(), &ClipboardManager::textCopiedToClipboard);
        manager->copyTextToClipboard("abc-pass", true);
        QCOMPARE(copied.count(), 1);
        QCOMPARE(copied.first().at(0).toBool(), true);
        QCOMPARE(outsideClipboard(), QString("abc-pass"));
        QVERIFY(xclip({"-o", "-selection", "clipboard", "-t", "TARGETS"}).contains("x-kde-passwordManagerHint"));
        // The hint that clipboard managers such as KDE's read to keep a password out of their
        // history.
        QCOMPARE(xclip({"-o", "-selection", "clipboard", "-t", "x-kde-passwordManagerHint"}), QString("secret"));
        QCOMPARE(manager->getcurrentTextOnClipboard(), QString("abc-pass"));
        // 30 s are 30000 ms: at 29999 the text is still there, and one more millisecond clears it.
        clock->advance(29999);
        QCOMPARE(outsideClipboard(), QString("abc-pass"));
        clock->advance(1);
        QCOMPARE(outsideClipboard(), QString());
        QVERIFY(!manager->clearPending());
    }

    void textCopiedByAnotherProgramStays()
    {
        manager->copyTextToClipboard("s3cret-one");
        clock->advance(10000);
        auto other = otherProgramCopies("zzz");
        // 10000 + 20000 reaches the 30000 ms of the first copy while "zzz" is on the clipboard, so
        // the clearing that falls due must leave foreign text alone.
        clock->advance(20000);
        QCOMPARE(outsideClipboard(), QString("zzz"));
        other->kill();
        other->waitForFinished();
    }

    void aSecondCopyRestartsTheDelay()
    {
        manager->copyTextToClipboard("s3cret-one");
        clock->advance(20000);
        manager->copyTextToClipboard("s3cret-two");
        // The second copy at 20000 moves the deadline from 30000 to 50000. At 40000 its text is
        // still there, past the old deadline; at 50000 it is gone.
        clock->advance(20000);
        QCOMPARE(outsideClipboard(), QString("s3cret-two"));
        clock->advance(10000);
        QCOMPARE(outsideClipboard(), QString());
    }

    // What arms the clearing: the settings and, for a change made elsewhere, whether the program is in front.
    void whenClearingIsArmed_data()
    {
        QTest::addColumn<QString>("autoClear");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<bool>("armed");
        QTest::newRow("on, 30 s") << "1"
                                  << "30" << true;
        QTest::newRow("off") << "0"
                             << "30" << false;
        // An interval of 0 means no clearing, not clearing at once.
        QTest::newRow("on, 0 s") << "1"
                                 << "0" << false;
    }
    void whenClearingIsArmed()
    {
        QFETCH(QString, autoClear);
        QFETCH(QString, seconds);
        QFETCH(bool, armed);
        useSettings(autoClear, seconds);
        manager->copyTextToClipboard("s3cret-one");
        QCOMPARE(manager->clearPending(), armed);
        // Twice the set delay, so text still there was not merely waiting for its turn.
        clock->advance(60000);
        QCOMPARE(outsideClipboard(), armed ? QString() : QString("s3cret-one"));
    }

    void aChangeWhileInTheBackgroundArmsNothing()
    {
        auto other = otherProgramCopies("from elsewhere");
        active = false;
        // Called directly, so the result depends on the active check and not on when the X server
        // reports the change.
        manager->handleTextChangedOnClipboard();
        QVERIFY(!manager->clearPending());
        active = true;
        manager->handleTextChangedOnClipboard();
        QVERIFY(manager->clearPending());
        other->kill();
        other->waitForFinished();
    }

    // The user asks for it in the program (the X server takes a clipboard
    // change only with a time after the other program's).
    void clearNowEmptiesWhateverIsThere()
    {
        auto other = otherProgramCopies("not ours");
        QWidget window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Moving the pointer over the shown window gives this process an X event with a time later
        // than xclip's copy. The short wait below lets that event arrive before the clipboard is
        // changed.
        QVERIFY(QProcess::execute("xdotool", {"mousemove", "--window", QString::number(window.winId()), "10", "10"}) ==
                0);
        QTest::qWait(100);
        manager->clearTextFromClipbard();
        QTRY_COMPARE_WITH_TIMEOUT(outsideClipboard(), QString(), 5000);
        other->kill();
        other->waitForFinished();
    }
};

// A QWidget is used above, so the application object has to be a QApplication, which QTEST_MAIN
// creates when Qt Widgets is part of the build.
QTEST_MAIN(ClipboardManagerTest)
#include "tst_ClipboardManager.moc"
