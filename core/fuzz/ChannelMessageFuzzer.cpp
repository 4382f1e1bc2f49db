// Messages of the browser channel, sent over a real loopback connection to a
// listener of the program's own server, as a browser extension would send them.
// The first byte picks the application state (0 to 6, from its low seven bits);
// the rest is split at zero bytes (the channel reads a message up to its first one)
// into the messages of one connection. Each input ends with a ping: its pong shows
// that the program read and handled every message before it and still serves the
// connection.
//
// With the first byte's high bit set the connection first pairs, as a browser
// whose pairing is stored, and each message is then a request of a paired
// browser, sealed with the session key. Its first byte picks its form:
//   1 to 7   one of the paired commands (kCommands), the rest its payload text;
//   8        sent as it is, unsealed;
//   other    "command" LF "payload text".
#include "extension/BrowserSRPStore.h"
#include "extension/ChannelLimits.h"
#include "extension/ExtensionMessage.h"
#include "extension/ExtensionServer.h"
#include "extension/PairingThrottle.h"
#include "settings/SecureSettings.h"
#include "utils/Crypto.h"
#include "utils/Hex.h"

#include "../tests/extension/SrpTestSupport.h"
#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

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
#include <memory>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

constexpr int kFirstPort = 10340;
constexpr int kLastPort = 10349;
constexpr size_t kMaxMessages = 16;
constexpr int kReplyMillis = 60000;
constexpr const char* kOrigin = "chrome-extension://bjnhaekcgplomdfaihpkcnebgjdlaofm";

constexpr const char* kPairedIdentity = "fuzz-browser";
constexpr const char* kPairedSalt = "5A17";
// The long-term key the seeded pairing was made with.
const std::string kLongTermKey(64, 'c');
constexpr const char* kCommands[] = {"kelvra_browser_action_click",
                                     "input_icon_clicked",
                                     "save_item",
                                     "urlFillRequested",
                                     "shortcut_pressed",
                                     "check_duplicate",
                                     "never_save_url"};
constexpr unsigned char kRawMessage = 8;
constexpr int kOpen = 3;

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
    // The pairing a browser made earlier with the PIN; the harness proves it with the long-term key.
    KelvraSRPServer engine;
    engine.setUsername(kPairedIdentity);
    if (!BrowserSRPStore::instance().addSRPAuth(
            kPairedIdentity, kPairedSalt, engine.generateVerifier(kPairedSalt, *makeSecureString(kLongTermKey.c_str())),
            "{}"))
        fail("no seeded pairing");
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

// The opcode of the next server frame, its payload kept when asked; -1 at the end of the stream.
int readFrame(int fd, std::string* kept = nullptr)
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
    if (kept)
        kept->assign(payload.begin(), payload.end());
    return head[0] & 0x0f;
}

std::string plain(const std::string& command, const nlohmann::json& payload)
{
    return nlohmann::json{{"command", command}, {"encrypted", false}, {"payload", payload}}.dump();
}

// The next message of the program as JSON; null when the connection ended or it was no JSON.
nlohmann::json receive(int fd)
{
    std::string text;
    if (readFrame(fd, &text) != 0x1)
        return nullptr;
    return nlohmann::json::parse(text, nullptr, false);
}

// The key buffer (key and nonce) of a paired connection, as the browser derives it.
class Session {
public:
    explicit Session(const std::vector<unsigned char>& sharedKey)
        : key_(Crypto::sha512(sharedKey.data(), static_cast<int32_t>(sharedKey.size()), false))
    {
    }
    bool valid() const { return key_ && key_->length >= Crypto::kKeyBufferLength; }
    std::string seal(const std::string& command, const std::string& payloadText) const
    {
        const std::string adata(2 * Crypto::kAadLength, '0');
        const auto sealed = Crypto::encrypt(payloadText.data(), static_cast<int32_t>(payloadText.size()), key_->data,
                                            Crypto::kKeyBufferLength, adata.c_str());
        const std::string hex = sealed ? bytesToHexString(sealed->data, sealed->length) : std::string();
        return nlohmann::json{{"adata", adata}, {"command", command}, {"encrypted", true}, {"payload", hex}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

private:
    std::unique_ptr<SecureMemory::ByteArray> key_;
};

// The seeded pairing proved on this connection, as a returning browser does; aborts when the
// program refuses it, since nothing a fuzzed input can send removes it.
Session pair(int fd)
{
    // Wrong proofs of earlier inputs must not hold this one back.
    PairingThrottle::instance().reset();
    SrpTest::Client client(kPairedIdentity, kLongTermKey);
    if (!sendAll(fd, frame(0x1, plain("srp_paired", {{"A", client.hexA()}, {"id", kPairedIdentity}}))))
        fail("the connection ended before the pairing");
    const nlohmann::json step2 = receive(fd);
    if (!step2.is_object() || step2.value("command", "") != "srp_step2")
        fail("the seeded pairing got no srp_step2");
    const std::string proof = client.proof(step2["payload"].value("B", ""), step2["payload"].value("s", ""));
    if (!sendAll(fd, frame(0x1, plain("srp_step3", {{"M1", proof}}))))
        fail("the connection ended during the pairing");
    const nlohmann::json step4 = receive(fd);
    if (!step4.is_object() || step4.value("command", "") != "srp_step4" ||
        step4["payload"].value("M2", "") != client.expectedServerProof())
        fail("the seeded pairing's proof was refused");
    if (!sendAll(fd, frame(0x1, plain("srp_success", nlohmann::json::object()))))
        fail("the connection ended during the pairing");
    const nlohmann::json success = receive(fd);
    if (!success.is_object() || success.value("command", "") != "srp_success_confirmed")
        fail("the seeded pairing was not confirmed");
    Session session(client.keyBytes());
    if (!session.valid())
        fail("no session key");
    return session;
}

// One fuzzed request of a paired browser, in the form its first byte picks.
std::string pairedRequest(const Session& session, const std::string& piece)
{
    const auto form = static_cast<unsigned char>(piece[0]);
    const std::string rest = piece.substr(1);
    if (form >= 1 && form <= sizeof kCommands / sizeof *kCommands)
        return session.seal(kCommands[form - 1], rest);
    if (form == kRawMessage)
        return rest;
    const size_t split = piece.find('\n');
    return split == std::string::npos ? session.seal(piece, "")
                                      : session.seal(piece.substr(0, split), piece.substr(split + 1));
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
    const bool paired = (data[0] & 0x80) != 0;
    const int state = (data[0] & 0x7f) % 7;
    g_state = paired ? kOpen : state;
    g_timedOut = false;
    Socket connection;
    connection.fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(g_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !handshake(connection.fd))
        fail("the channel refused a new connection");
    std::unique_ptr<Session> session;
    if (paired) {
        session = std::make_unique<Session>(pair(connection.fd));
        g_state = state;
    }
    for (const std::string& message : messagesOf(data + 1, size - 1)) {
        if (message.empty())
            continue;
        const std::string text = session ? pairedRequest(*session, message) : message;
        if (!text.empty() && !sendAll(connection.fd, frame(0x1, text)))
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
