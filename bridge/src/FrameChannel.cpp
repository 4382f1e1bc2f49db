/*
 * Carries JSON objects over a socket as length-prefixed frames. send() builds the whole frame and
 * loops until the socket has taken it; receive() reads the length, then the body, both through
 * readExactly() and under one deadline. Bytes read before a timeout are not kept, so a channel
 * that times out within a frame has lost its place in the stream. No lock is taken here, so sends
 * on one channel must not overlap.
 */
#include "FrameChannel.h"

#include "SecureBuffer.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace Kelvra::Bridge {

FrameChannel::FrameChannel(FileDescriptor fd) : fd_(std::move(fd)) {}

bool FrameChannel::send(const nlohmann::json& message)
{
    // With the replace handler, invalid UTF-8 becomes a replacement character instead of an
    // exception.
    std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (body.size() > MaxFrameSize) {
        wipe(body);
        return false;
    }
    const auto size = static_cast<std::uint32_t>(body.size());
    std::string frame;
    // Reserving the full size keeps the appends from reallocating, which would leave unwiped
    // copies in freed memory.
    frame.reserve(4 + body.size());
    // Highest byte first: a body of 300 bytes gets the header 00 00 01 2c.
    frame += static_cast<char>((size >> 24) & 0xff);
    frame += static_cast<char>((size >> 16) & 0xff);
    frame += static_cast<char>((size >> 8) & 0xff);
    frame += static_cast<char>(size & 0xff);
    frame += body;
    wipe(body);

    bool ok = true;
    std::size_t offset = 0;
    while (offset < frame.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error here; otherwise SIGPIPE could end the
        // process.
        const ssize_t n = ::send(fd_.get(), frame.data() + offset, frame.size() - offset, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        offset += static_cast<std::size_t>(n);
    }
    wipe(frame);
    return ok;
}

FrameChannel::Status FrameChannel::readExactly(unsigned char* data, std::size_t size,
                                               std::chrono::steady_clock::time_point deadline)
{
    std::size_t offset = 0;
    while (offset < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Status::TimedOut;
        struct pollfd entry {
            fd_.get(), POLLIN, 0
        };
        // The cap keeps the wait within an int; a longer one simply takes several rounds.
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Status::Failed;
        }
        if (ready == 0)
            continue;
        const ssize_t n = ::recv(fd_.get(), data + offset, size - offset, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Status::Failed;
        }
        // An end before the first byte is an orderly close, one after it a cut-off read.
        if (n == 0)
            return offset == 0 ? Status::Closed : Status::Failed;
        offset += static_cast<std::size_t>(n);
    }
    return Status::Message;
}

FrameChannel::Status FrameChannel::receive(nlohmann::json& message, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    unsigned char header[4];
    Status status = readExactly(header, sizeof header, deadline);
    if (status != Status::Message)
        return status;
    const std::uint32_t size = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                               (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
    // Checked before the buffer is made, since four header bytes can announce almost 4 GiB.
    if (size > MaxFrameSize)
        return Status::Failed;
    SecureBuffer body(size);
    status = readExactly(body.data(), body.size(), deadline);
    if (status == Status::Closed)
        return Status::Failed; // ended inside a frame
    if (status != Status::Message)
        return status;
    // The final false makes bad JSON come back as a discarded value instead of an exception. Valid
    // JSON that is not an object, such as an array, fails as well.
    message = nlohmann::json::parse(body.chars(), body.chars() + body.size(), nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return Status::Failed;
    return Status::Message;
}

// The descriptor stays open, so its number cannot be reused while another thread still waits on
// it.
void FrameChannel::shutdown() { ::shutdown(fd_.get(), SHUT_RDWR); }

} // namespace Kelvra::Bridge
