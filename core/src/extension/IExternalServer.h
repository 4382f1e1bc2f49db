#pragma once

#include <memory>
#include <string>

namespace Kelvra {

class IExtensionListener;
struct PeerInfo;

// What the listener reports to the extension server, all on the listener's thread.
class IExternalServer {
public:
    virtual ~IExternalServer() = default;
    // The reply text; empty: nothing is sent.
    virtual std::string messageReceived(const std::string& connectionId, const std::string& message) = 0;
    virtual void connected(const std::string& connectionId, std::shared_ptr<PeerInfo> peer,
                           IExtensionListener* listener) = 0;
    virtual void disconnected(const std::string& connectionId) = 0;
    // Whether the connection has paired: it is then held to the larger limits.
    virtual bool isPaired(const std::string& connectionId) = 0;
    virtual void stopped(IExtensionListener* listener) = 0;
    // The listener's task ended without binding any port of its range.
    virtual void startFailed(IExtensionListener* listener) = 0;
};

} // namespace Kelvra
