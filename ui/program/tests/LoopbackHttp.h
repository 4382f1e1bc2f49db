#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// A server on 127.0.0.1 that answers each request with the body set for the longest
// prefix of its path, 404 for any other path; one request per connection, a bounded
// number of them, on a thread of its own so that a caller may block on its answers.
class LoopbackHttp {
public:
    LoopbackHttp();
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    // False when no port could be bound.
    bool listening() const { return fd_ >= 0; }
    // "http://127.0.0.1:<port>" and the path.
    std::string url(const std::string& path) const;
    void answer(const std::string& pathPrefix, const std::string& body);

private:
    void serve();
    void serveOne(int connection);

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::thread thread_;
};
