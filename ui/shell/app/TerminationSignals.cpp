#include "shell/app/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pair's ends: [0] written by the handler, [1] read by the application thread.
// They live as long as the process, since a signal can arrive at any time.
int gPair[2] = {-1, -1};
std::atomic<bool> gInstalled{false};

extern "C" void writeSignalNumber(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request to quit; the byte may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(gPair[0], &number, 1);
    errno = saved;
}

bool openPair()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPair) != 0)
        return false;
    for (const int fd : gPair)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (gInstalled.exchange(true))
        return;
    if (gPair[0] < 0 && !openPair()) {
        gInstalled = false;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(gPair[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = &writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // From here on a signal ends the process the default way again; the pair stays open
    // for a handler that is running right now.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    notifier_.reset();
    gInstalled = false;
}

void TerminationSignals::readSignal()
{
    unsigned char number = 0;
    int last = 0;
    while (::read(gPair[1], &number, 1) == 1)
        last = number;
    if (last == 0)
        return;
    requested_ = true;
    emit terminationRequested(last);
    QCoreApplication::exit(0);
}
