/*
 * Runs a copy of the program in a temporary folder as a child process and drives its windows from
 * outside through xdotool, Xlib and screen pictures. prepare() comes first; then either launch(),
 * or start() followed by openRecentFolder(), brings the program to its first frame.
 * findMainWindow() then stores the window id that clicks, resizing, pictures and closing use.
 * Standard output is read in two places, by waitForFirstFrame() and waitForLine(), and what one
 * has taken the other does not see.
 */
#include "ProgramUnderX.h"

#include "WindowDriver.h"

#include "shell/portable/PortableSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>

#include <csignal>
#include <memory>

namespace {

// The answer of one xdotool call, for the commands that name a window.
QString xdotoolOutput(const QStringList& arguments)
{
    // A tool that cannot start or prints nothing gives an empty string, which callers take as "not
    // found". One still running after 15 seconds is killed when the QProcess goes out of scope.
    QProcess tool;
    tool.start("xdotool", arguments);
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QString visibleWindowNamed(const QString& pattern)
{
    // --sync makes xdotool wait for a match, so the 15 second limit above also bounds this search.
    // Of several matches the first line's id is taken.
    return xdotoolOutput({"search", "--sync", "--onlyvisible", "--name", pattern}).section('\n', 0, 0);
}

QRect windowGeometry(const QString& window)
{
    // --shell prints KEY=value lines: from "X=40" the part after the equals sign up to the line's
    // end gives 40. A missing key gives 0, so a window that is gone yields an empty rectangle.
    const QString geometry = xdotoolOutput({"getwindowgeometry", "--shell", window});
    const auto value = [&geometry](const QString& key) {
        const int at = geometry.indexOf(key + "=");
        return at < 0 ? 0 : geometry.mid(at + key.size() + 1).section('\n', 0, 0).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

} // namespace

ProgramUnderX::ProgramUnderX(const QString& programDir)
    : programDir_(programDir), root_(std::make_unique<QTemporaryDir>()), process_(std::make_unique<QProcess>())
{
}

// The process has to end before the members go, since root_ deletes the folder it runs from.
ProgramUnderX::~ProgramUnderX() { stop(); }

QString ProgramUnderX::path(const QString& relative) const { return root_->filePath(relative); }

QString ProgramUnderX::appFolder() const { return path("Kelvra/App"); }

QString ProgramUnderX::data() const { return path("Data"); }

bool ProgramUnderX::prepare()
{
    if (!root_->isValid() || !QDir().mkpath(appFolder()))
        return false;
    // Only files directly in programDir_ are copied, no subfolders. QFile::copy() does not
    // overwrite, so a second prepare() on the same object fails at the first file.
    for (const QFileInfo& file : QDir(programDir_).entryInfoList(QDir::Files)) {
        const QString target = appFolder() + "/" + file.fileName();
        if (!QFile::copy(file.filePath(), target))
            return false;
        QFile::setPermissions(target, file.permissions());
    }
    if (!QFileInfo(appFolder() + "/KelvraPortable").isExecutable() || !QDir().mkpath(data()) ||
        !QDir().mkpath(path("run")))
        return false;
    // The runtime folder must be private, as the session's own is.
    QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This entry is the row that openRecentFolder() double-clicks in the chooser.
    PortableSettings used(appFolder());
    used.addRecentPath(data());
    return true;
}

QProcessEnvironment ProgramUnderX::environment() const
{
    // Inherited values such as DISPLAY stay; the ones inserted below replace any of the same name.
    // xcb keeps the program on X11, where xdotool can reach its windows, and the run and config
    // folders lie under the temporary root instead of the user's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_RUNTIME_DIR", path("run"));
    environment.insert("XDG_CONFIG_HOME", path("config"));
    environment.insert("KELVRA_REPORT_FIRST_FRAME", "1");
    // The update and alert checks go to a closed port of this machine, not to the service.
    environment.insert("KELVRA_LOOPBACK_ALERT_SERVICE", "http://127.0.0.1:9");
    return environment;
}

void ProgramUnderX::startProcess()
{
    // Lines left from an earlier run must not satisfy a waitForLine() on this one.
    output_.clear();
    process_->setProcessEnvironment(environment());
    // Keeps stderr out of the output searched for lines, so that errorOutput() can return it by
    // itself.
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(appFolder() + "/KelvraPortable", QStringList());
}

bool ProgramUnderX::start()
{
    startProcess();
    chooser_ = visibleWindowNamed("^KelvraPortable$");
    return !chooser_.isEmpty();
}

bool ProgramUnderX::launch()
{
    startProcess();
    return waitForFirstFrame();
}

// Needs the chooser_ id that start() stored. The double click goes to (120, 94) within that
// window.
bool ProgramUnderX::openRecentFolder()
{
    // The recent folder is the chooser's first row.
    return WindowDriver::xdotool({"mousemove", "--window", chooser_, "120", "94", "click", "--repeat", "2", "1"}) &&
           waitForFirstFrame();
}

bool ProgramUnderX::waitForFirstFrame()
{
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (clock.elapsed() < 60000 && process_->state() != QProcess::NotRunning) {
        process_->waitForReadyRead(200);
        // The reads are joined because the marker can arrive in two pieces, "first-" and then
        // "frame". Lines taken here are not put into output_.
        out += process_->readAllStandardOutput();
        if (out.contains("first-frame"))
            return true;
    }
    return false;
}

// Looks at complete lines only and keeps the unfinished rest in output_. A match also drops the
// lines before it: with "a\nready\nb\n" buffered, asking for "ready" returns "ready" and leaves
// "b\n". Without a match the buffer stays whole for the next call.
QByteArray ProgramUnderX::waitForLine(const QByteArray& text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        output_ += process_->readAllStandardOutput();
        for (int start = 0, end; (end = output_.indexOf('\n', start)) >= 0; start = end + 1) {
            const QByteArray line = output_.mid(start, end - start);
            if (line.contains(text)) {
                output_.remove(0, end + 1);
                return line;
            }
        }
        // Tested after the buffer was searched, so a timeout of 0 still makes one full pass.
        if (clock.elapsed() >= timeoutMs || process_->state() == QProcess::NotRunning)
            return {};
        process_->waitForReadyRead(20);
    }
}

bool ProgramUnderX::findMainWindow()
{
    // This program's own window: another one may run beside it on the same display.
    window_ = xdotoolOutput({"search", "--sync", "--onlyvisible", "--all", "--pid",
                             QString::number(process_->processId()), "--name", "^Kelvra$"})
                  .section('\n', 0, 0);
    return !window_.isEmpty() && focus();
}

// Raised as a window manager raises the window it gives the keyboard, so that clicks and
// pictures reach it when another program's window lies over it.
bool ProgramUnderX::focus() const
{
    return WindowDriver::xdotool({"windowraise", window_}) && WindowDriver::xdotool({"windowfocus", "--sync", window_});
}

bool ProgramUnderX::isRunning() const { return process_->state() == QProcess::Running; }

qint64 ProgramUnderX::processId() const { return process_->processId(); }

bool ProgramUnderX::clickAt(const QPoint& point) const
{
    return WindowDriver::xdotool(
        {"mousemove", "--window", window_, QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

bool ProgramUnderX::rightClickAt(const QPoint& point) const
{
    return WindowDriver::xdotool(
        {"mousemove", "--window", window_, QString::number(point.x()), QString::number(point.y()), "click", "3"});
}

bool ProgramUnderX::resize(int width, int height) const
{
    return WindowDriver::xdotool({"windowsize", "--sync", window_, QString::number(width), QString::number(height)});
}

bool ProgramUnderX::type(const QString& text, int delayMs) const
{
    return WindowDriver::xdotool({"type", "--delay", QString::number(delayMs), text});
}

bool ProgramUnderX::key(const QString& keys) const { return WindowDriver::xdotool({"key", keys}); }

QImage ProgramUnderX::windowShot() const
{
    // The area is cut from the screen, not from the window's own contents, so a window lying over
    // it appears in the picture.
    const QRect area = windowGeometry(window_);
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QVector<QImage> ProgramUnderX::watch(int durationMs) const
{
    QVector<QImage> frames;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < durationMs) {
        const QImage frame = windowShot();
        // Compared with the last kept frame only: a message that comes and goes gives three
        // pictures, before, during and after.
        if (frames.isEmpty() || frame != frames.last())
            frames.append(frame);
        QTest::qWait(100);
    }
    return frames;
}

bool ProgramUnderX::keep(const QString& folder, const QString& name, int settleMs)
{
    QTest::qWait(settleMs);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    return QDir().mkpath(folder) && !shot.isNull() && shot.save(QString("%1/%2.png").arg(folder, name));
}

bool ProgramUnderX::closeWindow() const
{
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    bool known = false;
    // xdotool prints the id as a decimal number. An empty window_ fails to convert, so closing
    // before findMainWindow() returns false.
    const Window window = window_.toULong(&known);
    if (!display || !known)
        return false;
    // The standard WM_DELETE_WINDOW message is a request that the program handles itself, unlike
    // killing its connection. Format 32 makes the server read the data as longs.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // True means only that the event was sent, not that the window closed.
    const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
    XFlush(display.get());
    return sent;
}

bool ProgramUnderX::sendSignal(int signalNumber) const
{
    const qint64 pid = process_->processId();
    // processId() is 0 when nothing runs, and kill() with pid 0 would signal the test's own
    // process group.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), signalNumber) == 0;
}

int ProgramUnderX::exitCode(int timeoutMs)
{
    if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(timeoutMs))
        return kStillRunning;
    // The two special results lie outside the 0 to 255 of a Unix exit status, so no real exit code
    // can be mistaken for them.
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : kEndedBySignal;
}

void ProgramUnderX::stop()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    // SIGTERM first, giving the program 15 seconds to shut down by itself; after SIGKILL the
    // second wait collects the ended process.
    process_->terminate();
    if (!process_->waitForFinished(15000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

// Reading empties the buffer, so a second call returns only what came since. Called after stop(),
// it includes what was written during shutdown.
QByteArray ProgramUnderX::errorOutput() { return process_->readAllStandardError(); }
