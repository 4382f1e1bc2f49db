/*
 * Runs a WebSocket server with libwebsockets on one background task, which alone touches the
 * library's connections. Events reach onEvent, which keeps a Session for each open connection and
 * hands whole messages to server_; its replies are queued and leave frame by frame in onWritable.
 * Other threads only add to queues or set flags under mutex_ and then call wake, upon which the
 * loop runs posted tasks and asks for writable callbacks. The running state goes from Stopped
 * through Starting, Running and Stopping back to Stopped, and contextMutex_ keeps the context
 * alive while another thread wakes it.
 */
#include "extension/WebsocketListener.h"

#include "extension/IExternalServer.h"
#include "extension/PeerInfo.h"
#include "extension/ProcessTable.h"
#include "utils/AppExiting.h"
#include "utils/Log.h"
#include "utils/ThreadSignalStack.h"
#include "utils/Uuid.h"

#include <libwebsockets.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace Kelvra {

namespace {

constexpr const char* kTag = "WebsocketListener";
constexpr const char* kProtocolName = "default";
constexpr unsigned kProtocolId = 442;
constexpr lws_usec_t kServicePass = 500 * LWS_US_PER_MS;

// The service loop wakes at least this often to see a stop request or the exit flag.
struct ServiceTick {
    lws_sorted_usec_list_t sul; // first member: the callback gets its address
    lws_context* context = nullptr;
};

// A scheduled callback fires once, so it has to schedule itself again. Without it lws_service
// could sleep through an exit flag that nobody announces with wake.
void tick(lws_sorted_usec_list_t* sul)
{
    auto* t = reinterpret_cast<ServiceTick*>(sul);
    lws_sul_schedule(t->context, 0, &t->sul, tick, kServicePass);
}

// Leads from the library's plain function callback to the listener, which start stored as the
// context's user pointer. Events without a connection or listener are answered with 0, meaning
// carry on.
int protocolCallback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t len)
{
    lws_context* context = wsi ? lws_get_context(wsi) : nullptr;
    auto* self = context ? static_cast<WebsocketListener*>(lws_context_user(context)) : nullptr;
    return self ? self->onEvent(wsi, reason, in, len) : 0;
}

// The per-connection size is 0 because sessions live in the listener's own maps. kFrameBytes is
// the receive buffer, so a longer message arrives in pieces that onReceive joins. The empty entry
// ends the list.
const lws_protocols kProtocols[] = {
    {kProtocolName, &protocolCallback, 0, WebsocketListener::kFrameBytes, kProtocolId, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// Numeric address and port of one end of a socket.
bool socketEnd(int fd, bool peer, std::string* address, int32_t* port)
{
    // Large enough for an IPv4 or an IPv6 address; the family the kernel fills in decides how it
    // is read.
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* sa = reinterpret_cast<sockaddr*>(&storage);
    if ((peer ? getpeername(fd, sa, &length) : getsockname(fd, sa, &length)) != 0)
        return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        // Ports are in network byte order: the bytes 0x1F 0x90 become 8080 through ntohs.
        const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        *port = ntohs(in->sin_port);
    } else if (storage.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        *port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    *address = text;
    return true;
}

bool isInternetSocket(int fd)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return false;
    return storage.ss_family == AF_INET || storage.ss_family == AF_INET6;
}

} // namespace

WebsocketListener::WebsocketListener()
{
    static std::once_flag quiet;
    // The library's own lines (a port already taken, among them) go to our log at debug level.
    std::call_once(quiet, [] {
        // The log function is global to the process, hence the once_flag. The library ends its
        // lines with a newline, which is cut off here.
        lws_set_log_level(LLL_ERR | LLL_WARN, [](int, const char* line) {
            std::string text(line ? line : "");
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            KLOG(LogDebug, "libwebsockets") << text;
        });
    });
    // lws_write puts the frame header into the LWS_PRE bytes before the payload, so the buffer
    // needs that room in front.
    frame_.resize(LWS_PRE + kFrameBytes);
}

WebsocketListener::~WebsocketListener()
{
    stopListening();
    // The task uses this object's members, so it must have ended before they are destroyed.
    waitUntilFinished();
    std::lock_guard<std::mutex> lock(contextMutex_);
    // stop clears context_, so one is left here only when the loop returned early because the
    // application was exiting.
    if (context_)
        lws_context_destroy(context_);
}

// Returns at once if nothing was started. Must not be called on the loop's own thread, which would
// then wait for itself.
void WebsocketListener::waitUntilFinished()
{
    if (task_.valid())
        task_.wait();
}

// Returns before a port is bound; the outcome comes through started or through
// server_->startFailed, both on the new thread. Assigning task_ blocks while an earlier task is
// still running, as futures from std::async wait for their task when released.
void WebsocketListener::startListening(int32_t firstPort, int32_t lastPort, const std::string& interfaceAddress,
                                       StartedCallback started, const std::string& hostName)
{
    task_ = std::async(std::launch::async, &WebsocketListener::run, this, firstPort, lastPort, interfaceAddress,
                       std::move(started), hostName);
}

// Only asks the loop to end; waitUntilFinished tells when it has. Gives false in every state but
// Running, so a second call has no effect.
bool WebsocketListener::stopListening()
{
    int32_t running = static_cast<int32_t>(RunningState::Running);
    if (!state_.compare_exchange_strong(running, static_cast<int32_t>(RunningState::Stopping)))
        return false;
    wake();
    return true;
}

// Can be called from any thread. The library answers with LWS_CALLBACK_EVENT_WAIT_CANCELLED on the
// loop thread, where runPostedTasks picks up what was queued. Holding the lock keeps stop from
// destroying the context between the test and the call.
void WebsocketListener::wake()
{
    std::lock_guard<std::mutex> lock(contextMutex_);
    if (context_)
        lws_cancel_service(context_);
}

// Queues work for the loop thread. True means queued, not run: a loop that stops first may never
// get to it.
bool WebsocketListener::post(Task task)
{
    if (!task || runningState() != RunningState::Running)
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake();
    return true;
}

bool WebsocketListener::start(int32_t port, const std::string& interfaceAddress, const std::string& hostName)
{
    // Only one caller can move the state from Stopped to Starting; any other gets false.
    int32_t stopped = static_cast<int32_t>(RunningState::Stopped);
    if (!state_.compare_exchange_strong(stopped, static_cast<int32_t>(RunningState::Starting)))
        return false;
    lws_context_creation_info info;
    // The library takes zero as "use the default" for the fields not set below.
    std::memset(&info, 0, sizeof info);
    info.port = port;
    // Null means every interface.
    info.iface = interfaceAddress.empty() ? nullptr : interfaceAddress.c_str();
    // On an IPv6 socket libwebsockets drops an IPv4 address and listens on every interface:
    // an IPv4 address is listened on alone.
    in_addr ipv4{};
    if (!interfaceAddress.empty() && inet_pton(AF_INET, interfaceAddress.c_str(), &ipv4) == 1)
        info.options |= LWS_SERVER_OPTION_DISABLE_IPV6;
    // A peer that opens a connection and never completes its handshake holds it no longer.
    info.timeout_secs = static_cast<unsigned>(limits_.handshake.count());
    info.timeout_secs_ah_idle = static_cast<unsigned>(limits_.handshake.count());
    info.protocols = kProtocols;
    // Handed back by lws_context_user in protocolCallback.
    info.user = this;
    info.server_string = "kelvrawlansync";
    info.vhost_name = hostName.empty() ? nullptr : hostName.c_str();
    // -1 keeps the group and user of the process unchanged.
    info.gid = static_cast<gid_t>(-1);
    info.uid = static_cast<uid_t>(-1);
    lws_context* context = lws_create_context(&info);
    if (!context) {
        // Back to Stopped, or the next port that run tries would fail at the state check above.
        state_.store(static_cast<int32_t>(RunningState::Stopped));
        KLOG(LogDebug, kTag) << "start"
                             << "setRunningState(RunningState::Stopped); --2";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(contextMutex_);
        // Set before the state becomes Running, so a thread that sees Running finds a context to
        // wake.
        context_ = context;
    }
    state_.store(static_cast<int32_t>(RunningState::Running));
    return true;
}

void WebsocketListener::stop()
{
    lws_context* context = nullptr;
    {
        // Other threads stop waking the loop before the context goes.
        std::lock_guard<std::mutex> lock(contextMutex_);
        std::swap(context, context_);
    }
    // Destroying the context closes every connection through the callback.
    if (context)
        lws_context_destroy(context);
    // Set last: by then the connections have been closed and their sessions reported to server_ as
    // disconnected.
    state_.store(static_cast<int32_t>(RunningState::Stopped));
}

// Body of the listening task: finds a port, serves until told to stop, then tears down.
void WebsocketListener::run(int32_t firstPort, int32_t lastPort, std::string interfaceAddress, StartedCallback started,
                            std::string hostName)
{
    // Messages from outside are parsed and copied on this thread.
    const ThreadSignalStack signalStack;
    hostName_ = hostName;
    int32_t port = firstPort;
    bool ok = start(port, interfaceAddress, hostName);
    KLOG(LogDebug, kTag) << "listening task tryOnPort" << port << "server started" << ok;
    // With ports 9000 to 9002 this tries 9000, 9001 and 9002 and then reports startFailed.
    // firstPort is tried once even when it is above lastPort.
    while (!ok) {
        if (port >= lastPort) {
            KLOG(LogWarning, kTag) << "no free port from" << firstPort << "to" << lastPort;
            if (server_)
                server_->startFailed(this);
            return;
        }
        ++port;
        ok = start(port, interfaceAddress, hostName);
        KLOG(LogDebug, kTag) << "listening task tryOnPort" << port << "server started" << ok;
    }
    // Stored before the callback, so the port is already readable when started runs.
    port_.store(port);
    if (started)
        started(port);

    ServiceTick serviceTick;
    std::memset(&serviceTick.sul, 0, sizeof serviceTick.sul);
    // Read without the lock because only this thread changes context_, in start and stop.
    lws_context* context = context_;
    serviceTick.context = context;
    lws_sul_schedule(context, 0, &serviceTick.sul, tick, kServicePass);
    while (true) {
        if (isAppExiting())
            return; // the port stays bound until the process ends
        if (runningState() == RunningState::Stopping)
            break;
        lws_service(context, 0);
    }
    // The timer lives on this function's stack and is linked into the context, so it is taken out
    // before the context is destroyed.
    lws_sul_cancel(&serviceTick.sul);
    stop();
    if (server_)
        server_->stopped(this);
}

WebsocketListener::SessionPtr WebsocketListener::sessionById(const std::string& id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sessionsById_.find(id);
    return it == sessionsById_.end() ? nullptr : it->second;
}

// Null once onClosed has removed the session. The shared pointer keeps a session usable for a
// handler that is still working with it.
WebsocketListener::SessionPtr WebsocketListener::sessionByWsi(lws* wsi)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = sessionsByWsi_.find(wsi);
    return it == sessionsByWsi_.end() ? nullptr : it->second;
}

// Can be called from any thread, since it only queues; the write happens on the loop thread. False
// for empty text and for a connection that is unknown, closed or closing. True does not mean
// delivered.
bool WebsocketListener::sendMessage(const std::string& connectionId, const std::string& text)
{
    KLOG(LogDebug, kTag) << "Kelvra::WebsocketListener::sendMessage" << connectionId;
    if (text.empty())
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = sessionsById_.find(connectionId);
        if (it == sessionsById_.end() || it->second->closed || it->second->closeRequested)
            return false;
        it->second->outgoing.push_back(text);
    }
    wake();
    return true;
}

void WebsocketListener::closeConnection(const std::string& connectionId)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = sessionsById_.find(connectionId);
        if (it == sessionsById_.end())
            return;
        // What is already queued still goes out, as onWritable closes only on an empty queue, but
        // sendMessage takes nothing more.
        it->second->closeRequested = true;
    }
    wake();
}

int WebsocketListener::onEvent(lws* wsi, int reason, void* in, size_t len)
{
    switch (reason) {
    case LWS_CALLBACK_FILTER_NETWORK_CONNECTION:
        // For this event the library passes the socket descriptor itself in the pointer argument.
        // A nonzero result refuses the connection before its handshake.
        return admit(static_cast<int>(reinterpret_cast<lws_intptr_t>(in))) ? 0 : 1;
    case LWS_CALLBACK_ESTABLISHED: {
        auto session = std::make_shared<Session>();
        session->wsi = wsi;
        session->id = newUuidString();
        // The uid that admit found moves into the session. The accepted_ entry must go, or admit
        // would count this connection twice.
        const auto accepted = accepted_.find(lws_get_socket_fd(wsi));
        if (accepted != accepted_.end()) {
            session->uid = accepted->second.uid;
            accepted_.erase(accepted);
        }
        // Closes a connection that sends nothing; afterMessage restarts or lifts this limit.
        lws_set_timeout(wsi, PENDING_TIMEOUT_USER_OK, static_cast<int>(limits_.unpairedIdle.count()));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sessionsById_[session->id] = session;
            sessionsByWsi_[wsi] = session;
        }
        onEstablished(session);
        return 0;
    }
    case LWS_CALLBACK_RECEIVE: {
        const SessionPtr session = sessionByWsi(wsi);
        if (!session)
            return -1;
        const size_t limit = session->paired ? limits_.pairedMessageBytes : limits_.unpairedMessageBytes;
        // Checked before appending, so incoming never grows past the limit. With a limit of 1000
        // and 900 bytes held, 100 more are accepted and 101 end the connection.
        if (session->incoming.size() + len > limit) {
            KLOG(LogInfo, kTag) << "message over" << static_cast<uint64_t>(limit) << "bytes, closing" << session->id;
            return -1;
        }
        onReceive(session, in, len);
        return 0;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
        const SessionPtr session = sessionByWsi(wsi);
        return session ? onWritable(session) : 0;
    }
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        if (const SessionPtr session = sessionByWsi(wsi)) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Makes sendMessage refuse new text; the session stays in the maps until the
            // connection is really gone.
            session->closed = true;
        }
        return 0;
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_WSI_DESTROY:
        // Both events can come for one connection. The first removes the session, so the second
        // finds none and disconnected is reported once.
        if (const SessionPtr session = sessionByWsi(wsi))
            onClosed(session);
        return 0;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        runPostedTasks();
        return 0;
    default:
        return 0;
    }
}

void WebsocketListener::onEstablished(const SessionPtr& session)
{
    auto peer = std::make_shared<PeerInfo>();
    char origin[1024] = {};
    // An absent Origin header, or one that does not fit the buffer, leaves the origin unset.
    if (lws_hdr_copy(session->wsi, origin, sizeof origin, WSI_TOKEN_ORIGIN) > 0)
        peer->origin = origin;
    const int fd = lws_get_socket_fd(session->wsi);
    socketEnd(fd, true, &peer->peerAddress, &peer->peerPort);
    std::string localAddress;
    socketEnd(fd, false, &localAddress, &peer->serverPort);
    peer->listeningAddress = hostName_;
    KLOG(LogDebug, kTag) << "Origin:" << peer->origin << "Peer Address:" << peer->peerAddress
                         << "Peer Port:" << peer->peerPort;
    if (server_)
        server_->connected(session->id, std::move(peer), this);
}

void WebsocketListener::onReceive(const SessionPtr& session, const void* data, size_t len)
{
    if (len == 0 && !lws_is_final_fragment(session->wsi))
        return;
    session->incoming.append(static_cast<const char*>(data), len);
    // The message is complete only when this frame has no bytes left and is the last fragment;
    // until then the pieces gather in incoming.
    if (lws_remaining_packet_payload(session->wsi) != 0 || !lws_is_final_fragment(session->wsi))
        return;
    // A message is read up to its first zero byte.
    std::string message(session->incoming.c_str());
    session->incoming.clear();
    // Gives the memory back, so one large message does not keep its buffer for the life of the
    // connection.
    session->incoming.shrink_to_fit();
    if (message.empty() || !server_)
        return;
    // Runs on the loop thread, so other connections wait until it returns. If closeConnection was
    // called for this session meanwhile, sendMessage drops the reply.
    const std::string reply = server_->messageReceived(session->id, message);
    if (!reply.empty())
        sendMessage(session->id, reply);
    afterMessage(session);
}

void WebsocketListener::afterMessage(const SessionPtr& session)
{
    if (!session->paired) {
        // Asked after each message until it is true, then kept. From then on the larger or smaller
        // limit for paired messages applies in onEvent.
        session->paired = server_ && server_->isPaired(session->id);
        // A paired connection stays open as long as its browser wants.
        if (session->paired)
            lws_set_timeout(session->wsi, NO_PENDING_TIMEOUT, 0);
        else
            restartUnpairedTimer(session);
    }
    bool pause = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reading stops at queuedMessages waiting replies and resumes in onWritable at half of
        // that. With a limit of 8 it stops at 8 and resumes at 4, which avoids switching at every
        // message.
        pause = !session->receivingPaused && session->outgoing.size() >= limits_.queuedMessages;
        session->receivingPaused = session->receivingPaused || pause;
    }
    // A peer that does not read its replies is not read either, until they went out.
    if (pause)
        lws_rx_flow_control(session->wsi, 0);
}

// Sets the timeout to the shorter of the idle time and what is left of the pairing time, counted
// from the first message. With 60 s idle and 300 s to pair, a message at 280 s leaves 20 s.
// Fractions round up: 2.4 s plus 999 ms is cut to 3 s.
void WebsocketListener::restartUnpairedTimer(const SessionPtr& session)
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (session->firstMessage == steady_clock::time_point{})
        session->firstMessage = now;
    // Each message restarts the idle time, but none moves the end of the time to pair.
    const auto left =
        std::min<steady_clock::duration>(limits_.unpairedIdle, limits_.pairingTime - (now - session->firstMessage));
    if (left <= steady_clock::duration::zero()) {
        KLOG(LogInfo, kTag) << "no pairing in" << limits_.pairingTime.count() << "s, closing" << session->id;
        // Closes from the service loop later rather than inside this call, so the callers can
        // still use the connection.
        lws_set_timeout(session->wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
        return;
    }
    // The library counts whole seconds.
    lws_set_timeout(session->wsi, PENDING_TIMEOUT_USER_OK,
                    static_cast<int>(duration_cast<seconds>(left + milliseconds(999)).count()));
}

// Decides on a new connection before its handshake. Sessions and accepted sockets still in their
// handshake both count, otherwise many connections opened at once would pass the limits together.
// accepted_ needs no lock, as only the loop thread uses it.
bool WebsocketListener::admit(int fd)
{
    if (!isInternetSocket(fd))
        return false;
    const auto now = std::chrono::steady_clock::now();
    // A handshake that did not complete in time was ended by the library.
    for (auto it = accepted_.begin(); it != accepted_.end();) {
        // One second beyond the handshake limit, so an entry is not dropped while the library may
        // still be timing the connection out.
        if (now - it->second.at > limits_.handshake + std::chrono::seconds(1))
            it = accepted_.erase(it);
        else
            ++it;
    }
    // A descriptor number given out again belongs to a new connection.
    accepted_.erase(fd);
    std::vector<int64_t> owners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : sessionsByWsi_)
            owners.push_back(entry.second->uid);
    }
    for (const auto& entry : accepted_)
        owners.push_back(entry.second.uid);
    if (owners.size() >= static_cast<size_t>(limits_.connections)) {
        KLOG(LogInfo, kTag) << "connection refused: already" << static_cast<uint64_t>(owners.size()) << "open";
        return false;
    }
    std::string peerAddress, localAddress;
    int32_t peerPort = -1, localPort = -1;
    if (!socketEnd(fd, true, &peerAddress, &peerPort) || !socketEnd(fd, false, &localAddress, &localPort))
        return false;
    // The ends are swapped on purpose: the client's own socket has our peer address as its local
    // end, and the uid wanted is the client's, not ours.
    const int64_t uid = ProcessTable::socketUid(peerAddress, peerPort, localAddress, localPort);
    // Sockets whose owner was not found all have uid -1 and so share one allowance.
    if (std::count(owners.begin(), owners.end(), uid) >= limits_.connectionsPerUser) {
        KLOG(LogInfo, kTag) << "connection refused: user" << uid << "has" << limits_.connectionsPerUser << "open";
        return false;
    }
    accepted_[fd] = {uid, now};
    return true;
}

// Sends at most one frame per call, as the library expects one write per writable callback. A
// message of two and a half kFrameBytes leaves as a text frame, a full continuation and a
// half-size continuation, and only the last carries the FIN mark.
int WebsocketListener::onWritable(const SessionPtr& session)
{
    size_t chunk = 0;
    bool first = false;
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (session->outgoing.empty()) {
            if (session->closeRequested) {
                // Sets the close code; the -1 returned next makes the library close the
                // connection.
                lws_close_reason(session->wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
                return -1;
            }
            return 0;
        }
        const std::string& front = session->outgoing.front();
        first = session->sentOfFront == 0;
        chunk = std::min(kFrameBytes, front.size() - session->sentOfFront);
        last = session->sentOfFront + chunk == front.size();
        // Copied under the lock so that the write below can run without it and senders need not
        // wait for the socket.
        std::memcpy(frame_.data() + LWS_PRE, front.data() + session->sentOfFront, chunk);
    }
    int protocol = first ? LWS_WRITE_TEXT : LWS_WRITE_CONTINUATION;
    if (!last)
        protocol |= LWS_WRITE_NO_FIN;
    const int written =
        lws_write(session->wsi, frame_.data() + LWS_PRE, chunk, static_cast<lws_write_protocol>(protocol));
    std::lock_guard<std::mutex> lock(mutex_);
    if (written < 0) {
        session->closed = true;
        session->outgoing.clear();
        return -1;
    }
    // libwebsockets keeps what the socket did not take and sends it before the next writable callback.
    session->sentOfFront += chunk;
    // Only now does the front message leave the queue; sentOfFront returns to 0 so that the next
    // one starts with a text frame.
    if (last) {
        session->outgoing.pop_front();
        session->sentOfFront = 0;
    }
    const bool resume = session->receivingPaused && session->outgoing.size() <= limits_.queuedMessages / 2;
    if (resume)
        session->receivingPaused = false;
    // One request gives one callback, so it is repeated while frames or a requested close remain.
    if (!session->outgoing.empty() || session->closeRequested)
        lws_callback_on_writable(session->wsi);
    if (resume)
        lws_rx_flow_control(session->wsi, 1);
    return 0;
}

void WebsocketListener::onClosed(const SessionPtr& session)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        session->closed = true;
        sessionsById_.erase(session->id);
        sessionsByWsi_.erase(session->wsi);
    }
    // Called without mutex_, which is not recursive: a server that calls sendMessage from here
    // would otherwise lock up. The session is already out of the maps, so such a call just gets
    // false.
    if (server_)
        server_->disconnected(session->id);
}

void WebsocketListener::runPostedTasks()
{
    std::vector<Task> tasks;
    std::vector<lws*> writable;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken out in one swap so that tasks run unlocked and may themselves call post or
        // sendMessage. A task posted meanwhile waits for the next wake.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks)
        task();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Scanned after the tasks have run, so text they queued is included in this pass.
        for (const auto& entry : sessionsByWsi_) {
            if (!entry.second->outgoing.empty() || entry.second->closeRequested)
                writable.push_back(entry.first);
        }
    }
    // Must happen on the loop thread, which is why sendMessage and closeConnection only wake it.
    // The collected pointers are still valid because connections are closed on this same thread.
    for (lws* wsi : writable)
        lws_callback_on_writable(wsi);
}

} // namespace Kelvra
