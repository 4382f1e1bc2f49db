/*
 * Tracks the running listeners and, for each connection id, a client and the listener it arrived
 * on, all guarded by one mutex. A listener reports a new connection, which registers and greets a
 * client; later messages are looked up by id and answered by that client. Calls that act on a
 * client from elsewhere go through postToClient, which queues them on the owning listener. The
 * mutex is not recursive, so client calls, posts and notifications happen after it is released.
 */
#include "extension/ExtensionServer.h"

#include "extension/IExtensionListener.h"
#include "extension/WebsocketListener.h"
#include "notify/NotificationManager.h"
#include "utils/Log.h"

#include <algorithm>

namespace Kelvra {

namespace {
constexpr const char* kTag = "ExtensionServer";
}

ExtensionServer& ExtensionServer::getInstance()
{
    // Allocated once and never deleted, so its destructor does not run at program exit.
    static ExtensionServer* server = new ExtensionServer();
    return *server;
}

void ExtensionServer::startServer(int32_t firstPort, int32_t lastPort, const std::string& interfaceAddress,
                                  StartedCallback started, std::string hostName)
{
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionServer::startServer";
    auto listener = std::make_shared<WebsocketListener>();
    listener->setServer(this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // limits_ is read under the lock because setLimits can replace it at the same time.
        listener->setLimits(limits_);
    }
    std::vector<std::shared_ptr<IExtensionListener>> finished;
    {
        // Listed before its task starts, so that a task failing at once finds it to retire.
        std::lock_guard<std::mutex> lock(mutex_);
        listeners_.push_back(listener);
        // Collects listeners retired since the last start. They wait here because retire runs
        // inside the listener's own notification, where destroying it would make its task wait for
        // itself.
        finished.swap(stoppedListeners_);
    }
    // Destroyed outside the lock: a listener waits for its task to end.
    finished.clear();
    // Called without the lock, so that a start failing at once can enter retire, which takes the
    // same mutex.
    listener->startListening(firstPort, lastPort, interfaceAddress, std::move(started), hostName);
}

// Only asks the listeners to stop; each leaves the list when it reports back through stopped, so
// listenerCount may not drop at once.
void ExtensionServer::stopServer()
{
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionServer::stopServer";
    std::vector<std::shared_ptr<IExtensionListener>> running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The loop runs on a copy, since retire locks mutex_ and erases from listeners_. The
        // copied pointers also keep each listener alive during its call.
        running = listeners_;
    }
    for (const auto& listener : running)
        listener->stopListening();
}

size_t ExtensionServer::listenerCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return listeners_.size();
}

// The shared pointer keeps the client alive for the caller even if the connection is removed
// meanwhile.
std::shared_ptr<ExtensionClient> ExtensionServer::getClient(const std::string& connectionId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = clients_.find(connectionId);
    return it == clients_.end() ? nullptr : it->second;
}

// Returns false for an unknown id, otherwise what the listener's post returns. True does not prove
// that the call ran.
bool ExtensionServer::postToClient(const std::string& connectionId, std::function<void(ExtensionClient&)> call)
{
    IExtensionListener* listener = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = clientListeners_.find(connectionId);
        if (it == clientListeners_.end())
            return false;
        listener = it->second;
    }
    return listener->post([this, connectionId, call = std::move(call)] {
        // Looked up again when the task runs: if the connection has gone by then, the call is
        // skipped.
        if (const auto client = getClient(connectionId))
            call(*client);
    });
}

std::string ExtensionServer::getClientInfo(const std::string& connectionId)
{
    const auto client = getClient(connectionId);
    return client ? client->browserInfoJson() : std::string();
}

void ExtensionServer::endSessionsWhere(std::function<bool(const ExtensionClient&)> test)
{
    // The ids are gathered first because postToClient locks mutex_ itself. A connection that
    // closes in between is simply passed over.
    std::vector<std::string> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : clients_)
            ids.push_back(entry.first);
    }
    // All posted tasks share this one test, which may run on several listener threads, so it must
    // not change state of its own.
    auto shared = std::make_shared<std::function<bool(const ExtensionClient&)>>(std::move(test));
    for (const auto& id : ids) {
        postToClient(id, [shared](ExtensionClient& client) {
            if ((*shared)(client))
                client.endSession();
        });
    }
}

void ExtensionServer::disconnectBrowser(const std::string& browserPath)
{
    // An empty path would match every client whose own path is empty, so it ends none.
    if (browserPath.empty())
        return;
    endSessionsWhere([browserPath](const ExtensionClient& client) { return client.browserPath() == browserPath; });
}

bool ExtensionServer::handlePin(const std::string& connectionId, const SecureString& pin)
{
    // The task may run after the caller's PIN is gone. Sharing one copy also avoids duplicating
    // the PIN whenever the task object is copied.
    auto copy = std::make_shared<SecureString>(pin);
    return postToClient(connectionId, [copy](ExtensionClient& client) { client.handlePin(*copy); });
}

bool ExtensionServer::browserVerified(const std::string& connectionId)
{
    return postToClient(connectionId, [](ExtensionClient& client) { client.browserVerified(); });
}

bool ExtensionServer::handleUnlockResult(const std::string& connectionId, bool unlocked)
{
    return postToClient(connectionId, [unlocked](ExtensionClient& client) { client.handleUnlockResult(unlocked); });
}

void ExtensionServer::setRequestHandler(ExtensionClient::RequestHandler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    requestHandler_ = std::move(handler);
}

ExtensionClient::RequestHandler ExtensionServer::requestHandler() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requestHandler_;
}

void ExtensionServer::setApplicationStateProvider(std::function<int()> provider)
{
    std::lock_guard<std::mutex> lock(mutex_);
    applicationState_ = std::move(provider);
}

int ExtensionServer::applicationState() const
{
    std::function<int()> provider;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied out so that the provider runs unlocked and may itself call this server.
        provider = applicationState_;
    }
    return provider ? provider() : 0;
}

void ExtensionServer::disconnectClient(const std::string& name)
{
    // A browser in the middle of proving the pairing is ended too, not only a paired one.
    endSessionsWhere([name](const ExtensionClient& client) { return client.storedPairing() == name; });
}

void ExtensionServer::disconnectAllPaired()
{
    endSessionsWhere([](const ExtensionClient& client) { return !client.storedPairing().empty(); });
}

void ExtensionServer::setLimits(const ChannelLimits& limits)
{
    std::lock_guard<std::mutex> lock(mutex_);
    limits_ = limits;
}

bool ExtensionServer::isPaired(const std::string& connectionId)
{
    const auto client = getClient(connectionId);
    // Stricter than the storedPairing tests above: a client still proving its pairing does not
    // count, nor does an unknown id.
    return client && client->state() == ExtensionClient::ClientState::Paired;
}

std::string ExtensionServer::messageReceived(const std::string& connectionId, const std::string& message)
{
    const auto client = getClient(connectionId);
    // An unknown id gives an empty reply.
    return client ? client->processMessage(message) : std::string();
}

void ExtensionServer::connected(const std::string& connectionId, std::shared_ptr<PeerInfo> peer,
                                IExtensionListener* listener)
{
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionServer::connected" << connectionId;
    auto client = std::make_shared<ExtensionClient>(connectionId, listener, std::move(peer));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both maps change under one lock, and before the greeting goes out, so an answer to it
        // finds its client.
        clients_[connectionId] = client;
        clientListeners_[connectionId] = listener;
    }
    client->sendMessage(client->buildGreeting());
}

void ExtensionServer::disconnected(const std::string& connectionId)
{
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionServer::disconnected" << connectionId;
    std::shared_ptr<ExtensionClient> client;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = clients_.find(connectionId);
        if (it != clients_.end()) {
            client = it->second;
            clients_.erase(it);
        }
        // From here postToClient returns false for this id, and tasks already queued find no
        // client.
        clientListeners_.erase(connectionId);
    }
    // The client is destroyed here, outside the lock, unless another holder keeps it.
}

// Moves the listener from the running list to the stopped one, keeping it alive until the next
// start. A repeated call finds nothing and changes nothing.
void ExtensionServer::retire(IExtensionListener* listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                 [&](const std::shared_ptr<IExtensionListener>& l) { return l.get() == listener; });
    if (it != listeners_.end()) {
        stoppedListeners_.push_back(*it);
        listeners_.erase(it);
    }
}

void ExtensionServer::stopped(IExtensionListener* listener)
{
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionServer::stopped";
    retire(listener);
    // Sent after retiring, so a receiver that asks for listenerCount no longer sees this listener.
    NotificationManager::instance().notify("ServerNotification", "Stopped", "{}", "primary");
}

void ExtensionServer::startFailed(IExtensionListener* listener)
{
    // Nothing listens: the channel is reported off, not left looking on.
    KLOG(LogWarning, kTag) << "the extension channel could not bind a port";
    retire(listener);
    // Same event as a normal stop; only the "error" key in the payload, "{}" otherwise, tells them
    // apart.
    NotificationManager::instance().notify("ServerNotification", "Stopped", R"({"error":"no free port"})", "primary");
}

bool ExtensionServer::sendToClient(const std::string& connectionId, const std::string& command, nlohmann::json payload)
{
    // Copies of the task share this one payload instead of duplicating the JSON.
    auto shared = std::make_shared<nlohmann::json>(std::move(payload));
    return postToClient(connectionId,
                        [command, shared](ExtensionClient& client) { client.sendMessage(command, *shared); });
}

} // namespace Kelvra
