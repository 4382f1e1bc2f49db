// Installs the crash writer into the folder given as the first argument, keeps a marker text
// on the heap and then fails as the second argument says: "abort" (as "docrash" does),
// "segv", "fpe" or "channel-overflow" (a stack overflow on the browser channel's thread).
// The crash tests read what it leaves behind.
#include "extension/WebsocketListener.h"
#include "shell/crash/CrashWriter.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

int deeper(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return depth < 0 ? 0 : deeper(depth + 1) + frame[0];
}

// Runs the overflow as a task of a real listener of the channel, so on its own thread.
void overflowOnTheChannelThread()
{
    auto listener = std::make_shared<Kelvra::WebsocketListener>();
    std::promise<int32_t> bound;
    listener->startListening(
        10360, 10369, "127.0.0.1", [&bound](int32_t p) { bound.set_value(p); }, "");
    if (bound.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return;
    listener->post([] { std::printf("%d\n", deeper(1)); });
    std::this_thread::sleep_for(std::chrono::seconds(10));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (!installCrashWriter(QString::fromLocal8Bit(argv[1]), "6.6.1.789") || installCrashWriter(argv[1], "x"))
        return 3;
    auto marker = std::make_unique<std::string>("HEAP-MARKER-");
    marker->append("5f3c1e");
    std::printf("%zu\n", marker->size());
    std::fflush(stdout);
    const std::string mode = argv[2];
    if (mode == "abort")
        std::abort();
    if (mode == "segv") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (mode == "fpe")
        std::raise(SIGFPE);
    if (mode == "channel-overflow")
        overflowOnTheChannelThread();
    return 4;
}
