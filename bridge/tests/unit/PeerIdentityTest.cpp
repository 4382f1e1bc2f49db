/*
 * Checks how the process at the other end of a Unix socket is identified and matched against a
 * list of program paths. Both ends belong to the test process, so it is its own peer and the
 * expected pid and executable are known.
 */
#include "PeerIdentity.h"

#include "TempFolder.h"
#include "utils/FileDescriptor.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Kelvra::Bridge;
using Kelvra::FileDescriptor;

TEST(PeerIdentity, TrustsOnlyTheNamedProgramOfThisUser)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    FileDescriptor a(fds[0]), b(fds[1]);
    const auto peer = peerIdentity(a.get());
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->pid, getpid());
    const std::string self = canonicalPath("/proc/self/exe");
    EXPECT_EQ(peer->executable, self);

    EXPECT_TRUE(isTrustedPeer(*peer, {self}));
    // One match is enough, and an entry that does not exist is passed over. The second entry is
    // itself a link, so list entries are resolved before they are compared.
    EXPECT_TRUE(isTrustedPeer(*peer, {"/no/such/program", "/proc/self/exe"}));
    EXPECT_FALSE(isTrustedPeer(*peer, {}));
    EXPECT_FALSE(isTrustedPeer(*peer, {"/bin/true"}));

    // A link to the program is the program; a copy of it is not.
    TempFolder folder;
    ASSERT_EQ(symlink(self.c_str(), folder.file("link").c_str()), 0);
    EXPECT_TRUE(isTrustedPeer(*peer, {folder.file("link")}));
    folder.write("copy", "not the program");
    EXPECT_FALSE(isTrustedPeer(*peer, {folder.file("copy")}));

    PeerIdentity otherUser = *peer;
    otherUser.uid = geteuid() + 1;
    EXPECT_FALSE(isTrustedPeer(otherUser, {self}));
    PeerIdentity unknown = *peer;
    // An executable that could not be determined must match nothing.
    unknown.executable.clear();
    EXPECT_FALSE(isTrustedPeer(unknown, {self}));
}
