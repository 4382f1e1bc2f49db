// Messages of the browser channel, sent over a real loopback connection to a
// listener of the program's own server, as a browser extension would send them.
// The first byte picks the application state (0 to 6); the rest is split at zero
// bytes (the channel reads a message up to its first one) into the messages of one
// connection. Each input ends with a ping: its pong shows that the program read
// and handled every message before it and still serves the connection.
#include "extension/ChannelLimits.h"
#include "extension/ExtensionMessage.h"
#include "extension/ExtensionServer.h"
#include "settings/SecureSettings.h"

#include "FuzzSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

constexpr int kFirstPort = 10340;
constexpr int kLastPort = 10349;
constexpr size_t kMaxMessages = 16;
constexpr int kReplyMillis = 60000;
constexpr const char* kOrigin = "chrome-extension://bjnhaekcgplomdfaihpkcnebgjdlaofm";

std::atomic<int> g_state{3};
int g_port = 0;
bool g_timedOut = false;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "channel fuzzer: %s\n", what);
    std::abort();
}

void start()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!SecureSettings::instance().create(Fuzz::scratchFolder() + "kelvrasettings.db"))
        fail("no settings database");
    // The origin decides alone: the fuzzer is no system executable, and no user answers.
    SecureSettings::instance().setIntForKey(ExtensionWords::kAllowOnlyVerifiedBrowser, 0,
                                            ExtensionWords::kPrimaryVault);
    auto& server = ExtensionServer::getInstance();
    server.setApplicationStateProvider([] { return g_state.load(); });
    ChannelLimits limits;
    // One connection per input: closed ones may not be gone yet when the next one comes.
    limits.connectionsPerUser = 1000;
    limits.connections = 1000;
    server.setLimits(limits);
    std::promise<int32_t> bound;
    server.startServer(
        kFirstPort, kLastPort, "127.0.0.1", [&bound](int32_t port) { bound.set_value(port); }, "127.0.0.1");
    auto future = bound.get_future();
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        fail("the channel did not start");
    g_port = future.get();
}

// A socket descriptor, closed with the object.
struct Socket {
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0)
            close(fd);
    }
};

bool sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes; false on the end of the stream or after the time.
bool readExactly(int fd, void* into, size_t size)
{
    auto* out = static_cast<char*>(into);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyMillis);
    while (size > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            g_timedOut = true;
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        // libFuzzer's own timer interrupts waits.
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = recv(fd, out, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A client frame: masked, with a zero mask, so the payload goes as it is.
std::string frame(unsigned opcode, const std::string& payload)
{
    std::string bytes(1, static_cast<char>(0x80 | opcode));
    const uint64_t size = payload.size();
    if (size < 126) {
        bytes += static_cast<char>(0x80 | size);
    } else if (size <= 0xffff) {
        bytes += static_cast<char>(0x80 | 126);
        bytes += static_cast<char>(size >> 8);
        bytes += static_cast<char>(size & 0xff);
    } else {
        bytes += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((size >> shift) & 0xff);
    }
    bytes.append(4, '\0');
    return bytes + payload;
}

// The opcode of the next server frame, its payload skipped; -1 at the end of the stream.
int readFrame(int fd)
{
    unsigned char head[2];
    if (!readExactly(fd, head, 2))
        return -1;
    uint64_t size = head[1] & 0x7f;
    if (size >= 126) {
        unsigned char extended[8];
        const size_t width = size == 126 ? 2 : 8;
        if (!readExactly(fd, extended, width))
            return -1;
        size = 0;
        for (size_t i = 0; i < width; ++i)
            size = (size << 8) | extended[i];
    }
    std::vector<char> payload(static_cast<size_t>(size));
    if (size > 0 && !readExactly(fd, payload.data(), payload.size()))
        return -1;
    return head[0] & 0x0f;
}

bool handshake(int fd)
{
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(g_port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Protocol: default\r\nOrigin: " +
                                kOrigin + "\r\n\r\n";
    if (!sendAll(fd, request))
        return false;
    std::string reply;
    char c = 0;
    while (reply.size() < 4096 && reply.find("\r\n\r\n") == std::string::npos) {
        if (!readExactly(fd, &c, 1))
            return false;
        reply += c;
    }
    // The greeting comes first.
    return reply.rfind("HTTP/1.1 101", 0) == 0 && readFrame(fd) == 0x1;
}

std::vector<std::string> messagesOf(const uint8_t* data, size_t size)
{
    std::vector<std::string> messages(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            messages.back() += static_cast<char>(data[i]);
        } else if (messages.size() < kMaxMessages) {
            messages.emplace_back();
        }
    }
    return messages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    start();
    if (size == 0)
        return 0;
    g_state = data[0] % 7;
    g_timedOut = false;
    Socket connection;
    connection.fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(g_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !handshake(connection.fd))
        fail("the channel refused a new connection");
    for (const std::string& message : messagesOf(data + 1, size - 1)) {
        if (!message.empty() && !sendAll(connection.fd, frame(0x1, message)))
            return 0; // the program closed the connection: a refused message
    }
    if (!sendAll(connection.fd, frame(0x9, "fuzz")))
        return 0;
    // Replies, then the pong; or the program ended the connection after some message.
    for (;;) {
        const int opcode = readFrame(connection.fd);
        if (opcode == 0xA || opcode == 0x8 || opcode == -1)
            break;
    }
    if (g_timedOut)
        fail("no pong and no close: the channel stopped answering");
    sendAll(connection.fd, frame(0x8, ""));
    return 0;
}
