#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Kelvra::Bridge {

// Who is at the other end of a connected UNIX socket, as the kernel recorded it.
struct PeerIdentity {
    pid_t pid = 0;
    uid_t uid = 0;
    std::string executable; // /proc/<pid>/exe; empty when it cannot be read
};

std::optional<PeerIdentity> peerIdentity(int socketFd);

// The same user as this process, running one of the given programs (compared as canonical
// paths; a program whose file was replaced or deleted since it started does not match).
bool isTrustedPeer(const PeerIdentity& peer, const std::vector<std::string>& programs);

std::string canonicalPath(const std::string& path);

} // namespace Kelvra::Bridge
