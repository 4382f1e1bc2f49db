#pragma once

#include <cstdint>
#include <string>

namespace Kelvra {

// The far end of one extension connection: made by the listener, completed by
// the browser validation.
struct PeerInfo {
    int32_t processId = -1;
    std::string processPath;
    std::string processName;
    std::string peerAddress;
    int32_t peerPort = -1;
    std::string origin;
    bool resolved = false;
    bool broker = false;
    std::string codeSignature;
    std::string listeningAddress;
    // The program's end of the connection, which names the peer's socket exactly.
    int32_t serverPort = -1;
};

} // namespace Kelvra
