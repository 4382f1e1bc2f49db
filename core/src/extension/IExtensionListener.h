#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Kelvra {

class IExternalServer;

// The transport of the extension channel as the server sees it.
class IExtensionListener {
public:
    using StartedCallback = std::function<void(int32_t port)>;
    using Task = std::function<void()>;

    virtual ~IExtensionListener() = default;
    virtual void setServer(IExternalServer* server) = 0;
    virtual void closeConnection(const std::string& connectionId) = 0;
    // Queues the text for the connection; false when it is unknown or closed.
    virtual bool sendMessage(const std::string& connectionId, const std::string& text) = 0;
    virtual void startListening(int32_t firstPort, int32_t lastPort, const std::string& interfaceAddress,
                                StartedCallback started, const std::string& hostName) = 0;
    virtual bool stopListening() = 0;
    virtual int32_t getPort() const = 0;
    // Runs the task on the listener's own thread, between two service passes.
    virtual bool post(Task task) = 0;
};

} // namespace Kelvra
