/*
 * Prepares for a fatal signal while the process is still healthy, then writes a crash report from
 * inside the signal handler. installCrashWriter fills the static path, header and alternate stack
 * and only then registers handleFatalSignal, which reads those buffers and passes the signal to
 * writeReport. The report goes out through small helpers built on plain write calls, because the
 * heap and its locks may be broken or held at that moment. The path is fixed at installation, so a
 * process has one report file at most.
 */
#include "shell/crash/CrashWriter.h"

#include "utils/Uuid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Upper bound of the frame array on the handler's stack; of a deeper call chain the innermost 64
// frames are recorded.
constexpr int kMaxFrames = 64;
constexpr size_t kPathSize = 4096;
constexpr size_t kHeaderSize = 512;

// Everything the handler needs is prepared beforehand: it may only use async-signal-safe calls.
char g_path[kPathSize];
char g_header[kHeaderSize];
std::atomic<bool> g_installed{false};
// Set by the handler before it writes. Another of the signals can arrive during the report, for
// example a SIGSEGV while a SIGABRT is being described; it then skips writing and goes straight to
// raise.
volatile std::sig_atomic_t g_writing = 0;
// 64 KiB of static memory, so a crash by stack overflow still leaves the handler room to run. The
// frame array and the 1 KiB line buffer of copyModuleMap must fit in it.
alignas(16) char g_altStack[1 << 16];

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "?";
    }
}

// write may take fewer bytes than asked, so the loop advances by what was accepted. An error ends
// the output quietly, since a handler has nobody to report it to.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void put(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Fills the buffer from its end, as the lowest digit comes first: 255 in base 16 gives 'f', then
// 'f', printed as "ff". The do-while makes 0 print as "0". A 64-bit value takes at most 20 digits
// in base 10 and 16 in base 16, which fits; base 2 would not.
void putNumber(int fd, unsigned long long value, int base)
{
    char buffer[32];
    size_t i = sizeof(buffer);
    buffer[--i] = '\0';
    do {
        const unsigned digit = static_cast<unsigned>(value % static_cast<unsigned>(base));
        buffer[--i] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= static_cast<unsigned>(base);
    } while (value != 0 && i > 0);
    put(fd, buffer + i);
}

// Only file-backed mappings (the program and its libraries): their address ranges place the
// backtrace's frames; anonymous memory, the heap and the stack are left out.
void copyModuleMap(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char line[1024];
    size_t used = 0;
    char c;
    while (::read(maps, &c, 1) == 1) {
        // The last slot is kept for the terminator that strchr needs; what a line has beyond 1023
        // bytes is dropped.
        if (used < sizeof(line) - 1)
            line[used++] = c;
        if (c != '\n')
            continue;
        line[used] = '\0';
        // A mapping of a file shows its path, hence a slash; entries such as "[heap]" or those
        // without a name have none.
        if (std::strchr(line, '/')) [[maybe_unused]]
            ssize_t n = ::write(fd, line, used);
        used = 0;
    }
    ::close(maps);
}

void writeReport(int sig, const siginfo_t* info)
{
    // O_EXCL refuses a file that already exists, and mode 0600 lets only the owner read the
    // report. The folder must exist by now, as it is not created here; if the open fails there is
    // no report.
    const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    put(fd, g_header);
    put(fd, "Signal: ");
    putNumber(fd, static_cast<unsigned long long>(sig), 10);
    put(fd, " (");
    put(fd, signalName(sig));
    put(fd, ")\nCode: ");
    // si_code can be negative. Going through unsigned keeps it at 32 bits, so -6 is printed as
    // 4294967290.
    putNumber(fd, static_cast<unsigned long long>(static_cast<unsigned>(info ? info->si_code : 0)), 10);
    put(fd, "\nFault address: 0x");
    putNumber(fd, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
    put(fd, "\n\nBacktrace:\n");
    void* frames[kMaxFrames];
    // Paired with backtrace_symbols_fd, which writes straight to the descriptor; backtrace_symbols
    // would allocate its result.
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    put(fd, "\nModules:\n");
    copyModuleMap(fd);
    ::fsync(fd);
    ::close(fd);
}

void handleFatalSignal(int sig, siginfo_t* info, void*)
{
    if (g_writing == 0) {
        g_writing = 1;
        writeReport(sig, info);
    }
    // The handler was reset on entry: the default action ends the process (the faulting
    // instruction runs again, abort raises again, an explicit raise needs this one).
    ::raise(sig);
}

} // namespace

bool installCrashWriter(const QString& folder, const QString& programVersion)
{
    // The atomic exchange lets one caller through even if two threads call at once.
    if (g_installed.exchange(true))
        return false;
    const QByteArray path =
        QFile::encodeName(QDir(folder).filePath(QString::fromStdString(Kelvra::newUuidString()) + ".dmp"));
    const QByteArray header = QStringLiteral("Kelvra crash report\nProgram: %1 %2\nProcess: %3\n\n")
                                  .arg(QCoreApplication::applicationName(), programVersion)
                                  .arg(QCoreApplication::applicationPid())
                                  .toUtf8();
    // The buffers are static and so start zeroed; copying at most size - 1 bytes leaves a final
    // terminator in place. This must precede the sigaction calls, or an early crash would find an
    // empty path.
    std::strncpy(g_path, path.constData(), kPathSize - 1);
    std::strncpy(g_header, header.constData(), kHeaderSize - 1);

    // The first backtrace loads the unwinder; inside the handler that would allocate.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    // The alternate stack is a setting of the calling thread.
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &handleFatalSignal;
    // SA_SIGINFO supplies the code and address, SA_ONSTACK selects the stack above, and
    // SA_RESETHAND restores the default action on entry, without which the raise at the handler's
    // end would call the handler again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    return true;
}

QString crashReportContentsText()
{
    return QCoreApplication::translate(
        "CrashReportDialog",
        "The report holds the kind of error, the place in the program where it happened, the list of "
        "the program's modules, the program's version, the operating system, the system language and the "
        "computer's manufacturer and model. It holds nothing of the program's memory, so none of your "
        "items or passwords.");
}
