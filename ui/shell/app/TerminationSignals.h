#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT (a logout, a service stop, Ctrl+C in a terminal)
// into an ordinary quit of the event loop with code 0, so that the windows and
// components are taken down as for the menu's Exit instead of the process being
// killed. The signal handler only writes a byte to a socket pair; the quit runs on
// the application thread when the byte is read.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // One at a time: while one exists, a second stays inert.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return notifier_ != nullptr; }
    // A signal arrived; a start that is still in a dialog ends there.
    bool requested() const { return requested_; }

signals:
    // Before the quit; the event loop ends right after.
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> notifier_;
    bool requested_ = false;
};
