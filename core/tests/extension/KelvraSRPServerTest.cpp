/*
 * Runs the server half of an SRP exchange against the test client, which does its own arithmetic
 * on libcrypto. The order is fixed: identity, verifier and credentials first, then the client's A,
 * then B and the salt go to the client, and its proof comes back. Only after that check do the
 * server's proof and the session key get compared with the client's. The other tests feed wrong
 * passwords, unusable values of A and steps called too early.
 */
#include "SrpTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using Kelvra::KelvraSRPServer;

namespace {

// Gives multiple * N + plus as hex, N being the modulus of the 4096-bit group: (1, 0) is N, (2, 0)
// is 2N and (1, 1) is N + 1.
std::string groupHex(int multiple, int plus)
{
    const SRP_gN* group = SRP_get_default_gN("4096");
    // The group belongs to libcrypto and is shared, and the next two calls change their number in
    // place, so they work on a copy.
    BIGNUM* n = BN_dup(group->N);
    BN_mul_word(n, static_cast<BN_ULONG>(multiple));
    BN_add_word(n, static_cast<BN_ULONG>(plus));
    std::string hex = Kelvra::bigNumToHex(n);
    BN_free(n);
    return hex;
}

// A server ready for the client's A: verifier of `password` under `salt`.
void prepare(KelvraSRPServer& server, const std::string& identity, const std::string& salt, const std::string& password)
{
    // generateVerifier() takes no identity, so the name has to be set before it.
    server.setUsername(identity);
    const auto verifier = server.generateVerifier(salt, *Kelvra::makeSecureString(password.c_str()));
    ASSERT_TRUE(verifier);
    ASSERT_TRUE(server.setCredentials(identity, salt, *verifier));
}

} // namespace

TEST(KelvraSRPServer, AClientWithTheRightPasswordProvesItAndBothSidesShareTheKey)
{
    KelvraSRPServer server;
    prepare(server, "ext-1", "00ab34cd", "4711");
    // A salt with a leading zero byte is held as a number: two digits fewer.
    EXPECT_EQ(server.getSalt(), "AB34CD");
    SrpTest::Client client("ext-1", "4711");
    ASSERT_TRUE(server.setClientPublicKey(client.hexA()));
    // proof() also fills the client's key and M1, which expectedServerProof() and keyBytes() need
    // further down.
    std::string proof = client.proof(server.getB(), server.getSalt());
    // Having A is not enough for a key; the proof check comes first.
    EXPECT_FALSE(server.getSessionKey());
    // Either case of hex is accepted.
    std::transform(proof.begin(), proof.end(), proof.begin(), [](unsigned char c) { return std::tolower(c); });
    ASSERT_TRUE(server.verifyClientProof(proof));
    EXPECT_EQ(server.getServerProof(), client.expectedServerProof());
    const auto key = server.getSessionKey();
    ASSERT_TRUE(key);
    const auto bytes = client.keyBytes();
    // Leading zero bytes of the key are dropped on both sides, so the length follows the client's
    // bytes instead of a fixed 40 digits.
    EXPECT_EQ(key->size(), bytes.size() * 2);
    std::string upper;
    for (unsigned char byte : bytes) {
        static const char digits[] = "0123456789ABCDEF";
        // High half first: the byte 0x4F gives '4', then 'F'.
        upper += digits[byte >> 4];
        upper += digits[byte & 15];
    }
    EXPECT_EQ(std::string(key->c_str()), upper);
}

TEST(KelvraSRPServer, AWrongPasswordOrAMalformedProofFails)
{
    KelvraSRPServer server;
    prepare(server, "ext-1", "11223344", "4711");
    SrpTest::Client client("ext-1", "1111");
    ASSERT_TRUE(server.setClientPublicKey(client.hexA()));
    EXPECT_FALSE(server.verifyClientProof(client.proof(server.getB(), server.getSalt())));
    EXPECT_FALSE(server.verifyClientProof("not hex"));
    EXPECT_FALSE(server.verifyClientProof(""));
}

TEST(KelvraSRPServer, ClientValuesThatAreZeroModuloNAreRefused)
{
    struct Case {
        std::string a;
        bool accepted;
    };
    // 0, N and 2N leave no remainder modulo N and are refused; N + 1 leaves 1 and passes. Text
    // that is not hex and negative numbers are refused too.
    const Case cases[] = {{"0", false},           {groupHex(1, 0), false}, {groupHex(2, 0), false},
                          {groupHex(1, 1), true}, {"zz", false},           {"-05", false}};
    for (const Case& c : cases) {
        KelvraSRPServer server;
        prepare(server, "ext", "0102", "pin");
        EXPECT_EQ(server.setClientPublicKey(c.a), c.accepted) << c.a.substr(0, 8);
    }
    // N + 1 is not below N: no u can be formed, so the proof check fails.
    KelvraSRPServer server;
    prepare(server, "ext", "0102", "pin");
    ASSERT_TRUE(server.setClientPublicKey(groupHex(1, 1)));
    EXPECT_FALSE(server.verifyClientProof("ABCDEF"));
}

TEST(KelvraSRPServer, StepsWithoutTheirInputsFailWithoutCrashing)
{
    KelvraSRPServer server;
    EXPECT_FALSE(server.verifyClientProof("ABCDEF"));
    EXPECT_EQ(server.getB(), "");
    EXPECT_EQ(server.getServerProof(), "");
    EXPECT_FALSE(server.getSessionKey());
    EXPECT_FALSE(server.generateVerifier("not hex", *Kelvra::makeSecureString("pin")));
    // Identity and salt are usable here; the empty verifier alone makes the call fail.
    EXPECT_FALSE(server.setCredentials("ext", "0102", *Kelvra::makeSecureString("")));
}
