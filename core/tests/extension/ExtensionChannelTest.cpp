// The channel end to end: a real listener on 127.0.0.1 and an independent
// Python client (extension_client.py) that pairs and talks to it.
#include "ChannelTestSupport.h"

#include "cmd/SecuritySettingsProcessor.h"
#include "extension/BrowserSRPStore.h"
#include "extension/ChannelLimits.h"
#include "extension/ExtensionConfig.h"
#include "extension/ExtensionServer.h"
#include "extension/PairingThrottle.h"
#include "extension/WebsocketListener.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <thread>

using Kelvra::ExtensionServer;
using nlohmann::json;

namespace {

// The PIN that the simulated user types in the assistant. Two cases write 4711 out in their client
// arguments, so a new value has to be changed there as well.
constexpr const char* kPin = "4711";

// The outcome of one client process. The status stays -1 when the process could not be started or
// did not end by a normal exit, so a check for 0 fails in both cases.
struct ClientRun {
    int status = -1;
    std::string out;
};

// Runs the client through the shell and blocks until it has ended. The script path is relative, so
// the tests must be started in the folder that holds `extension`. The prefix is glued directly to
// the interpreter and therefore has to end with a space. Just standard output is collected.
ClientRun runClient(const std::string& arguments, const std::string& prefix = "",
                    const std::string& interpreter = "/usr/bin/python3")
{
    const std::string command = prefix + interpreter + " extension/extension_client.py " + arguments;
    ClientRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[256];
    // Reading to the end of the output before pclose keeps the client from blocking on a full pipe
    // while this side waits for its exit.
    while (fgets(buffer, sizeof buffer, pipe))
        run.out += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // One closing newline is dropped, so that a key printed by the client can be compared by
    // length and passed on as an argument of the next run.
    if (!run.out.empty() && run.out.back() == '\n')
        run.out.pop_back();
    return run;
}

// The Python interpreter under another name, in a fresh folder below `parent` (removed with the
// object): the client then runs as a program of that name and place.
class RenamedInterpreter {
public:
    RenamedInterpreter(const std::string& parent, const std::string& name)
    {
        // mkdtemp writes the chosen name over the XXXXXX in place, which is why the pattern is a
        // modifiable string.
        std::string pattern = parent + "/kelvra-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        // The folder is remembered before the interpreter is put in it, so the destructor clears
        // it away even when a later step fails and `path_` stays empty.
        folder_ = pattern;
        const std::string target = folder_ + "/" + name;
        // A hard link to a symbolic link would still lead to the program's usual place. Resolving
        // the path first makes the new name stand for the executable file itself.
        const std::filesystem::path python = std::filesystem::canonical("/usr/bin/python3");
        std::error_code error;
        // Hard links cannot cross file systems, for instance from /usr to a separate temporary
        // one. The interpreter is copied in that case, and the object gives up when the copy fails
        // too.
        std::filesystem::create_hard_link(python, target, error);
        if (error && !std::filesystem::copy_file(python, target, error))
            return;
        if (chmod(target.c_str(), 0755) == 0)
            path_ = target;
    }
    ~RenamedInterpreter()
    {
        // The error code overload is used so that a failed removal does not throw out of the
        // destructor.
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object's
    // interpreter is still in use.
    RenamedInterpreter(const RenamedInterpreter&) = delete;
    RenamedInterpreter& operator=(const RenamedInterpreter&) = delete;
    // Empty when it could not be made.
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

// A listening TCP socket on 127.0.0.1:port, closed with the object.
struct PortHolder {
    // Stays or becomes -1 when the port could not be taken, which is how callers tell a held port
    // from a failed attempt. The object owns the descriptor and must not be copied, or it would be
    // closed twice; the vectors therefore hold it through unique_ptr.
    int fd = -1;
    explicit PortHolder(int port)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~PortHolder()
    {
        if (fd >= 0)
            close(fd);
    }
};

// The first of `count` consecutive ports from `from` on that no program on this machine holds
// now, 0 when there is none below 65536: a case holds and scans a range of its own.
int freeRun(int count, int from)
{
    // The bound keeps the last port of the run at 65535 or below: with a count of 5 the highest
    // start tried is 65531.
    for (int first = from; first + count <= 65536;) {
        int held = 0;
        {
            // The probes stay open until this block ends, so the ports counted were free at the
            // same time. They must be closed before the caller binds them itself.
            std::vector<std::unique_ptr<PortHolder>> probes;
            while (held < count) {
                probes.push_back(std::make_unique<PortHolder>(first + held));
                if (probes.back()->fd < 0)
                    break;
                ++held;
            }
        }
        if (held == count)
            return first;
        // Continues right behind the port that was held. With a count of 5 from 10301 and 10303
        // taken, `held` is 2 and the next start is 10304, since any run that includes 10303 would
        // fail as well.
        first += held + 1;
    }
    return 0;
}

// A TCP connection to address:port can be made (the address of the given family, as text).
bool connects(int family, const std::string& address, int port)
{
    // sockaddr_storage is large and aligned enough for both families; `length` then tells connect
    // how much of it is in use.
    sockaddr_storage peer{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&peer);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v4;
        if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) != 1)
            return false;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v6;
        if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) != 1)
            return false;
    }
    const int fd = socket(family, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool made = connect(fd, reinterpret_cast<sockaddr*>(&peer), length) == 0;
    close(fd);
    return made;
}

// This machine's IPv4 addresses other than the loopback ones.
std::vector<std::string> otherAddresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may be listed without an address, so the pointer is checked before the
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address, text, sizeof text))
            addresses.emplace_back(text);
    }
    freeifaddrs(list);
    return addresses;
}

// 0 when a TCP connection to address:port is accepted, else the errno of the refusal.
int connectError(int family, const char* address, int port)
{
    const int fd = socket(family, SOCK_STREAM, 0);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &in->sin_addr);
        length = sizeof *in;
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, address, &in6->sin6_addr);
        length = sizeof *in6;
    }
    // errno is read before close, which could overwrite it.
    const int result = connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0 ? 0 : errno;
    close(fd);
    return result;
}

// "tcp:<address>" or "tcp6:<address>" (as the kernel's tables print them) of every
// socket of this process that listens on the port.
std::set<std::string> listeningAddresses(int port)
{
    std::set<std::string> inodes;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(fds)) {
            char target[128] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // readlink does not terminate the text, so its return value gives the length. A failed
            // call gives an empty string, which the prefix test below passes over.
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            const std::string text(target, n > 0 ? static_cast<size_t>(n) : 0);
            // A socket's link reads like "socket:[12345]". That is 14 characters, so skipping 8
            // and taking 14 - 9 = 5 leaves the inode 12345 without its brackets.
            if (text.rfind("socket:[", 0) == 0)
                inodes.insert(text.substr(8, text.size() - 9));
        }
        closedir(fds);
    }
    std::set<std::string> found;
    for (const std::string table : {"tcp", "tcp6"}) {
        std::ifstream in("/proc/net/" + table);
        std::string line;
        // The first line of each table holds the column titles.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            // The two queue sizes are joined by a colon, and so are the timer's two values. Each
            // pair is read as one word, which makes the inode the tenth word of the row.
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const auto colon = local.find(':');
            // 0A is the kernel's hexadecimal code for a socket in the listening state; accepted
            // connections on the same port have other codes and are passed over.
            if (state != "0A" || colon == std::string::npos || !inodes.count(inode))
                continue;
            // The port is hexadecimal behind the colon: 10391 appears as 2897.
            if (std::stoi(local.substr(colon + 1), nullptr, 16) == port)
                found.insert(table + ":" + local.substr(0, colon));
        }
    }
    return found;
}

// Starts the server for each case and plays the user's part around it. The request handler and the
// assistant's callback run inside the server's work, so they merely start threads for the user's
// actions; those threads are kept in `answers` and joined before the fixture goes away. A case
// mostly runs the client to its end and then compares `handled` and the recorded notes.
class ExtensionChannelTest : public ChannelTest::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The throttle is one instance for the whole process, so failures counted in an earlier
        // case would otherwise shorten this one's allowance.
        Kelvra::PairingThrottle::instance().reset();
        auto& server = ExtensionServer::getInstance();
        // The state is read on each call, so a case can change `appState` after the server has
        // started.
        server.setApplicationStateProvider([this] { return appState.load(); });
        server.setRequestHandler(
            [this](Kelvra::ExtensionClient& client, const std::string& command, const json& payload) {
                // Answered before the counter is raised, so a client can ask for the count without
                // changing it.
                if (command == "handled_count") {
                    client.sendMessage("handled_count_result", {{"count", handled.load()}});
                    return std::string();
                }
                ++handled;
                if (command == "wait_for_unpair") {
                    // The user removes the pairing in the settings while the connection is open.
                    std::lock_guard<std::mutex> lock(answersMutex);
                    // The identity is copied into the thread, which therefore does not depend on
                    // the client object that it is about to disconnect.
                    answers.emplace_back([identity = client.pairedIdentity()] {
                        ExtensionServer::getInstance().disconnectClient(identity);
                    });
                    return std::string();
                }
                if (command == "remove") {
                    // The user removes pairings or a browser in the settings.
                    std::lock_guard<std::mutex> lock(answersMutex);
                    // The thread writes `removalReply` without a lock. `removeAndCheck` joins it
                    // before reading, and that join orders the two accesses.
                    answers.emplace_back([this, payload] {
                        removalReply =
                            Kelvra::SecuritySettingsProcessor::processCommand(payload.at("action"), payload.at("data"));
                    });
                    return std::string();
                }
                client.sendMessage(command + "_result", {{"echo", payload}});
                return std::string();
            });
        // The user in the assistant: types the PIN, allows the browser, a moment later and on another thread.
        ChannelTest::AssistantRecorder::instance().reset([this](const ChannelTest::HelperNote& note) {
            // The handler adds threads to the same vector, so both hold this mutex while they do.
            std::lock_guard<std::mutex> lock(answersMutex);
            answers.emplace_back([note] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                auto& s = ExtensionServer::getInstance();
                // The other notes get a thread as well, but it ends after its pause without an
                // answer.
                if (note.name == "ask_pin_user") {
                    s.handlePin(note.clientUuid, *Kelvra::makeSecureString(kPin));
                } else if (note.name == "ask_browser_verification") {
                    const json data = json::parse(note.data);
                    // The answer is put in the store before the server is told that the browser
                    // was verified, so it is already there when the server goes on.
                    Kelvra::BrowserSRPStore::instance().addAllowBrowserResponse(note.data, data["path"]);
                    s.browserVerified(note.clientUuid);
                }
            });
        });
        // The limits are chosen by the beginning of the case's name and set before the server
        // starts. Renaming such a case would silently run it with the default limits.
        if (name().rfind("HostilePeers", 0) == 0)
            server.setLimits(hostileLimits());
        if (name().rfind("WithoutTheSizeLimit", 0) == 0) {
            // What these cases send has to be stopped by its nesting, not by its size.
            Kelvra::ChannelLimits limits;
            limits.unpairedMessageBytes = limits.pairedMessageBytes;
            server.setLimits(limits);
        }
        // Carries the bound port from the listener's callback to this thread, so no client is
        // started before the server can be reached.
        std::promise<int32_t> bound;
        // The pairing case uses the program's own range and the port the server bound in it; the
        // others a free range of their own, so that the cases can run side by side.
        const std::string caseName = name();
        int32_t first = 10391;
        // The hash spreads the cases over 100 starting points, five ports apart. A remainder of 37
        // gives 10400 + 185 = 10585 as the start of the search, and the server may then use 10585
        // to 10589 if that first port is free.
        if (caseName.rfind("AClientPairs", 0) != 0)
            first = freeRun(1, 10400 + static_cast<int32_t>(std::hash<std::string>()(caseName) % 100) * 5);
        else if (freeRun(1, first) > first + 4)
            GTEST_SKIP() << "every port from 10391 to 10395 is held by another program on this machine";
        ASSERT_GT(first, 0) << "no free port on 127.0.0.1";
        server.startServer(
            first, first + 4, interfaceAddress, [&bound](int32_t p) { bound.set_value(p); }, "127.0.0.1");
        auto future = bound.get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        port = future.get();
    }
    void TearDown() override
    {
        auto& server = ExtensionServer::getInstance();
        server.stopServer();
        // Stopping takes effect on other threads, so the listener count is polled for up to 100
        // times 50 ms, about five seconds.
        for (int i = 0; i < 100 && server.listenerCount() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(server.listenerCount(), 0u);
        // The server outlives the case, so limits set for one case must not reach the next.
        server.setLimits(Kelvra::ChannelLimits{});
        {
            std::lock_guard<std::mutex> lock(answersMutex);
            // The threads use the server and members of this fixture, so they have to end before
            // it is destroyed.
            for (auto& t : answers)
                t.join();
            answers.clear();
        }
        // Both callbacks hold `this`. They are dropped after the listeners were waited for and
        // before the fixture goes away.
        server.setRequestHandler(nullptr);
        server.setApplicationStateProvider(nullptr);
        SettingsFixture::TearDown();
    }

    std::string arguments(const std::string& rest) const { return std::to_string(port) + " " + rest; }
    static std::string name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    // Small enough for the client to reach the bounds within seconds. The hostile case calls this
    // again to hand the client the same numbers, so the two sides cannot drift apart.
    static Kelvra::ChannelLimits hostileLimits()
    {
        Kelvra::ChannelLimits limits;
        limits.connectionsPerUser = 4;
        limits.connections = 6;
        limits.unpairedIdle = std::chrono::seconds(2);
        limits.handshake = limits.unpairedIdle;
        limits.pairingTime = std::chrono::seconds(4);
        return limits;
    }
    std::vector<std::string> noteNames() const
    {
        std::vector<std::string> names;
        for (const auto& note : ChannelTest::AssistantRecorder::instance().notes())
            names.push_back(note.name);
        return names;
    }
    // Pairs a client under that identity; its long-term key.
    std::string pairedKey(const std::string& identity)
    {
        const ClientRun pair = runClient(arguments("pair " + identity + " " + kPin));
        EXPECT_EQ(pair.status, 0);
        return pair.out;
    }
    // The mode tells the client which removal to ask for. Its request reaches the handler's
    // `remove` branch, which passes the action and data to the settings processor as the settings
    // page would.
    void removeAndCheck(const std::string& mode)
    {
        EXPECT_EQ(runClient(arguments("removal " + mode + " " + kPin)).status, 0);
        std::lock_guard<std::mutex> lock(answersMutex);
        for (auto& t : answers)
            t.join();
        // Emptied so that `TearDown` does not join the same threads again, which would throw.
        answers.clear();
        EXPECT_EQ(json::parse(removalReply), (json{{"success", true}}));
    }

    // Atomic, as the server may ask for the state on its own threads while a case changes it.
    std::atomic<int> appState{3};
    std::string removalReply;
    std::string interfaceAddress = "127.0.0.1";
    int32_t port = 0;
    // Counts the requests that got through to the handler, apart from `handled_count` itself. A
    // case that expects a refusal checks that it did not move.
    std::atomic<int> handled{0};
    std::mutex answersMutex;
    std::vector<std::thread> answers;
};

} // namespace

TEST_F(ExtensionChannelTest, AClientPairsWithThePinExchangesEncryptedMessagesAndReturnsWithItsKey)
{
    const ClientRun pair = runClient(arguments("pair ext-1 4711"));
    ASSERT_EQ(pair.status, 0);
    // The client's output is the long-term key alone; it is passed back as an argument for the
    // reconnection below.
    ASSERT_EQ(pair.out.size(), 64u);
    EXPECT_TRUE(Kelvra::BrowserSRPStore::instance().hasUser("ext-1"));
    // The browser was checked and put to the user once: a system executable, but no browser of the table.
    bool asked = false;
    for (const auto& note : ChannelTest::AssistantRecorder::instance().notes()) {
        if (note.name == "ask_browser_verification") {
            asked = true;
            const json data = json::parse(note.data);
            EXPECT_EQ(data["code"], 7);
            EXPECT_EQ(data["path"].get<std::string>().rfind("/usr/", 0), 0u);
        }
    }
    EXPECT_TRUE(asked);
    // Each successful run of this case brings two requests to the handler: 2 after pairing and 4
    // after the reconnection.
    EXPECT_EQ(handled.load(), 2);

    // The allowed browser and its pairing: no question to the user this time.
    ChannelTest::AssistantRecorder::instance().reset();
    ASSERT_EQ(runClient(arguments("reconnect ext-1 " + pair.out)).status, 0);
    // The recorder was reset without a callback, so a question would have been recorded here and
    // left unanswered.
    EXPECT_TRUE(ChannelTest::AssistantRecorder::instance().notes().empty());
    EXPECT_EQ(Kelvra::BrowserSRPStore::instance().getPairedBrowsers().size(), 1u);
    EXPECT_EQ(handled.load(), 4);
    // A wrong long-term key is refused like a wrong PIN.
    std::string wrongKey = pair.out;
    // Replaces the first character by a different one whatever it was, so the key keeps its length
    // and is certain to be wrong.
    wrongKey[0] = wrongKey[0] == 'a' ? 'b' : 'a';
    EXPECT_EQ(runClient(arguments("wrongkey ext-1 " + wrongKey)).status, 0);
    EXPECT_EQ(handled.load(), 4);
}

TEST_F(ExtensionChannelTest, AWrongPinIsRefusedEndsTheSessionAndStoresNothing)
{
    // The client works with 1111 while the simulated user types `kPin`, so the two sides do not
    // hold the same PIN.
    EXPECT_EQ(runClient(arguments("wrongpin ext-2 1111")).status, 0);
    EXPECT_FALSE(Kelvra::BrowserSRPStore::instance().hasUser("ext-2"));
    EXPECT_EQ(handled.load(), 0);
}

TEST_F(ExtensionChannelTest, RemovingThePairingEndsItsLiveConnection)
{
    // The client's `wait_for_unpair` request is the one that is counted. It makes the fixture
    // disconnect the identity from another thread while the connection is open.
    EXPECT_EQ(runClient(arguments("unpair ext-4 4711")).status, 0);
    EXPECT_EQ(handled.load(), 1);
}

TEST_F(ExtensionChannelTest, AnUnpairedClientGetsNothingHandled)
{
    EXPECT_EQ(runClient(arguments("unpaired")).status, 0);
    EXPECT_EQ(handled.load(), 0);
    EXPECT_TRUE(Kelvra::BrowserSRPStore::instance().getPairedBrowsers().empty());
}

TEST_F(ExtensionChannelTest, AFragmentedMessageIsJoined) { EXPECT_EQ(runClient(arguments("fragments")).status, 0); }

TEST_F(ExtensionChannelTest, AnOldExtensionIsAnsweredOnlyItsGreetingAndReportedOnceItsBrowserIsAllowed)
{
    const std::string old = "old " + Kelvra::oldProtocolKey() + " " + Kelvra::oldProtocolIv();
    const auto warnings = [] {
        std::vector<std::string> found;
        for (const auto& note : ChannelTest::AssistantRecorder::instance().notes())
            if (note.name == "old_extension_warning")
                found.push_back(note.data);
        return found;
    };
    // The old extensions' key is no proof: a program that is no allowed browser raises no page.
    EXPECT_EQ(runClient(arguments(old)).status, 0);
    EXPECT_TRUE(warnings().empty());
    // The user allows the program when it asks as a new extension.
    EXPECT_EQ(runClient(arguments("unpaired")).status, 0);
    EXPECT_EQ(runClient(arguments(old)).status, 0);
    // The old client has run twice by now, yet there is exactly one warning, from the run after
    // the browser was allowed.
    EXPECT_EQ(warnings(), std::vector<std::string>{R"({"type":"something"})"});
    EXPECT_EQ(handled.load(), 0);
}

TEST_F(ExtensionChannelTest, TheChannelListensOnTheLoopbackAddressAlone)
{
    EXPECT_EQ(listeningAddresses(port), std::set<std::string>{"tcp:0100007F"});
    EXPECT_EQ(connectError(AF_INET6, "::1", port), ECONNREFUSED);
    // Shows that the listener is alive, so the refusal above comes from the address and not from a
    // stopped server.
    EXPECT_EQ(connectError(AF_INET, "127.0.0.1", port), 0);
}

TEST_F(ExtensionChannelTest, DeeplyNestedMessagesEndTheirConnectionAndTheProgramGoesOn)
{
    const std::string key = pairedKey("ext-deep");
    const int before = handled.load();
    EXPECT_EQ(runClient(arguments("deep ext-deep " + key)).status, 0);
    // The two echo requests served; the deep one reached no handler.
    EXPECT_EQ(handled.load(), before + 2);
}

TEST_F(ExtensionChannelTest, WithoutTheSizeLimitAnOldExtensionsMessage300000LevelsDeepEndsOnlyItsConnection)
{
    const std::string key = pairedKey("ext-olddeep");
    const int before = handled.load();
    EXPECT_EQ(runClient(arguments("olddeep ext-olddeep " + key + " " + Kelvra::oldProtocolKey() + " " +
                                  Kelvra::oldProtocolIv()))
                  .status,
              0);
    // Three echo requests served; nothing of the deep message reached a handler or the assistant.
    EXPECT_EQ(handled.load(), before + 3);
    for (const auto& note : ChannelTest::AssistantRecorder::instance().notes())
        EXPECT_NE(note.name, "old_extension_warning");
}

TEST_F(ExtensionChannelTest, HostilePeersAreBoundedWhileAPairedClientIsServed)
{
    const auto limits = hostileLimits();
    const std::string key = pairedKey("ext-hostile");
    // The client takes the limits by position: connections per user, connections in total, then
    // the idle and pairing times in seconds.
    EXPECT_EQ(
        runClient(arguments("hostile ext-hostile " + key + " " + std::to_string(limits.connectionsPerUser) + " " +
                            std::to_string(limits.connections) + " " + std::to_string(limits.unpairedIdle.count()) +
                            " " + std::to_string(limits.pairingTime.count())))
            .status,
        0);
}

TEST_F(ExtensionChannelTest, RemovingAPairingEndsEveryLiveSessionOfItAndNoOther) { removeAndCheck("one"); }

TEST_F(ExtensionChannelTest, RemovingAllPairingsEndsEveryPairedSession) { removeAndCheck("all"); }

TEST_F(ExtensionChannelTest, RemovingTheBrowserEndsEverySessionOfIt) { removeAndCheck("browser"); }

TEST_F(ExtensionChannelTest, PinPagesOfUnpairedConnectionsComeNoMoreOftenThanPairingAttempts)
{
    const ClientRun run = runClient(arguments("pinflood"));
    EXPECT_EQ(run.status, 0) << run.out;
    const auto names = noteNames();
    const long pins = std::count(names.begin(), names.end(), "ask_pin_user");
    const long checks = std::count(names.begin(), names.end(), "ask_browser_verification");
    // The browser check shares the allowance with the PIN pages. Were the limit 5, one check and
    // four PIN pages would be expected.
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(pins + checks, Kelvra::PairingThrottle::kMaxFailures);
}

TEST_F(ExtensionChannelTest, AnUnlockRequestWaitsForTheBrowserCheck)
{
    // Set after `SetUp` has started the server, which works because the provider reads the member
    // at each call.
    appState = 1; // the program runs with its primary vault closed
    EXPECT_EQ(runClient(arguments("unlockrequest")).status, 0);
    // The vector keeps the order of the notes, so this also proves that the unlock was requested
    // after the browser check.
    EXPECT_EQ(noteNames(), (std::vector<std::string>{"ask_browser_verification", "request_first_unlock"}));
}

TEST_F(ExtensionChannelTest, AWebPageIsTurnedAwayWithoutTouchingTheAssistantWindow)
{
    // The assistant may be open for the user's own search: a page that is refused neither shows it nor hides it.
    EXPECT_EQ(runClient(arguments("webpage")).status, 0);
    EXPECT_TRUE(noteNames().empty());
    EXPECT_EQ(handled.load(), 0);
}

TEST_F(ExtensionChannelTest, TheWebFilterPageComesOnlyAfterTheProcessChecksAndWithinThePageLimit)
{
    const auto blockerPages = [] {
        std::vector<json> pages;
        for (const auto& note : ChannelTest::AssistantRecorder::instance().notes())
            if (note.name == "extension_blocker_process")
                pages.push_back(json::parse(note.data));
        return pages;
    };
    // Any program of this user can take the filter's name: it raises no page and spends none of the limit.
    TestSupport::TempDir scratch;
    // Declared after the scratch folder it lies in, so it is destroyed first and removes its own
    // folder while the parent still exists.
    const RenamedInterpreter impostor(scratch.path(), "swi_fc.exe");
    ASSERT_FALSE(impostor.path().empty());
    EXPECT_EQ(runClient(arguments("blocker 8"), "", impostor.path()).status, 0);
    EXPECT_TRUE(noteNames().empty());
    EXPECT_EQ(runClient(arguments("pinflood")).status, 0);
    const auto names = noteNames();
    // The flood still gets the full number of pages, which shows that the refused program before
    // it used up none of them.
    EXPECT_EQ(std::count(names.begin(), names.end(), "ask_pin_user") +
                  std::count(names.begin(), names.end(), "ask_browser_verification"),
              Kelvra::PairingThrottle::kMaxFailures);

    // The filter installed as a system program, with an extension's origin: its page, within the limit.
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to install a program below /usr";
    const RenamedInterpreter filter("/usr/local/lib", "swi_fc.exe");
    ASSERT_FALSE(filter.path().empty());
    // The flood above has spent the allowance, and its notes are still recorded. Both are cleared
    // so that the counts below belong to the installed filter alone.
    Kelvra::PairingThrottle::instance().reset();
    ChannelTest::AssistantRecorder::instance().reset();
    EXPECT_EQ(runClient(arguments("blocker 8"), "", filter.path()).status, 0);
    const auto pages = blockerPages();
    ASSERT_EQ(pages.size(), static_cast<size_t>(Kelvra::PairingThrottle::kMaxFailures));
    EXPECT_EQ(pages[0], (json{{"path", filter.path()}, {"process_name", "swi_fc.exe"}}));
    EXPECT_EQ(noteNames().size(), pages.size());
}

TEST(ChannelNetworkNamespace, AConnectionToAnotherAddressOfTheMachineIsRefused)
{
    // A thread of its own enters a network of its own; the listener's thread, started from it, is there too.
    std::string skip;
    // -1 is neither 0 nor an errno, so both checks at the end fail if the listener did not report
    // a port in time.
    int otherAddress = -1, loopback = -1;
    // unshare moves just the calling thread to the new network, so the rest of the test process
    // keeps its own. The commands and the listener must be started from this thread to end up in
    // the same place.
    std::thread inside([&] {
        if (unshare(CLONE_NEWNET) != 0) {
            skip = std::string("no network namespace of its own: ") + std::strerror(errno);
            return;
        }
        // Without the dummy driver an empty bridge is the same: an interface with an address and no link.
        if (std::system("ip link set lo up && { ip link add kelvra0 type dummy 2>/dev/null || "
                        "ip link add kelvra0 type bridge; } && ip addr add 10.213.7.1/24 dev kelvra0 && "
                        "ip link set kelvra0 up") != 0) {
            skip = "no second address could be set up";
            return;
        }
        auto listener = std::make_shared<Kelvra::WebsocketListener>();
        std::promise<int32_t> bound;
        // The ports may overlap with those of other cases, as a network namespace has port numbers
        // of its own.
        listener->startListening(
            10380, 10384, "127.0.0.1", [&bound](int32_t p) { bound.set_value(p); }, "");
        auto future = bound.get_future();
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return;
        const int32_t port = future.get();
        // The address belongs to this machine, so a port without a listener there is refused at
        // once instead of running into a timeout.
        otherAddress = connectError(AF_INET, "10.213.7.1", port);
        loopback = connectError(AF_INET, "127.0.0.1", port);
        listener->stopListening();
        listener->waitUntilFinished();
    });
    inside.join();
    // GTEST_SKIP returns from the function it stands in. Inside the thread it would end the lambda
    // alone, so the reason is carried out and used here, after the join has made it readable.
    if (!skip.empty())
        GTEST_SKIP() << skip;
    EXPECT_EQ(otherAddress, ECONNREFUSED);
    EXPECT_EQ(loopback, 0);
}

TEST_F(ExtensionChannelTest, AClientOfAnotherUserIsTurnedAway)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the client as another user";
    // setpriv starts the client under another user and group id and without extra groups, which
    // needs root. The space at the end separates it from the interpreter.
    EXPECT_EQ(runClient(arguments("otheruser"), "setpriv --reuid=65534 --regid=65534 --clear-groups ").status, 0);
    bool askedPin = false;
    for (const auto& note : ChannelTest::AssistantRecorder::instance().notes())
        askedPin = askedPin || note.name == "ask_pin_user";
    EXPECT_FALSE(askedPin);
}

TEST_F(ExtensionChannelTest, StoppingReportsTheStoppedListenerOnce)
{
    auto& server = ExtensionServer::getInstance();
    server.stopServer();
    for (int i = 0; i < 100 && server.listenerCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Checked before the events are counted, since the report could still be on its way while a
    // listener runs.
    ASSERT_EQ(server.listenerCount(), 0u);
    std::vector<std::string> stopped;
    for (const auto& e : ChannelTest::AssistantRecorder::instance().events())
        if (e == "ServerNotification/Stopped")
            stopped.push_back(e);
    EXPECT_EQ(stopped.size(), 1u);
}

TEST(WebsocketListener, TakesTheFirstFreePortOfItsRange)
{
    const int range = freeRun(5, 10301);
    ASSERT_GT(range, 0) << "no five free ports in a row on 127.0.0.1";
    // With the first two of five ports held, the listener has to pass over both and bind the
    // third, `range + 2`.
    PortHolder first(range), second(range + 1);
    ASSERT_GE(first.fd, 0);
    ASSERT_GE(second.fd, 0);
    auto listener = std::make_shared<Kelvra::WebsocketListener>();
    std::promise<int32_t> bound;
    listener->startListening(
        range, range + 4, "127.0.0.1", [&bound](int32_t p) { bound.set_value(p); }, "");
    auto future = bound.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), range + 2);
    EXPECT_EQ(listener->getPort(), range + 2);
    // An unknown connection is reported by the return value.
    EXPECT_FALSE(listener->sendMessage("no-such-connection", "text"));
    EXPECT_TRUE(listener->stopListening());
    // The state is read after this wait, when the listener's work has ended.
    listener->waitUntilFinished();
    EXPECT_EQ(listener->runningState(), Kelvra::WebsocketListener::RunningState::Stopped);
}

// Asked for 127.0.0.1, the channel is reached there only: not at the IPv6 loopback and not at
// the machine's other addresses, from where other hosts would reach it.
TEST(WebsocketListener, ListensOnTheLoopbackAddressOnly)
{
    const int port = freeRun(1, 10381);
    ASSERT_GT(port, 0) << "no free port on 127.0.0.1";
    auto listener = std::make_shared<Kelvra::WebsocketListener>();
    std::promise<int32_t> bound;
    // First and last port are the same, so the listener cannot move to another one and the checks
    // below know where to connect.
    listener->startListening(
        port, port, "127.0.0.1", [&bound](int32_t p) { bound.set_value(p); }, "");
    auto future = bound.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(future.get(), port);
    // The positive check comes first: without it the refusals below would also pass with a
    // listener that does not work.
    EXPECT_TRUE(connects(AF_INET, "127.0.0.1", port));
    EXPECT_FALSE(connects(AF_INET6, "::1", port));
    // On a machine with no other IPv4 address this loop checks nothing; the network namespace case
    // sets up such an address itself.
    for (const std::string& address : otherAddresses())
        EXPECT_FALSE(connects(AF_INET, address, port)) << address;
    EXPECT_TRUE(listener->stopListening());
    listener->waitUntilFinished();
}

TEST(WebsocketListener, WithEveryPortTakenTheTaskEndsWithoutCallingBack)
{
    const int range = freeRun(3, 10331);
    ASSERT_GT(range, 0) << "no three free ports in a row on 127.0.0.1";
    std::vector<std::unique_ptr<PortHolder>> holders;
    // One holder for each port of the range handed to the listener, so there is none left to bind.
    for (int p = range; p <= range + 2; ++p) {
        holders.push_back(std::make_unique<PortHolder>(p));
        ASSERT_GE(holders.back()->fd, 0);
    }
    auto listener = std::make_shared<Kelvra::WebsocketListener>();
    bool called = false;
    listener->startListening(
        range, range + 2, "127.0.0.1", [&called](int32_t) { called = true; }, "");
    // Before it binds, a stop is refused and does not stop a later server.
    listener->waitUntilFinished();
    // The callback would have run before the wait above returned, so the plain bool can be read
    // without a lock.
    EXPECT_FALSE(called);
    EXPECT_EQ(listener->getPort(), 0);
    EXPECT_FALSE(listener->stopListening());
}

TEST(ExtensionServerStart, ARangeWithoutAFreePortIsReportedAndNotKeptAsListening)
{
    const int range = freeRun(3, 10361);
    ASSERT_GT(range, 0) << "no three free ports in a row on 127.0.0.1";
    std::vector<std::unique_ptr<PortHolder>> holders;
    for (int p = range; p <= range + 2; ++p) {
        holders.push_back(std::make_unique<PortHolder>(p));
        ASSERT_GE(holders.back()->fd, 0);
    }
    // Clears what earlier cases recorded, so that the count of stop events at the end belongs to
    // this start.
    ChannelTest::AssistantRecorder::instance().reset();
    auto& server = ExtensionServer::getInstance();
    bool called = false;
    server.startServer(
        range, range + 2, "127.0.0.1", [&called](int32_t) { called = true; }, "127.0.0.1");
    // The failed start ends on another thread, so the count is given up to about five seconds to
    // fall back to zero.
    for (int i = 0; i < 100 && server.listenerCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.listenerCount(), 0u);
    EXPECT_FALSE(called);
    const auto events = ChannelTest::AssistantRecorder::instance().events();
    // A start that never bound still reports its end, and does so once; the bound callback stays
    // uncalled.
    EXPECT_EQ(std::count(events.begin(), events.end(), "ServerNotification/Stopped"), 1);
}
