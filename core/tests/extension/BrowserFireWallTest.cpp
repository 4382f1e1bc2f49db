/*
 * Exercises the checks that decide whether a connecting browser may be trusted. They run from a
 * TCP port pair to the process owning it, then to the ownership and mode of its executable, the
 * match of process name and extension origin, and finally the stored allow records. Some tests use
 * live state of the test process (sockets, /proc, real files), the others feed tables of literal
 * inputs to the functions. The tests share only the constants and helpers in the anonymous
 * namespace, so they can run in any order.
 */
#include "../support/TempDir.h"

#include "extension/BrowserFireWall.h"
#include "extension/PeerInfo.h"
#include "extension/ProcessTable.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace FW = Kelvra::BrowserFireWall;
using nlohmann::json;

namespace {

// The tables below accept the first origin for chrome and chromium, the second for opera and
// brave, and the third for msedge and vivaldi-bin. Pairing an origin with a browser from another
// group must fail.
constexpr const char* kChrome1 = "chrome-extension://bjnhaekcgplomdfaihpkcnebgjdlaofm";
constexpr const char* kChrome3 = "chrome-extension://dlaenhpkcgjomfbiaekdplhgnbcfmjoa";
constexpr const char* kChrome4 = "chrome-extension://gfkpanbdjeholcimkapgfndebjhlocmi";

// Builds the smallest signature record that verifyBrowserSignature accepts: a process name plus
// one certificate. The issuedTo path follows the name, so "chrome" gives /usr/bin/chrome.
json signed_(const std::string& name)
{
    return {{"certificates", json::array({{{"issuedBy", "root"}, {"issuedTo", "/usr/bin/" + name}}})},
            {"process_name", name}};
}

// A connected TCP pair on 127.0.0.1, both ends held by this process.
struct LoopbackPair {
    // -1 marks a descriptor that was not opened, which the destructor skips.
    int server = -1, client = -1, accepted = -1;
    int serverPort = 0, clientPort = 0;
    LoopbackPair()
    {
        server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still zero here, so the kernel picks a free one and parallel runs do not
        // collide.
        bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(server, 1);
        socklen_t length = sizeof address;
        // Reads back the port the kernel chose; the connect below reuses this filled-in address.
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
        serverPort = ntohs(address.sin_port);
        client = socket(AF_INET, SOCK_STREAM, 0);
        // The handshake completes against the listen backlog, so connect returns before accept is
        // called and one thread can hold both ends.
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        accepted = accept(server, nullptr, nullptr);
        sockaddr_in mine{};
        length = sizeof mine;
        // The client was never bound, so its local port exists only once connect has assigned it.
        getsockname(client, reinterpret_cast<sockaddr*>(&mine), &length);
        clientPort = ntohs(mine.sin_port);
    }
    ~LoopbackPair()
    {
        for (int fd : {accepted, client, server})
            if (fd >= 0)
                close(fd);
    }
};

} // namespace

TEST(BrowserFireWall, TheProcessBehindAConnectionIsFoundByItsExactSocket)
{
    LoopbackPair pair;
    ASSERT_GE(pair.accepted, 0);
    // The client's own end comes first and the end it talks to second; swapping them would
    // describe the accepted socket instead.
    const auto owner =
        Kelvra::ProcessTable::findSocketOwner("127.0.0.1", pair.clientPort, "127.0.0.1", pair.serverPort);
    EXPECT_EQ(owner.pid, getpid());
    EXPECT_EQ(owner.uid, static_cast<int64_t>(getuid()));
    // The same local port towards another remote port names no socket.
    EXPECT_EQ(Kelvra::ProcessTable::findSocketOwner("127.0.0.1", pair.clientPort, "127.0.0.1", pair.serverPort + 1).pid,
              -1);

    // Only the address and ports are given. isDifferentUser fills in processId, processPath and
    // processName as a side effect, so it has to run before those fields are checked.
    Kelvra::PeerInfo peer;
    peer.peerAddress = "127.0.0.1";
    peer.peerPort = pair.clientPort;
    peer.serverPort = pair.serverPort;
    EXPECT_FALSE(FW::isDifferentUser(peer));
    EXPECT_EQ(peer.processId, getpid());
    char self[4096] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(peer.processPath, self);
    EXPECT_EQ(peer.processName, std::string(self).substr(std::string(self).rfind('/') + 1));
    EXPECT_EQ(Kelvra::ProcessTable::parentId(getpid()), getppid());
}

TEST(BrowserFireWall, AConnectionNoProcessOwnsCountsAsAnotherUser)
{
    // No socket is expected to join ports 1 and 2, so the owner lookup finds nobody. An unknown
    // owner is treated like a foreign one, and startValidation answers with code 1.
    Kelvra::PeerInfo peer;
    peer.peerAddress = "127.0.0.1";
    peer.peerPort = 1;
    peer.serverPort = 2;
    EXPECT_TRUE(FW::isDifferentUser(peer));
    EXPECT_EQ(FW::startValidation(peer), (json{{"code", 1}}));
}

TEST(BrowserFireWall, OnlySystemExecutablesCountAsSigned)
{
    struct Case {
        const char* path;
        int64_t owner;
        uint32_t mode;
        bool verified;
    };
    // A path passes only under a system prefix, with owner 0 and no write bit for group or others.
    // 0775 fails on the group bit and 0757 on the bit for others, while /usrlocal shows that the
    // prefix must end at a directory boundary.
    const Case cases[] = {
        {"/usr/bin/firefox", 0, S_IFREG | 0755, true},
        {"/opt/google/chrome/chrome", 0, S_IFREG | 0755, true},
        {"/snap/firefox/current/firefox", 0, S_IFREG | 0755, true},
        {"/var/lib/flatpak/app/x/firefox", 0, S_IFREG | 0755, true},
        {"/usr/bin/firefox", 1000, S_IFREG | 0755, false},
        {"/usr/bin/firefox", 0, S_IFREG | 0775, false},
        {"/usr/bin/firefox", 0, S_IFREG | 0757, false},
        {"/home/u/firefox", 0, S_IFREG | 0755, false},
        {"/usrlocal/firefox", 0, S_IFREG | 0755, false},
        {"/tmp/chrome", 0, S_IFREG | 0755, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FW::isSystemExecutable(c.path, c.owner, c.mode), c.verified) << c.path << " " << c.mode;

    TestSupport::TempDir dir;
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before it is read. An unsigned file and a missing one give the same empty object, not
    // an error.
    std::ofstream(dir.file("chrome")) << "#!/bin/sh\n";
    EXPECT_EQ(FW::readCodeSignature(dir.file("chrome")), json::object());
    EXPECT_EQ(FW::readCodeSignature(dir.file("missing")), json::object());
    struct stat status {};
    // The positive case needs a real file owned by root, so it is left out on systems where
    // /usr/bin/env is absent or owned by someone else.
    if (stat("/usr/bin/env", &status) == 0 && status.st_uid == 0) {
        const json record = FW::readCodeSignature("/usr/bin/env");
        ASSERT_TRUE(record.contains("certificates"));
        EXPECT_EQ(record["certificates"][0]["issuedBy"], "root");
        EXPECT_EQ(record["path"], "/usr/bin/env");
    }
}

TEST(BrowserFireWall, BrowsersAreMatchedWithTheirExtensionOrigins)
{
    struct Case {
        const char* name;
        std::string origin;
        bool verified;
    };
    // Name and origin must fit together. Firefox names take a moz-extension origin or the add-on
    // id form, which chrome and brave may not use, and python3 fails even with an origin that is
    // valid for chrome.
    const Case cases[] = {
        {"chrome", kChrome1, true},
        {"chromium", kChrome1, true},
        {"chrome", kChrome3, false},
        {"firefox", "moz-extension://1234-abcd", true},
        {"firefox-esr", "firefox-kelvra@kelvra.io", true},
        {"chrome", "moz-extension://1234-abcd", false},
        {"msedge", kChrome4, true},
        {"msedge", kChrome3, false},
        {"opera", kChrome3, true},
        {"opera", kChrome4, false},
        {"vivaldi-bin", kChrome4, true},
        {"brave", kChrome3, true},
        {"brave", "moz-extension://x", false},
        {"python3", kChrome1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FW::verifyBrowserSignature(signed_(c.name), c.origin), c.verified) << c.name << " " << c.origin;
    // The same name and origin pass in the first row above; here the missing certificates alone
    // cause the refusal.
    EXPECT_FALSE(FW::verifyBrowserSignature({{"process_name", "chrome"}}, kChrome1));
}

TEST(BrowserFireWall, KnownOriginsAreComparedExactly)
{
    struct Case {
        std::string origin;
        bool known;
    };
    // Extension ids must match to the last character, so one trailing slash fails. For
    // moz-extension the scheme is enough, whatever follows it, but case still counts there and in
    // the safari id.
    const Case cases[] = {
        {kChrome1, true},
        {std::string(kChrome1) + "/", false},
        {"moz-extension://anything", true},
        {"MOZ-EXTENSION://anything", false},
        {"resource://jid1-wq8kd3xr5mhybc-at-jetpack", true},
        {"safari-extension://io.kelvra.kelvra-desktop-safari-k3w9tz5b2n", true},
        {"safari-extension://io.kelvra.Kelvra-Desktop-safari-k3w9tz5b2n", false},
        {"", false},
        {"https://example.com", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FW::isKnownExtensionOrigin(c.origin), c.known) << c.origin;
}

TEST(BrowserFireWall, AnAllowedBrowserMatchesOnlyTheSameCertificatesInTheSameOrder)
{
    const json result = {{"certificates", json::array({{{"a", 1}}, {{"b", 2}}})}, {"code", 7}};
    EXPECT_FALSE(FW::isAllowedBrowser(result, {}));
    // The first record holds the right certificates in reverse order; the second cannot be parsed
    // and is passed over without an exception.
    EXPECT_FALSE(FW::isAllowedBrowser(result, {R"({"certificates":[{"b":2},{"a":1}]})", "not json"}));
    // A record without certificates does not end the search, and the extra path and code fields
    // play no part in the comparison.
    EXPECT_TRUE(FW::isAllowedBrowser(result, {"[]", R"({"path":"x","certificates":[{"a":1},{"b":2}]})"}));
    EXPECT_TRUE(FW::isAllowedBrowser({{"code", 7}}, {R"({"path":"x"})"}));
}
