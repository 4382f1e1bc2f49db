#pragma once

#include <chrono>
#include <cstddef>

namespace Kelvra {

// What one listener of the extension channel grants its peers. A peer that has
// not paired gets little: its messages are pairing steps of a few kilobytes, and
// it is closed when it completes no message for a while.
struct ChannelLimits {
    // Longest message of a connection before and after it paired; a longer one closes it.
    size_t unpairedMessageBytes = 64u * 1024u;
    size_t pairedMessageBytes = 16u * 1024u * 1024u;
    // Replies waiting for a peer that does not read them: at this many the peer's
    // messages are no longer read until half of them went out.
    size_t queuedMessages = 64;
    // Open connections of one user (the owner of the peer's socket) and of all users.
    int connectionsPerUser = 16;
    int connections = 64;
    // A connection that has not paired is closed after this long without a complete message,
    // and at the latest this long after its first one, however often it sends.
    std::chrono::seconds unpairedIdle{300};
    std::chrono::seconds pairingTime{300};
    // Time to complete the opening handshake.
    std::chrono::seconds handshake{10};
};

} // namespace Kelvra
