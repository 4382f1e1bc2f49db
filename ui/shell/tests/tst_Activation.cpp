// How the application object answers the desktop's activations. It runs as the
// test's own application object, without components or windows.
#include "shell/app/Application.h"
#include "shell/platform/DesktopManager.h"

#include <QApplicationStateChangeEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The cases share one application object, so init() clears its flags before each of them.
class ActivationTest : public QObject {
    Q_OBJECT

private:
    Application* app = nullptr;

    // sendEvent() delivers before it returns, so flags and timer can be checked on the next line.
    // It does not take the event over, which may therefore live on the stack.
    void changeState(QObject* receiver, Qt::ApplicationState state)
    {
        QApplicationStateChangeEvent event(state);
        QCoreApplication::sendEvent(receiver, &event);
    }

private slots:
    void initTestCase()
    {
        app = Application::instance();
        QVERIFY(app);
        // A filter on the application object sees the events of other objects in its thread too,
        // which is what onlyTheApplicationsOwnStateCounts() relies on.
        app->installEventFilter(app);
    }

    void init()
    {
        // The callbacks a case sets capture its local variables by reference, so they must not
        // reach the next case.
        app->setAssistantVisibility(nullptr);
        app->setBiometricStandBy(nullptr);
        app->hideOnNextActivation_ = false;
        app->skipBiometricOnActivation_ = false;
        app->sessionInterrupted_ = false;
    }

    void activationsInQuickSuccessionCountOnce()
    {
        changeState(app, Qt::ApplicationActive);
        // A QPointer turns null when its timer is deleted, so the final check can tell a deleted
        // timer from one that merely stopped.
        const QPointer<QTimer> first = app->activationTimer_;
        QVERIFY(first);
        QCOMPARE(first->interval(), 50);
        QSignalSpy firstFired(first.data(), &QTimer::timeout);
        changeState(app, Qt::ApplicationActive);
        const QPointer<QTimer> second = app->activationTimer_;
        QVERIFY(second && second != first);
        QSignalSpy secondFired(second.data(), &QTimer::timeout);
        // Far longer than the 50 ms interval: the first timer would have fired by now, had the
        // second activation not replaced it.
        QTest::qWait(300);
        QCOMPARE(firstFired.count(), 0);
        QCOMPARE(secondFired.count(), 1);
        QVERIFY(!app->activationTimer_);
        // Polled, because the deletion may come only in a later turn of the event loop.
        QTRY_VERIFY(!first && !second);
    }

    void deactivationDropsThePendingActivation()
    {
        changeState(app, Qt::ApplicationActive);
        const QPointer<QTimer> pending = app->activationTimer_;
        QVERIFY(pending);
        QSignalSpy fired(pending.data(), &QTimer::timeout);
        changeState(app, Qt::ApplicationInactive);
        QVERIFY(!app->activationTimer_);
        // Four times the interval, so a timer that was only forgotten and not stopped would show
        // up in the count.
        QTest::qWait(200);
        QCOMPARE(fired.count(), 0);
    }

    void onlyTheApplicationsOwnStateCounts()
    {
        // The application's filter sees this event as well, and has to ignore it because the
        // receiver is another object.
        QObject other;
        changeState(&other, Qt::ApplicationActive);
        QVERIFY(!app->activationTimer_);
    }

    void anActivationMeantToHideStartsNoWait()
    {
        app->hideOnNextActivation_ = true;
        changeState(app, Qt::ApplicationActive);
        QVERIFY(!app->hideOnNextActivation_);
        QVERIFY(!app->activationTimer_);
        // The first activation used the flag up without starting a timer, so this one counts as an
        // ordinary activation.
        changeState(app, Qt::ApplicationActive);
        QVERIFY(app->activationTimer_);
        // Drops the timer just started, so it cannot fire during a later case.
        changeState(app, Qt::ApplicationInactive);
    }

    void forcedCloseAfterASessionLockKeepsTheSkip()
    {
        // A session lock sets both flags; the forced close of the platform's
        // authentication window that follows clears only the interruption.
        app->skipBiometricOnActivation_ = true;
        app->sessionInterrupted_ = true;
        app->handleHelloWinForceClosed();
        QVERIFY(!app->sessionInterrupted_);
        QVERIFY(app->skipBiometricOnActivation_);
        // With the interruption cleared by the first call, a second forced close takes the skip
        // away too.
        app->handleHelloWinForceClosed();
        QVERIFY(!app->skipBiometricOnActivation_);
    }

    void dialogsAndTheFrontWindowSetTheSkip()
    {
        app->handleLoginAuthDialogOpen(false);
        QVERIFY(!app->skipBiometricOnActivation_);
        app->handleLoginAuthDialogOpen(true);
        QVERIFY(app->skipBiometricOnActivation_);
        // Closing the dialog leaves the skip set, so it still holds for the activation that
        // follows.
        app->handleLoginAuthDialogOpen(false);
        QVERIFY(app->skipBiometricOnActivation_);
        app->skipBiometricOnActivation_ = false;
        app->handleHelloWinForcedToFront();
        QVERIFY(app->skipBiometricOnActivation_);
        QVERIFY(!app->sessionInterrupted_);
    }

    // The activation that the 50 ms wait ends in: with the assistant window showing, it
    // only clears the flags; otherwise it re-arms the biometric prompt unless a skip is due.
    void anActivationRearmsTheBiometricPromptUnlessSkipped()
    {
        struct Case {
            const char* name;
            bool assistantShowing;
            bool skip;
            bool interrupted;
            int rearms;
        };
        // Only "plain" expects a re-arm. The other two start with both flags set and must end with
        // a count of 0 and both flags cleared.
        for (const Case& c : {Case{"plain", false, false, false, 1}, Case{"skip due", false, true, true, 0},
                              Case{"assistant showing", true, true, true, 0}}) {
            int rearms = 0;
            app->setAssistantVisibility([&c] { return c.assistantShowing; });
            app->setBiometricStandBy([&rearms] { ++rearms; });
            app->skipBiometricOnActivation_ = c.skip;
            app->sessionInterrupted_ = c.interrupted;
            changeState(app, Qt::ApplicationActive);
            // Runs the event loop until the 50 ms wait has ended, as the prompt is not re-armed
            // within changeState() itself.
            QTRY_VERIFY(!app->activationTimer_);
            // The rows share one test function, so the name tells which of them failed.
            QVERIFY2(rearms == c.rearms, c.name);
            QVERIFY2(!app->skipBiometricOnActivation_, c.name);
            QVERIFY2(!app->sessionInterrupted_, c.name);
            changeState(app, Qt::ApplicationInactive);
        }
        // Without an assistant window an activation changes nothing.
        int rearms = 0;
        app->setAssistantVisibility(nullptr);
        app->setBiometricStandBy([&rearms] { ++rearms; });
        app->skipBiometricOnActivation_ = true;
        // Called directly, without the timer. The skip set above has to survive, unlike in the
        // "assistant showing" row, where a window exists.
        app->handleAppActivated();
        QCOMPARE(rearms, 0);
        QVERIFY(app->skipBiometricOnActivation_);
    }

    // After a sleep, a user switch or a session lock the next activation skips the prompt,
    // the one after re-arms it.
    void aSessionInterruptionSkipsThePromptOnce()
    {
        // The address leads to no bus, so the connection fails and real sleep or lock signals of
        // the desktop cannot disturb the counts; the loop below emits the notifications itself.
        DesktopManager desktop(QDBusConnection::connectToBus(QString("unix:path=/nonexistent/bus"), "none"));
        app->listenForSessionInterruptions(&desktop);
        int rearms = 0;
        app->setAssistantVisibility([] { return false; });
        app->setBiometricStandBy([&rearms] { ++rearms; });
        // Signals are public member functions, so pointers to them let one loop emit the three.
        for (const auto notification :
             {&DesktopManager::systemSleepNotification, &DesktopManager::fastuserSwitchingNotification,
              &DesktopManager::systemLockNotification}) {
            // Reset each round, or the 1 from the round before would fail the check for 0.
            rearms = 0;
            (desktop.*notification)();
            QVERIFY(app->skipBiometricOnActivation_);
            QVERIFY(app->sessionInterrupted_);
            app->handleAppActivated();
            QCOMPARE(rearms, 0);
            QVERIFY(!app->sessionInterrupted_);
            // The first activation used up the skip, so this second one brings the count from 0 to
            // 1.
            app->handleAppActivated();
            QCOMPARE(rearms, 1);
        }
    }
};

int main(int argc, char** argv)
{
    // The application object listens on its single-instance socket: a private folder.
    QTemporaryDir runtime;
    // Has to be set before the application object exists, or that would use the user's own runtime
    // folder. The folder is declared before the application, so it is removed only after the
    // application is gone.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    Application app(argc, argv);
    ActivationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Activation.moc"
