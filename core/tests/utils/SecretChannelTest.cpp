/*
 * Runs both ends of an ECDH key agreement in one process and checks what the channel opens,
 * refuses and forgets. Peer plays the remote end with plain OpenSSL: it hashes the P-256 shared
 * secret to 64 bytes and seals with AES-256-GCM under them. An exchange has a fixed order: fetch
 * the channel's public key, which also makes a new key pair, let the peer agree on it, give the
 * peer's PEM to the channel, then open sealed bytes. The last test puts a Python script in the
 * peer's place, so a mistake shared by both C++ sides would still show.
 */
#include "utils/ecdhe.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Kelvra;

namespace {

using Bytes = std::vector<unsigned char>;

std::string pemOf(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text has to be copied before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
}

// The other process of the exchange: its own key pair, the same derivation, and sealing.
class Peer {
public:
    explicit Peer(const char* curve = "P-256") : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve)) {}
    std::string publicPem() const { return pemOf(key_.get()); }

    // Derives the key material from the channel's current public key: the ECDH secret, hashed with
    // SHA-512. An unreadable key or one on another curve gives false. It has to succeed before
    // seal(), which reads digest_ without a check.
    bool agree(const std::string& channelPem)
    {
        BIO* bio = BIO_new_mem_buf(channelPem.data(), static_cast<int>(channelPem.size()));
        PkeyPtr theirs(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
        BIO_free(bio);
        if (!theirs)
            return false;
        PkeyContextPtr ctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
        std::size_t length = 0;
        // The derive call with a null buffer only reports the length, 32 bytes for P-256; the
        // second call below writes the secret.
        if (EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), theirs.get()) != 1 ||
            EVP_PKEY_derive(ctx.get(), nullptr, &length) != 1)
            return false;
        Bytes secret(length);
        if (EVP_PKEY_derive(ctx.get(), secret.data(), &length) != 1)
            return false;
        digest_.assign(64, 0);
        unsigned int n = 0;
        return EVP_Digest(secret.data(), length, digest_.data(), &n, EVP_sha512(), nullptr) == 1 && n == 64;
    }

    // Cuts the digest into bytes 0-31 as key, 32-43 as IV and 44-63 as additional data. The result
    // is the ciphertext followed by the 16-byte tag, so the 19 bytes of kSecret become 35.
    Bytes seal(const Bytes& plaintext) const
    {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        Bytes out(plaintext.size() + 16);
        int n = 0;
        int total = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
        // The IV length belongs to the chosen cipher and must stand before the IV is passed, hence
        // the two init calls around this line.
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, digest_.data(), digest_.data() + 32);
        // A null output marks these 20 bytes as additional data: they enter the tag but not the
        // output.
        EVP_EncryptUpdate(ctx, nullptr, &n, digest_.data() + 44, 20);
        if (!plaintext.empty())
            EVP_EncryptUpdate(ctx, out.data(), &total, plaintext.data(), static_cast<int>(plaintext.size()));
        // GCM writes no bytes here, but the tag can only be read after the final call.
        EVP_EncryptFinal_ex(ctx, out.data() + total, &n);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plaintext.size());
        EVP_CIPHER_CTX_free(ctx);
        return out;
    }

private:
    PkeyPtr key_;
    Bytes digest_;
};

// Each call replaces the channel's key pair, so call it once per exchange and keep the result. A
// null key comes back as an empty string.
std::string channelPem(SecretChannel& channel)
{
    std::size_t length = 0;
    const char* pem = channel.getPublicKey(length);
    return pem ? std::string(pem, length) : std::string();
}

// Decrypts into a buffer filled with 0xEE and cuts it to the returned length. On failure the
// buffer keeps its full size. Inputs of 16 bytes or fewer still get one byte, so the output
// pointer is not null.
Bytes open(SecretChannel& channel, const Bytes& sealed, int* result)
{
    Bytes out(sealed.size() > 16 ? sealed.size() - 16 : 1, 0xEE);
    *result = channel.decrypt(sealed.data(), sealed.size(), out.data());
    if (*result >= 0)
        out.resize(static_cast<std::size_t>(*result));
    return out;
}

// Zero bytes in the middle would cut the secret to "vault" if it were ever handled as a C string;
// 19 bytes also end inside a cipher block.
const Bytes kSecret = {'v', 'a',  'u',  'l',  't',  0x00, 0xFF, 0x00, 'k', 'e',
                       'y', 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(SecretChannelTest, PeerSealedSecretOpens)
{
    SecretChannel channel;
    const std::string pem = channelPem(channel);
    ASSERT_EQ(pem.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u) << pem;
    ASSERT_NE(pem.find("-----END PUBLIC KEY-----\n"), std::string::npos);

    Peer peer;
    ASSERT_TRUE(peer.agree(pem));
    const std::string peerPem = peer.publicPem();
    ASSERT_TRUE(channel.deriveSharedKey(peerPem.data(), peerPem.size()));

    int result = 0;
    EXPECT_EQ(open(channel, peer.seal(kSecret), &result), kSecret);
    EXPECT_EQ(result, static_cast<int>(kSecret.size()));
    // A tag alone is an empty secret; decryption can be repeated.
    const Bytes tagOnly = peer.seal({});
    ASSERT_EQ(tagOnly.size(), 16u);
    // No plaintext byte is written, so the output may be null; 0 is a length here, while failure
    // is -1.
    EXPECT_EQ(channel.decrypt(tagOnly.data(), tagOnly.size(), nullptr), 0);
    EXPECT_EQ(open(channel, peer.seal(kSecret), &result), kSecret);
}

TEST(SecretChannelTest, AnyChangedByteIsRefusedAndNothingIsHandedOut)
{
    SecretChannel channel;
    Peer peer;
    ASSERT_TRUE(peer.agree(channelPem(channel)));
    const std::string peerPem = peer.publicPem();
    ASSERT_TRUE(channel.deriveSharedKey(peerPem.data(), peerPem.size()));
    const Bytes sealed = peer.seal(kSecret);

    // First, middle and last ciphertext byte, then first and last tag byte: 0, 9, 18, 19 and 34 of
    // 35.
    for (std::size_t i : {std::size_t{0}, kSecret.size() / 2, kSecret.size() - 1, kSecret.size(), sealed.size() - 1}) {
        Bytes changed = sealed;
        changed[i] ^= 0x01;
        Bytes out(kSecret.size(), 0xEE);
        EXPECT_EQ(channel.decrypt(changed.data(), changed.size(), out.data()), -1) << i;
        // GCM yields plaintext before the tag is checked, so a refused message has to leave zeros,
        // neither the secret nor the 0xEE filling.
        EXPECT_EQ(out, Bytes(kSecret.size(), 0)) << "unverified plaintext left in the output at " << i;
    }
    // 34 bytes remain, enough for a tag, so the refusal comes from the tag check and not from the
    // length.
    Bytes truncated(sealed.begin() + 1, sealed.end());
    int result = 0;
    open(channel, truncated, &result);
    EXPECT_EQ(result, -1);
}

TEST(SecretChannelTest, InputsShorterThanTheTagAreRefused)
{
    SecretChannel channel;
    Peer peer;
    ASSERT_TRUE(peer.agree(channelPem(channel)));
    const std::string peerPem = peer.publicPem();
    ASSERT_TRUE(channel.deriveSharedKey(peerPem.data(), peerPem.size()));
    const Bytes sealed = peer.seal({});
    Bytes out(32, 0xEE);
    for (std::size_t length = 0; length < 16; ++length)
        EXPECT_EQ(channel.decrypt(sealed.data(), length, out.data()), -1) << length;
    // Too short an input is refused before the output is touched, unlike a wrong tag, which zeroes
    // it.
    EXPECT_EQ(out, Bytes(32, 0xEE));
}

struct BadPeerCase {
    const char* name;
    std::string pem;
};

TEST(SecretChannelTest, BadPeerKeysLeaveNoKeyMaterial)
{
    // This key is well-formed PEM, so it is refused only when it meets the channel's P-256 key.
    Peer otherCurve("P-384");
    const std::vector<BadPeerCase> cases = {
        {"not PEM", "hello"},
        {"empty", ""},
        {"damaged PEM", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"},
        {"other curve", otherCurve.publicPem()},
    };
    for (const BadPeerCase& c : cases) {
        SecretChannel channel;
        Peer peer;
        ASSERT_TRUE(peer.agree(channelPem(channel)));
        const std::string goodPem = peer.publicPem();
        // A good derivation comes first, so that there is a key which the failed one must drop.
        ASSERT_TRUE(channel.deriveSharedKey(goodPem.data(), goodPem.size()));
        const Bytes sealed = peer.seal(kSecret);

        testing::internal::CaptureStdout();
        EXPECT_FALSE(channel.deriveSharedKey(c.pem.data(), c.pem.size())) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not set the peer key into derivation context")
            << c.name;
        int result = 0;
        open(channel, sealed, &result);
        EXPECT_EQ(result, -1) << "the earlier key is still in use after: " << c.name;
    }
}

TEST(SecretChannelTest, NewKeyPairStartsOver)
{
    SecretChannel channel;
    const std::string first = channelPem(channel);
    Peer peer;
    ASSERT_TRUE(peer.agree(first));
    const std::string peerPem = peer.publicPem();
    ASSERT_TRUE(channel.deriveSharedKey(peerPem.data(), peerPem.size()));
    const Bytes sealed = peer.seal(kSecret);

    // Fetching the public key again drops the derived key at once, before any new derivation.
    const std::string second = channelPem(channel);
    EXPECT_NE(first, second);
    int result = 0;
    open(channel, sealed, &result);
    EXPECT_EQ(result, -1);
    // The peer's old answer does not fit the new pair.
    ASSERT_TRUE(channel.deriveSharedKey(peerPem.data(), peerPem.size()));
    open(channel, sealed, &result);
    EXPECT_EQ(result, -1);
}

TEST(SecretChannelTest, DerivationNeedsAnOwnKeyPair)
{
    SecretChannel channel;
    Peer peer;
    const std::string peerPem = peer.publicPem();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(channel.deriveSharedKey(peerPem.data(), peerPem.size()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not create the context for the shared secret derivation");
    const Bytes sealed(32, 0);
    // 32 bytes are long enough for a tag and 16 bytes of text, so only the lack of a key explains
    // the refusal.
    EXPECT_EQ(channel.decrypt(sealed.data(), sealed.size(), Bytes(16).data()), -1);
}

TEST(SecretChannelTest, ProcessWideInstanceIsOne) { EXPECT_EQ(&SecretChannel::instance(), &SecretChannel::instance()); }

// A peer written with another library (python3-cryptography) agrees on the derivation.
TEST(SecretChannelTest, InteroperatesWithAnIndependentPeer)
{
    if (std::system("python3 -c 'import cryptography' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-cryptography is not installed";
    const char* dataDir = std::getenv("KELVRA_TEST_DATA");
    ASSERT_NE(dataDir, nullptr);

    SecretChannel channel;
    const std::string pem = channelPem(channel);
    const std::filesystem::path pemFile =
        std::filesystem::temp_directory_path() / ("kelvra-ecdh-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script reads it.
    std::ofstream(pemFile) << pem;

    const std::string plainHex = "00ff7661756c742d6b6579";
    const std::string command =
        "python3 " + std::string(dataDir) + "/ecdh_peer.py " + plainHex + " < " + pemFile.string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << output;
    std::filesystem::remove(pemFile);

    const std::string endMarker = "-----END PUBLIC KEY-----\n";
    const std::size_t end = output.find(endMarker);
    ASSERT_NE(end, std::string::npos) << output;
    const std::string peerPem = output.substr(0, end + endMarker.size());
    // The script prints its PEM and then the sealed bytes in hex; the final -1 drops the line end.
    // Eleven secret bytes and the tag make 54 digits.
    const std::string sealedHex = output.substr(end + endMarker.size(), output.size() - end - endMarker.size() - 1);
    Bytes sealed;
    for (std::size_t i = 0; i + 1 < sealedHex.size(); i += 2)
        sealed.push_back(static_cast<unsigned char>(std::stoi(sealedHex.substr(i, 2), nullptr, 16)));

    ASSERT_TRUE(channel.deriveSharedKey(peerPem.data(), peerPem.size()));
    int result = 0;
    const Bytes plain = open(channel, sealed, &result);
    EXPECT_EQ(plain, (Bytes{0x00, 0xff, 'v', 'a', 'u', 'l', 't', '-', 'k', 'e', 'y'}));
}

} // namespace
