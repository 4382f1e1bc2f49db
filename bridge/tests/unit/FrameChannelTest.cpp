/*
 * Checks a channel that carries JSON objects over a stream socket, each behind a four-byte length.
 * One test puts a channel at both ends; the others keep the far end as a bare descriptor, so that
 * they can send partial or broken frames or nothing. Helper threads feed or stop the channel while
 * the receive under test is waiting.
 */
#include "FrameChannel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>

using namespace Kelvra::Bridge;
using Kelvra::FileDescriptor;
using namespace std::chrono_literals;

namespace {

// One end of a socket pair wrapped in a channel, the other left raw. Resetting peer closes its
// end, which the channel sees as the end of the stream.
struct Pair {
    Pair()
    {
        int fds[2];
        // The fatal assertion macros return from the function, which a constructor does not allow,
        // so a failure aborts.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            std::abort();
        channel = std::make_unique<FrameChannel>(FileDescriptor(fds[0]));
        peer.reset(fds[1]);
    }
    void raw(const std::string& bytes) const
    {
        // MSG_NOSIGNAL turns a closed far end into a failed assertion instead of a SIGPIPE that
        // would end the test process. Empty input sends 0 bytes and passes.
        ASSERT_EQ(::send(peer.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    std::unique_ptr<FrameChannel> channel;
    FileDescriptor peer;
};

std::string header(std::uint32_t size)
{
    // Highest byte first: a size of 18 gives the bytes 0, 0, 0, 18. The braced list makes a string
    // of exactly four characters, so zero bytes are kept.
    return {static_cast<char>(size >> 24), static_cast<char>((size >> 16) & 0xff),
            static_cast<char>((size >> 8) & 0xff), static_cast<char>(size & 0xff)};
}

} // namespace

TEST(FrameChannel, CarriesMessagesBothWays)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    FrameChannel left{FileDescriptor(fds[0])}, right{FileDescriptor(fds[1])};
    const nlohmann::json message = {{"request", {{"message", "publicKey:-----BEGIN\nx\n"}, {"darktheme", true}}}};
    ASSERT_TRUE(left.send(message));
    // Both frames are sent before the first receive, so that receive must stop at the end of its
    // own frame and leave the second intact.
    ASSERT_TRUE(left.send({{"launch", "kelvrahelloauth://?launchType=get_hello_key"}}));
    nlohmann::json received;
    ASSERT_EQ(right.receive(received, 1s), FrameChannel::Status::Message);
    EXPECT_EQ(received, message);
    ASSERT_EQ(right.receive(received, 1s), FrameChannel::Status::Message);
    EXPECT_EQ(received["launch"], "kelvrahelloauth://?launchType=get_hello_key");
}

TEST(FrameChannel, ReadsAFrameThatArrivesInPieces)
{
    Pair pair;
    const std::string body = R"({"open":"Success"})";
    std::thread writer([&]() {
        const std::string frame = header(static_cast<std::uint32_t>(body.size())) + body;
        for (char c : frame) {
            pair.raw(std::string(1, c));
            std::this_thread::sleep_for(1ms);
        }
    });
    nlohmann::json received;
    // The 4 header and 18 body bytes arrive one at a time, so receive has to gather them over many
    // reads. A non-fatal check is used because returning before the join would destroy a running
    // thread and terminate the process.
    EXPECT_EQ(pair.channel->receive(received, 5s), FrameChannel::Status::Message);
    writer.join();
    EXPECT_EQ(received["open"], "Success");
}

TEST(FrameChannel, RefusesBrokenFrames)
{
    // An incomplete frame has two outcomes: Failed when the far end closes, TimedOut when it stays
    // open but sends no more. A close with no frame begun is an ordinary Closed.
    const struct {
        std::string bytes;
        bool close;
        FrameChannel::Status status;
        const char* what;
    } cases[] = {
        {header(FrameChannel::MaxFrameSize + 1), false, FrameChannel::Status::Failed, "longer than allowed"},
        {header(10) + "{\"a\":", true, FrameChannel::Status::Failed, "closed inside a frame"},
        {header(3) + "abc", false, FrameChannel::Status::Failed, "not JSON"},
        {header(2) + "[]", false, FrameChannel::Status::Failed, "not an object"},
        {header(0), false, FrameChannel::Status::Failed, "empty frame"},
        {"", true, FrameChannel::Status::Closed, "closed between frames"},
        {header(5) + "{}", false, FrameChannel::Status::TimedOut, "stalls inside a frame"},
    };
    for (const auto& c : cases) {
        Pair pair;
        pair.raw(c.bytes);
        // Bytes already sent stay readable after the close, so the channel meets them first and
        // the end of the stream after them.
        if (c.close)
            pair.peer.reset();
        nlohmann::json received;
        EXPECT_EQ(pair.channel->receive(received, 100ms), c.status) << c.what;
    }
}

TEST(FrameChannel, ShutdownWakesAWaitingReceive)
{
    Pair pair;
    std::thread stopper([&]() {
        std::this_thread::sleep_for(50ms);
        pair.channel->shutdown();
    });
    nlohmann::json received;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pair.channel->receive(received, 30s), FrameChannel::Status::Closed);
    // The limit lies far below the 30 s timeout, so passing shows that shutdown ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    stopper.join();
}
