#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QImage;
class QProcess;
class QProcessEnvironment;
class QTemporaryDir;

// Runs the built program the way a person starts it from a portable drive: a
// copy in a temporary folder whose data folder start-up offers as the one used
// before. The program is another process, so its windows are found by title,
// driven through xdotool and seen through pictures of the screen.
class ProgramUnderX {
public:
    // programDir holds the built program and the files that run beside it.
    explicit ProgramUnderX(const QString& programDir);
    // Stops the program if it still runs.
    ~ProgramUnderX();

    // A path below the temporary root, for what a test keeps beside the program.
    QString path(const QString& relative) const;
    QString appFolder() const;
    QString data() const;

    // Copies the program into the portable folder and lists the still empty
    // data folder as used before.
    bool prepare();
    // Starts the program; true once start-up's data-location chooser shows.
    bool start();
    // Starts the program on the data folder it used last, which start-up opens
    // without asking; true once the program reports its first frame.
    bool launch();
    // Opens the recent data folder from the chooser; true once the program
    // reports its first frame.
    bool openRecentFolder();
    // Finds this program's main window by its title and gives it the keyboard.
    bool findMainWindow();
    // Without a window manager the keyboard follows the focus set here; the
    // window comes to the top as well.
    bool focus() const;
    bool isRunning() const;
    qint64 processId() const;
    // What the program is started with, for a second start beside it.
    QProcessEnvironment environment() const;

    // Clicks at a point relative to the main window's top left corner.
    bool clickAt(const QPoint& point) const;
    bool rightClickAt(const QPoint& point) const;
    // Gives the main window that size, as a person dragging its border would.
    bool resize(int width, int height) const;
    bool type(const QString& text, int delayMs = 40) const;
    bool key(const QString& keys) const;

    // The main window's picture, taken from the screen.
    QImage windowShot() const;
    // The main window's pictures over that time, each one that differs from the one before: a
    // message shown for a second is in one of them however slowly they are read afterwards.
    QVector<QImage> watch(int durationMs) const;
    // Saves the whole screen's picture as folder/name.png, once animations and
    // asynchronous loaders have had time to settle.
    static bool keep(const QString& folder, const QString& name, int settleMs = 1500);

    // Asks the main window to close, as a window manager's close button does.
    bool closeWindow() const;
    // Sends the signal to the program: SIGTERM as a service's stop or a logout, SIGHUP as the
    // end of the session it was started from.
    bool sendSignal(int signalNumber) const;
    // The program's exit code once it has ended within timeoutMs; kEndedBySignal
    // when a signal ended it, kStillRunning when it runs on.
    static constexpr int kEndedBySignal = -1000;
    static constexpr int kStillRunning = -2000;
    int exitCode(int timeoutMs);
    // Asks the program to end, and kills it when it does not.
    void stop();
    // What the program wrote to stderr, for the test's log.
    QByteArray errorOutput();
    // Waits up to timeoutMs for a line holding `text` on the program's standard
    // output and returns that line (empty when none came); later lines stay unread.
    QByteArray waitForLine(const QByteArray& text, int timeoutMs);

private:
    void startProcess();
    bool waitForFirstFrame();

    QString programDir_;
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<QProcess> process_;
    QByteArray output_;
    QString chooser_;
    QString window_;
};
