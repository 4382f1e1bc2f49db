#pragma once

#include "utils/FileDescriptor.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace Kelvra::Bridge {

// JSON messages over a stream socket, each as a 4-byte big-endian length and that many bytes
// of UTF-8 JSON. A frame longer than MaxFrameSize ends the channel.
class FrameChannel {
public:
    static constexpr std::uint32_t MaxFrameSize = 64 * 1024;

    enum class Status { Message, Closed, Failed, TimedOut };

    explicit FrameChannel(FileDescriptor fd);

    // The serialised frame is wiped once it is written: messages may carry key material.
    bool send(const nlohmann::json& message);
    Status receive(nlohmann::json& message, std::chrono::milliseconds timeout);

    // Ends both directions; a receive waiting on another thread returns at once.
    void shutdown();
    int fd() const { return fd_.get(); }

private:
    Status readExactly(unsigned char* data, std::size_t size, std::chrono::steady_clock::time_point deadline);

    FileDescriptor fd_;
};

} // namespace Kelvra::Bridge
