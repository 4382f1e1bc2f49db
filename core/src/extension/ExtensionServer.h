#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvra {

// The browser-extension channel's register of connected clients, each under
// the name it paired with (or the path of its browser program). The channel
// itself registers a client's send function when it connects; what the core
// asks of the register is that a removed pairing ends its connection.
class ExtensionServer {
public:
    using Sender = std::function<void(const std::string& message)>;

    static ExtensionServer& getInstance();

    ExtensionServer(const ExtensionServer&) = delete;
    ExtensionServer& operator=(const ExtensionServer&) = delete;

    void registerClient(const std::string& name, Sender send);
    void unregisterClient(const std::string& name);
    // Sends "disconnect" to the first client registered under `name`; nothing when none is.
    void disconnectClient(const std::string& name);

private:
    ExtensionServer() = default;

    struct Client {
        std::string name;
        Sender send;
    };
    std::mutex mutex_;
    std::vector<Client> clients_;
};

} // namespace Kelvra
