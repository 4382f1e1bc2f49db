// The assistant's global hotkey against a real X server (run under xvfb-run, keys pressed with xdotool).
#include "WindowDriver.h"

#include "assistant/app/HelperWindow.h"
#include "shell/prefs/Preferences.h"
#include "unlock/app/UnlockComponents.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// What the window's QML reported while loading: a page that cannot load shows nothing.
QStringList qmlWarnings;
QtMessageHandler previousHandler = nullptr;

void recordQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("qrc:/")))
        qmlWarnings << message;
    previousHandler(type, context, message);
}

void pressKeys(const QString& keys)
{
    QVERIFY2(WindowDriver::xdotool({"key", keys}), "xdotool did not press the keys");
}

} // namespace

class HelperHotkeyTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<HelperWindow> window;

    // Presses the keys and tells whether the assistant opened.
    bool opensOn(const QString& keys)
    {
        window->hide();
        QSignalSpy shown(window.get(), &HelperWindow::aboutToShow);
        pressKeys(keys);
        if (QTest::currentTestFailed())
            return false;
        if (shown.wait(1500) || shown.count() > 0)
            return true;
        return false;
    }

    // The list page the hotkey opened, kept for review.
    void keepScreenshot(const QString& name)
    {
        QTest::qWait(500);
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QVERIFY(!shot.isNull());
        QDir().mkpath(ASSISTANT_SCREENSHOT_DIR);
        QVERIFY(shot.save(QDir(ASSISTANT_SCREENSHOT_DIR).filePath(name)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X display (xvfb-run)");
        QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "needs xdotool");
        preferences = std::make_unique<Preferences>(folder.path());
        preferences->setShowInSystemTray(false);
        preferences->setGlobalShortcutHelperKey(Qt::Key_K);
        // The program registers these before its windows load; the assistant's pages use them.
        UnlockComponents::registerQmlTypes();
        previousHandler = qInstallMessageHandler(recordQmlWarning);
        window = std::make_unique<HelperWindow>(preferences.get());
        window->initialize(HelperWindow::Services());
        qInstallMessageHandler(previousHandler);
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    void cleanupTestCase()
    {
        window.reset();
        preferences.reset();
    }

    // A new key in the preferences takes the hotkey over; 0 removes it.
    void hotkeyFollowsThePreference()
    {
        QVERIFY(opensOn("ctrl+alt+k"));
        keepScreenshot("hotkey_list.png");
        preferences->setGlobalShortcutHelperKey(Qt::Key_J);
        QVERIFY(!opensOn("ctrl+alt+k"));
        QVERIFY(opensOn("ctrl+alt+j"));
        preferences->setGlobalShortcutHelperKey(0);
        QVERIFY(!opensOn("ctrl+alt+j"));
        QVERIFY(!opensOn("ctrl+alt+k"));
        preferences->setGlobalShortcutHelperKey(Qt::Key_K);
        QVERIFY(opensOn("ctrl+alt+k"));
    }
};

QTEST_MAIN(HelperHotkeyTest)
#include "tst_HelperHotkey.moc"
