#pragma once

#include "extension/ChannelLimits.h"
#include "extension/ExtensionClient.h"
#include "extension/IExternalServer.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

class IExtensionListener;

// The browser-extension channel: starts and stops the WebSocket listeners,
// keeps one client per connection and hands each message to its client.
// The channel's own calls arrive on the listener thread; calls from other
// threads that act on a client are posted to that thread.
class ExtensionServer : public IExternalServer {
public:
    using StartedCallback = std::function<void(int32_t port)>;

    static ExtensionServer& getInstance();

    ExtensionServer(const ExtensionServer&) = delete;
    ExtensionServer& operator=(const ExtensionServer&) = delete;

    void startServer(int32_t firstPort, int32_t lastPort, const std::string& interfaceAddress, StartedCallback started,
                     std::string hostName);
    void stopServer();
    std::shared_ptr<ExtensionClient> getClient(const std::string& connectionId);
    // {"name","path","pid"} of the connection's browser; empty when there is no such client.
    std::string getClientInfo(const std::string& connectionId);
    // Ends every live connection from that browser program, told "disconnect" first.
    void disconnectBrowser(const std::string& browserPath);

    // The assistant's answers for one connection, run on its listener's thread.
    bool handlePin(const std::string& connectionId, const SecureString& pin);
    bool browserVerified(const std::string& connectionId);
    bool handleUnlockResult(const std::string& connectionId, bool unlocked);

    // Takes the decrypted requests of paired extensions in place of the command processor (tests).
    void setRequestHandler(ExtensionClient::RequestHandler handler);
    ExtensionClient::RequestHandler requestHandler() const;
    // The command layer's application state (0 to 6); 0 until one is installed.
    void setApplicationStateProvider(std::function<int()> provider);
    int applicationState() const;

    // Ends every live connection paired under that identity or proving it, told "disconnect" first.
    void disconnectClient(const std::string& name);
    // Ends every live paired connection and every one proving a stored pairing.
    void disconnectAllPaired();
    // The limits of the listeners started from now on.
    void setLimits(const ChannelLimits& limits);

    // IExternalServer, on the listener thread.
    std::string messageReceived(const std::string& connectionId, const std::string& message) override;
    void connected(const std::string& connectionId, std::shared_ptr<PeerInfo> peer,
                   IExtensionListener* listener) override;
    void disconnected(const std::string& connectionId) override;
    bool isPaired(const std::string& connectionId) override;
    void stopped(IExtensionListener* listener) override;
    void startFailed(IExtensionListener* listener) override;

    // An encrypted message to a connection, from any thread; false when there is no such connection.
    bool sendToClient(const std::string& connectionId, const std::string& command, nlohmann::json payload);

    // Listeners still running (tests).
    size_t listenerCount() const;

private:
    ExtensionServer() = default;
    ~ExtensionServer() override = default;
    bool postToClient(const std::string& connectionId, std::function<void(ExtensionClient&)> call);
    void retire(IExtensionListener* listener);
    // Ends, on its listener's thread, every connection whose client the test picks there.
    void endSessionsWhere(std::function<bool(const ExtensionClient&)> test);
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<IExtensionListener>> listeners_;
    std::vector<std::shared_ptr<IExtensionListener>> stoppedListeners_;
    std::map<std::string, std::shared_ptr<ExtensionClient>> clients_;
    std::map<std::string, IExtensionListener*> clientListeners_;
    ExtensionClient::RequestHandler requestHandler_;
    std::function<int()> applicationState_;
    ChannelLimits limits_;
};

} // namespace Kelvra
