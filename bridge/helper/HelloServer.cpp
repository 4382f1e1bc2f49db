/*
 * Accepts local connections and hands each one to a worker, while the calling thread waits in a
 * single poll for clients and stop signals. The steps of the start depend on each other: the lock
 * comes first, then the signals are blocked, and only then is the old socket replaced. Stopping
 * goes the other way, closing the entrance before waiting for the workers.
 */
#include "HelloServer.h"

#include "HelloEndpoint.h"
#include "HelloSession.h"
#include "WorkerPool.h"
#include "utils/FileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace Kelvra::Bridge {
namespace {

// Returns an invalid descriptor on any failure. Call it only while holding the lock, because it
// removes whatever socket is at the path.
FileDescriptor listenOn(const std::string& path)
{
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // An equal length is refused as well, since the terminating null must fit into sun_path.
    if (path.size() >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.isValid())
        return {};
    // A socket left by a helper that died; the lock says that none is running now.
    ::unlink(path.c_str());
    // bind creates the socket file with the permissions that the umask leaves, here the owner's
    // only. The mask applies to the whole process, so it is put back at once.
    const mode_t previous = ::umask(077);
    const bool bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(previous);
    if (!bound || ::listen(fd.get(), 16) != 0)
        return {};
    return fd;
}

} // namespace

HelloServer::HelloServer(std::vector<std::string> trustedClients) : trustedClients_(std::move(trustedClients)) {}

int HelloServer::run()
{
    const auto path = helloSocketPath();
    if (!path) {
        std::cerr << "KelvraHello: no private runtime folder\n";
        return 1;
    }
    // The lock lasts as long as this descriptor, thus until run returns. The kernel also drops it
    // when the process dies, so a leftover lock file doesn't block the next start.
    FileDescriptor lock(::open((*path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.isValid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        std::cerr << "KelvraHello: another helper serves " << *path << "\n";
        return 1;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // Blocked before any worker exists, so that only the signal descriptor receives them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    FileDescriptor signalFd(::signalfd(-1, &signals, SFD_CLOEXEC));

    FileDescriptor listener = listenOn(*path);
    if (!signalFd.isValid() || !listener.isValid()) {
        std::cerr << "KelvraHello: cannot serve " << *path << "\n";
        return 1;
    }

    // Shared with the jobs, each of which holds a reference and lowers the count when its session
    // ends.
    auto sessions = std::make_shared<std::atomic<int>>(0);
    for (;;) {
        struct pollfd entries[2] = {{listener.get(), POLLIN, 0}, {signalFd.get(), POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Looked at before the listener, so a stop wins over a client that arrives at the same
        // moment.
        if (entries[1].revents)
            break;
        if (!(entries[0].revents & POLLIN))
            continue;
        FileDescriptor connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        // Above the limit the connection is dropped without a reply, and the loop goes on.
        if (!connection.isValid() || sessions->load() >= MaxSessions)
            continue;
        auto session = std::make_shared<HelloSession>(std::move(connection), trustedClients_);
        // Counted before the hand-over, so the next pass already sees this session. Either the job
        // or the branch for a refused job takes it off again.
        sessions->fetch_add(1);
        if (!WorkerPool::instance().run([session, sessions]() {
                session->run();
                sessions->fetch_sub(1);
            }))
            sessions->fetch_sub(1);
    }

    // Closed and unlinked before the join, so no new client can connect while running sessions
    // finish.
    listener.reset();
    ::unlink(path->c_str());
    WorkerPool::instance().stopAndJoin();
    return 0;
}

} // namespace Kelvra::Bridge
