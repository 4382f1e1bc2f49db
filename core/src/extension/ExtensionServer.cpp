#include "extension/ExtensionServer.h"

#include <algorithm>

namespace Kelvra {

ExtensionServer& ExtensionServer::getInstance()
{
    static ExtensionServer* server = new ExtensionServer();
    return *server;
}

void ExtensionServer::registerClient(const std::string& name, Sender send)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.push_back({name, std::move(send)});
}

void ExtensionServer::unregisterClient(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [&](const Client& c) { return c.name == name; }),
                   clients_.end());
}

void ExtensionServer::disconnectClient(const std::string& name)
{
    Sender send;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client& c) { return c.name == name; });
        if (it == clients_.end())
            return;
        send = it->send;
    }
    // Sent outside the lock: the client's send may unregister it.
    if (send)
        send("disconnect");
}

} // namespace Kelvra
