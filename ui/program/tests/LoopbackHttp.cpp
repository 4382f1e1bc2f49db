/*
 * Answers HTTP requests with preset bodies from a background thread. The constructor binds,
 * listens and learns its port before it starts the thread, so url() is usable as soon as
 * listening() is true. serve takes one connection at a time and hands it to serveOne, which reads
 * the request, picks the body and writes the reply. The bodies are shared between answer() and the
 * thread under the mutex.
 */
#include "LoopbackHttp.h"

#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Once this many connections were accepted the thread ends, though the socket stays open until
// destruction.
constexpr int kMaxConnections = 64;
// An idle thread looks at the stop flag after each such wait, which bounds how long the destructor
// waits for it.
constexpr int kWaitMs = 100;
constexpr size_t kMaxRequest = 1 << 16;

// The request's head and as much of its body as it announced, or what came within the wait.
std::string readRequest(int connection)
{
    std::string request;
    char buffer[4096];
    // Stays npos until the end of the head has arrived, so the length is worked out once.
    size_t wanted = std::string::npos;
    while (request.size() < kMaxRequest) {
        pollfd ready{connection, POLLIN, 0};
        if (poll(&ready, 1, 2000) <= 0)
            break;
        const ssize_t got = read(connection, buffer, sizeof buffer);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<size_t>(got));
        const size_t head = request.find("\r\n\r\n");
        if (head == std::string::npos)
            continue;
        if (wanted == std::string::npos) {
            const size_t length = request.find("Content-Length:");
            // `Content-Length:` has 15 characters and strtoul skips the space after it. A head
            // ending at 120 with a length of 10 gives 120 + 4 + 10 = 134. A missing header gives
            // npos, which is not below head, so the body counts as 0.
            wanted = head + 4 + (length < head ? std::strtoul(request.c_str() + length + 15, nullptr, 10) : 0);
        }
        if (request.size() >= wanted)
            break;
    }
    return request;
}

} // namespace

LoopbackHttp::LoopbackHttp()
{
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in the address is 0, so the system picks a free one; getsockname then reads which.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttp::~LoopbackHttp()
{
    // The thread polls the socket, so it has to be joined before the socket is closed.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        close(fd_);
}

std::string LoopbackHttp::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttp::answer(const std::string& pathPrefix, const std::string& body)
{
    std::lock_guard<std::mutex> lock(mutex_);
    bodies_[pathPrefix] = body;
}

void LoopbackHttp::serve()
{
    for (int served = 0; !stop_ && served < kMaxConnections;) {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, kWaitMs) <= 0)
            continue;
        const int connection = accept(fd_, nullptr, nullptr);
        if (connection < 0)
            continue;
        ++served;
        serveOne(connection);
        close(connection);
    }
}

void LoopbackHttp::serveOne(int connection)
{
    const std::string request = readRequest(connection);
    const size_t start = request.find(' ');
    // In `GET /a HTTP/1.1` the spaces are at 3 and 6, which leaves the 2 characters of `/a`.
    // Without two spaces the path is empty.
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    const std::string path = end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
    std::string body;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Starting at 0 and comparing with `>=` lets an empty prefix match as the fallback for any
        // path.
        size_t longest = 0;
        for (const auto& [prefix, text] : bodies_)
            if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= longest) {
                longest = prefix.size();
                body = text;
                found = true;
            }
    }
    const std::string answer = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
    // write may take just a part, so the rest is sent from where it stopped.
    for (size_t sent = 0; sent < answer.size();) {
        const ssize_t wrote = write(connection, answer.data() + sent, answer.size() - sent);
        if (wrote <= 0)
            break;
        sent += static_cast<size_t>(wrote);
    }
}
