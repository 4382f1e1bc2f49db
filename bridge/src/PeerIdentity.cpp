/*
 * Identifies the process behind a UNIX socket from the kernel's credentials and its /proc link,
 * then compares its user and program with those expected. An unreadable link still gives an
 * identity, but with an empty executable, which isTrustedPeer refuses.
 */
#include "PeerIdentity.h"

#include <climits>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace Kelvra::Bridge {

std::optional<PeerIdentity> peerIdentity(int socketFd)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials ||
        credentials.pid <= 0)
        return std::nullopt;
    PeerIdentity peer;
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(credentials.pid) + "/exe";
    // readlink writes no NUL, so the string is built from the returned length.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0)
        peer.executable.assign(target, static_cast<std::size_t>(length));
    return peer;
}

bool isTrustedPeer(const PeerIdentity& peer, const std::vector<std::string>& programs)
{
    if (peer.uid != geteuid() || peer.executable.empty())
        return false;
    for (const auto& program : programs) {
        // The kernel's link holds a resolved path, so the expected one is resolved too; a program
        // that does not exist gives an empty string and is skipped.
        const std::string canonical = canonicalPath(program);
        if (!canonical.empty() && canonical == peer.executable)
            return true;
    }
    return false;
}

std::string canonicalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return {};
    return resolved;
}

} // namespace Kelvra::Bridge
