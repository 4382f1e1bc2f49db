#pragma once

#include "extension/ChannelLimits.h"
#include "extension/IExtensionListener.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct lws;
struct lws_context;

namespace Kelvra {

// The local WebSocket server of the extension channel on libwebsockets: one
// protocol "default", the first free port of a range, messages reassembled
// from their fragments. libwebsockets is touched only on the listener's own
// thread: other threads queue their texts and tasks and wake the service loop.
class WebsocketListener : public IExtensionListener, public std::enable_shared_from_this<WebsocketListener> {
public:
    enum class RunningState : int32_t { Stopped = 0, Stopping = 1, Starting = 2, Running = 3 };
    static constexpr size_t kFrameBytes = 65536;

    WebsocketListener();
    ~WebsocketListener() override;

    void setServer(IExternalServer* server) override { server_ = server; }
    // Before startListening.
    void setLimits(const ChannelLimits& limits) { limits_ = limits; }
    void closeConnection(const std::string& connectionId) override;
    bool sendMessage(const std::string& connectionId, const std::string& text) override;
    void startListening(int32_t firstPort, int32_t lastPort, const std::string& interfaceAddress,
                        StartedCallback started, const std::string& hostName) override;
    bool stopListening() override;
    int32_t getPort() const override { return port_.load(); }
    bool post(Task task) override;

    RunningState runningState() const { return static_cast<RunningState>(state_.load()); }
    // Blocks until the listening task has ended (tests and shutdown).
    void waitUntilFinished();

    // One libwebsockets event, on the listener's thread (called by the protocol callback only).
    int onEvent(lws* wsi, int reason, void* in, size_t len);

private:
    struct Session {
        lws* wsi = nullptr;
        std::string id;
        std::deque<std::string> outgoing;
        size_t sentOfFront = 0;
        std::string incoming;
        bool closeRequested = false;
        bool closed = false;
        // Owner of the peer's socket; -1 when the TCP table did not name one.
        int64_t uid = -1;
        bool paired = false;
        bool receivingPaused = false;
        // When the first complete message came; unset before it.
        std::chrono::steady_clock::time_point firstMessage{};
    };
    // A connection accepted whose opening handshake has not completed yet.
    struct Accepted {
        int64_t uid = -1;
        std::chrono::steady_clock::time_point at;
    };
    using SessionPtr = std::shared_ptr<Session>;

    void run(int32_t firstPort, int32_t lastPort, std::string interfaceAddress, StartedCallback started,
             std::string hostName);
    bool start(int32_t port, const std::string& interfaceAddress, const std::string& hostName);
    void stop();
    void wake();
    SessionPtr sessionById(const std::string& id);
    SessionPtr sessionByWsi(lws* wsi);

    bool admit(int fd);
    void onEstablished(const SessionPtr& session);
    void afterMessage(const SessionPtr& session);
    void restartUnpairedTimer(const SessionPtr& session);
    void onReceive(const SessionPtr& session, const void* data, size_t len);
    int onWritable(const SessionPtr& session);
    void onClosed(const SessionPtr& session);
    void runPostedTasks();

    IExternalServer* server_ = nullptr;
    ChannelLimits limits_;
    std::future<void> task_;
    std::atomic<int32_t> state_{static_cast<int32_t>(RunningState::Stopped)};
    std::atomic<int32_t> port_{0};
    std::string hostName_;

    // Guards the context pointer against the loop destroying it while another thread wakes it.
    std::mutex contextMutex_;
    lws_context* context_ = nullptr;

    // Guards both session maps, every session's queues and flags, and the posted tasks.
    std::mutex mutex_;
    std::map<std::string, SessionPtr> sessionsById_;
    std::map<lws*, SessionPtr> sessionsByWsi_;
    std::vector<Task> tasks_;
    // Listener thread only: accepted sockets by descriptor, until established.
    std::map<int, Accepted> accepted_;
    std::vector<unsigned char> frame_;
};

} // namespace Kelvra
