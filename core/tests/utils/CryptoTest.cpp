/*
 * Pins authenticated encryption, digests and key derivation with published vectors, round trips
 * and refused inputs. The encryption tests share a fixture that builds the key buffer and
 * plaintext from hex and sends log lines to a global list, so returned buffers and exact
 * diagnostics can both be compared. The digest and derivation tests walk tables of cases without
 * it. Three outcomes are kept apart: encryption, decryption and digests answer a refused argument
 * with null, a failed authentication gives an object of length -1, and a refused derivation gives
 * an object of length 0.
 */
#include "utils/Crypto.h"
#include "utils/Hex.h"
#include "utils/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes are copied into a vector, so the result does not depend on how long the decoded array
// lives. A length of zero or below becomes an empty vector, and the data pointer is then left
// alone.
Bytes fromHex(const std::string& hex)
{
    auto b = hexToByteArray(hex.c_str(), static_cast<std::int32_t>(hex.size()), false);
    return b->length > 0 ? Bytes(b->data, b->data + b->length) : Bytes();
}

std::string hexOf(const SecureMemory::ByteArray& b) { return b.toHex(); }

// Crypto takes its lengths as 32-bit signed values, so the narrowing is kept in these two helpers;
// the inputs here are far too short to overflow.
std::int32_t len(const Bytes& b) { return static_cast<std::int32_t>(b.size()); }
std::int32_t len(const std::string& s) { return static_cast<std::int32_t>(s.size()); }

// NIST SP 800-38D test vector (gcmEncryptExtIV256, 96-bit IV, 128-bit text,
// AAD and tag, count 0); the key buffer carries key then IV.
const std::string kNistKey = "92e11dcdaa866f5ce790fd24501f92509aacf4cb8b1339d50c9c1240935dd08b";
const std::string kNistIv = "ac93a1a6145299bde902f21a";
const std::string kNistPlain = "2d71bcfa914e4ac045b2aa60955fad24";
const char* const kNistAad = "1e0889016f67601c8ebea4943bc23ad6";
// Ciphertext and tag are stored back to back: the first literal is bytes 0 to 15, the second the
// 16-byte tag at 16 to 31.
const std::string kNistSealed = "8995ae2e6df3dbf96fac7b7137bae67f"
                                "eca5aa77d51d4a0a14d9c51e1da474ab";

// The log callback is a plain function and cannot capture a fixture, so the lines go to a global.
// It outlives each test, which is why SetUp clears it.
std::vector<std::string> g_lines;
void collect(const char* line) { g_lines.emplace_back(line); }

class CryptoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        setLogFile("", false);
        setLogCallback(&collect);
        // The lines checked below are debug lines and would not reach the callback at LogInfo.
        setLogLevel(LogDebug);
        // 64 and 24 hex digits give 44 bytes: the key at 0 to 31 and the IV at 32 to 43.
        key_ = fromHex(kNistKey + kNistIv);
        plain_ = fromHex(kNistPlain);
    }
    void TearDown() override
    {
        // Callback and level are not members of the fixture, so they would stay in force for later
        // tests if they were not put back here.
        setLogCallback(nullptr);
        setLogLevel(LogVerbose);
    }
    Bytes key_;
    Bytes plain_;
};

} // namespace

TEST_F(CryptoTest, SealMatchesNistVectorAndOpensAgain)
{
    auto sealed = Crypto::encrypt(plain_.data(), len(plain_), key_.data(), len(key_), kNistAad);
    ASSERT_TRUE(sealed);
    // 16 bytes of ciphertext plus the 16-byte tag; the IV is not part of the sealed value, so the
    // opener needs the same key buffer.
    EXPECT_EQ(sealed->length, 32);
    EXPECT_EQ(hexOf(*sealed), kNistSealed);
    EXPECT_FALSE(sealed->locked);

    // The lock flag may change only the state registered for the block, not the plaintext that
    // comes back.
    for (bool lock : {false, true}) {
        auto opened = Crypto::decrypt(sealed->data, sealed->length, key_.data(), len(key_), kNistAad, lock);
        ASSERT_TRUE(opened);
        EXPECT_EQ(hexOf(*opened), kNistPlain);
        // Reads one byte past the length on purpose: the buffer carries a closing zero that length
        // does not count.
        EXPECT_EQ(opened->data[opened->length], 0);
        EXPECT_EQ(SecureMemory::registeredBlock(opened->data).locked, lock);
    }
}

TEST_F(CryptoTest, AadAsUuidTextAndLongKeyBuffer)
{
    // Dashes are skipped, and key buffer bytes past 44 do not count.
    Bytes longKey = key_;
    // The buffer grows from 44 to 48 bytes, yet the sealed value must still equal the vector.
    longKey.insert(longKey.end(), {0xde, 0xad, 0xbe, 0xef});
    auto sealed = Crypto::encrypt(plain_.data(), len(plain_), longKey.data(), len(longKey),
                                  "1e088901-6f67-601c-8ebe-a4943bc23ad6");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(hexOf(*sealed), kNistSealed);
}

TEST_F(CryptoTest, OneByteRoundTrip)
{
    const std::uint8_t one = 'A';
    const char* aad = "0b7a1c3e-0000-4000-8000-000000000001";
    auto sealed = Crypto::encrypt(&one, 1, key_.data(), len(key_), aad);
    ASSERT_TRUE(sealed);
    // One byte of ciphertext and 16 of tag: the text is not padded to a full block.
    EXPECT_EQ(sealed->length, 17);
    auto opened = Crypto::decrypt(sealed->data, sealed->length, key_.data(), len(key_), aad, false);
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->length, 1);
    EXPECT_EQ(opened->data[0], 'A');
}

TEST_F(CryptoTest, OnlyTheFirstSixteenAadBytesCount)
{
    const std::string aad16 = kNistAad;
    // 34 hex digits are 17 AAD bytes. The result still equals the vector made with 16, so the last
    // byte did not enter the tag.
    auto sealed = Crypto::encrypt(plain_.data(), len(plain_), key_.data(), len(key_), (aad16 + "ab").c_str());
    ASSERT_TRUE(sealed);
    EXPECT_EQ(hexOf(*sealed), kNistSealed);
    // These are 16, 17 and 19 bytes with different endings. All of them open the value, so a
    // caller cannot rely on anything after byte 16 being authenticated.
    for (const std::string& aad : {aad16, aad16 + "cd", aad16 + "cdef01"}) {
        auto opened = Crypto::decrypt(sealed->data, sealed->length, key_.data(), len(key_), aad.c_str(), false);
        ASSERT_TRUE(opened);
        EXPECT_EQ(hexOf(*opened), kNistPlain) << aad;
    }
}

TEST_F(CryptoTest, TamperedInputsFailAndHandOutNothing)
{
    const Bytes sealed = fromHex(kNistSealed);
    struct Case {
        const char* name;
        // Each change works on fresh copies of the sealed value, key buffer and AAD, so no case
        // sees the damage done by the one before.
        std::function<void(Bytes& sealed, Bytes& key, std::string& aad)> change;
    };
    // Sealed offsets 0 to 15 are ciphertext and 16 to 31 the tag, while key offset 43 is the last
    // IV byte. The AAD change turns the final digit 6 into 7, which is a single bit. Dropping one
    // byte leaves 31, that is 15 of ciphertext before the 16 taken as tag.
    const Case cases[] = {
        {"first ciphertext bit", [](Bytes& s, Bytes&, std::string&) { s[0] ^= 0x01; }},
        {"last ciphertext bit", [](Bytes& s, Bytes&, std::string&) { s[15] ^= 0x80; }},
        {"first tag bit", [](Bytes& s, Bytes&, std::string&) { s[16] ^= 0x01; }},
        {"last tag bit", [](Bytes& s, Bytes&, std::string&) { s[31] ^= 0x80; }},
        {"aad bit", [](Bytes&, Bytes&, std::string& a) { a[31] = '7'; }},
        {"key bit", [](Bytes&, Bytes& k, std::string&) { k[0] ^= 0x01; }},
        {"iv bit", [](Bytes&, Bytes& k, std::string&) { k[43] ^= 0x01; }},
        {"truncated by one byte", [](Bytes& s, Bytes&, std::string&) { s.pop_back(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes s = sealed;
        Bytes k = key_;
        std::string aad = kNistAad;
        c.change(s, k, aad);
        g_lines.clear();
        auto opened = Crypto::decrypt(s.data(), len(s), k.data(), len(k), aad.c_str(), true);
        ASSERT_TRUE(opened);
        // A failed tag check still returns an object with a buffer, so callers have to test the
        // length and not just the pointer.
        EXPECT_EQ(opened->length, -1);
        ASSERT_NE(opened->data, nullptr);
        // The sum on the left avoids an unsigned wrap that size() - 16 could give. It covers 16
        // bytes, or 15 in the truncated case, and proves that plaintext produced before the tag
        // check was wiped.
        for (std::size_t i = 0; i + 16 < s.size(); ++i)
            ASSERT_EQ(opened->data[i], 0) << "unauthenticated byte " << i << " was left in the buffer";
        // Exactly one line, the same for every case, so the log does not tell which input was
        // wrong.
        ASSERT_EQ(g_lines.size(), 1u);
        EXPECT_EQ(g_lines[0], "Debug: [Crypto:]  Decryption failed \n");
    }
}

TEST_F(CryptoTest, RefusedInputsGiveNull)
{
    const Bytes sealed = fromHex(kNistSealed);
    // 30 of the 32 hex digits, hence 15 bytes, one below the minimum.
    const std::string aad15(kNistAad, 30);
    struct Case {
        const char* name;
        const void* data;
        std::int32_t length;
        // This is only the length the call is told; key_ holds 44 bytes in each case.
        std::int32_t keyLength;
        const char* aad;
    };
    const Case encryptCases[] = {
        {"no plaintext", nullptr, 16, 44, kNistAad},      {"empty plaintext", plain_.data(), 0, 44, kNistAad},
        {"43-byte key", plain_.data(), 16, 43, kNistAad}, {"15-byte aad", plain_.data(), 16, 44, aad15.c_str()},
        {"no aad", plain_.data(), 16, 44, nullptr},       {"aad not hex", plain_.data(), 16, 44, "zz"},
    };
    for (const Case& c : encryptCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Crypto::encrypt(c.data, c.length, key_.data(), c.keyLength, c.aad), nullptr);
    }
    // The loop passes key_ every time, so the null key needs a call of its own.
    EXPECT_EQ(Crypto::encrypt(plain_.data(), 16, nullptr, 44, kNistAad), nullptr);

    // A sealed value has to be longer than its tag. Exactly 16 bytes would stand for an empty
    // plaintext, which encrypt refuses as well.
    const Case decryptCases[] = {
        {"no sealed value", nullptr, 32, 44, kNistAad},          {"only a tag", sealed.data(), 16, 44, kNistAad},
        {"shorter than a tag", sealed.data(), 15, 44, kNistAad}, {"43-byte key", sealed.data(), 32, 43, kNistAad},
        {"15-byte aad", sealed.data(), 32, 44, aad15.c_str()},   {"no aad", sealed.data(), 32, 44, nullptr},
    };
    for (const Case& c : decryptCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Crypto::decrypt(c.data, c.length, key_.data(), c.keyLength, c.aad, false), nullptr);
    }
    EXPECT_EQ(Crypto::decrypt(sealed.data(), 32, nullptr, 44, kNistAad, false), nullptr);
}

TEST_F(CryptoTest, RefusalLinesNeverCarryThePlaintext)
{
    const std::string secret = "hunter2-secret";
    // Each of the four calls is refused for a different reason and logs one line, so the indexes
    // below follow the order of the calls.
    Crypto::encrypt(secret.data(), len(secret), key_.data(), 43, kNistAad);
    Crypto::encrypt(nullptr, 0, key_.data(), 44, kNistAad);
    // The 14 bytes are fewer than a tag, so the secret is refused as ciphertext.
    Crypto::decrypt(secret.data(), len(secret), key_.data(), 44, kNistAad, false);
    const std::string aad15(kNistAad, 30);
    Crypto::decrypt(plain_.data(), 32, key_.data(), 44, aad15.c_str(), false);
    ASSERT_EQ(g_lines.size(), 4u);
    // The line gives both lengths and stops after the label; only a null pointer adds "(null)", as
    // the next line shows.
    EXPECT_EQ(g_lines[0], "Debug: [CRYPTO:]  Either plaintext,key is null. KeyLength is: 43 plaintextlength: 14 "
                          "Plain text \n");
    EXPECT_EQ(g_lines[1], "Debug: [CRYPTO:]  Either plaintext,key is null. KeyLength is: 44 plaintextlength: 0 "
                          "Plain text  (null) \n");
    EXPECT_EQ(g_lines[2], "Debug: [CRYPTO:]  Kelvra::Crypto::decrypt  Either cipher,key is null. KeyLength is: 44 "
                          "ciphertextlength: 14 Cipher text \n");
    // The AAD is not kept secret: its text is logged with its length in bytes, 15 for 30 digits.
    EXPECT_EQ(g_lines[3],
              "Debug: [CRYPTO:]  Kelvra::Crypto::decrypt  aData length is less than 16.  " + aad15 + " 15\n");
    // Repeats the rule apart from the exact texts, so it still holds if their wording changes.
    for (const std::string& line : g_lines)
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;

    g_lines.clear();
    // The same refusal as the first call, now below the threshold, must leave no line; TearDown
    // restores the level.
    setLogLevel(LogInfo);
    Crypto::encrypt(secret.data(), len(secret), key_.data(), 43, kNistAad);
    EXPECT_TRUE(g_lines.empty());
}

TEST(Digests, KnownAnswers)
{
    using Fn = std::unique_ptr<SecureMemory::ByteArray> (*)(const void*, std::int32_t, bool);
    const std::string abc = "abc";
    // 56 bytes. With the padding byte and the 8-byte length that makes 65, so SHA-1 and SHA-256
    // need a second 64-byte block.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // 112 bytes, the same edge for SHA-512: with one padding byte and a 16-byte length it comes to
    // 129, one over its 128-byte block.
    const std::string four = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
                             "mnopqrsmnopqrstnopqrstu";
    struct Case {
        const char* name;
        Fn fn;
        // Held by reference, so the strings above must outlive the table.
        const std::string& message;
        std::int32_t size;
        const char* digest;
    };
    // FIPS 180 examples.
    const Case cases[] = {
        {"sha1 abc", &Crypto::sha1, abc, 20, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1 448 bits", &Crypto::sha1, two, 20, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"sha256 abc", &Crypto::sha256, abc, 32, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha256 448 bits", &Crypto::sha256, two, 32,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"sha512 abc", &Crypto::sha512, abc, 64,
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"sha512 896 bits", &Crypto::sha512, four, 64,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool lock : {false, true}) {
            auto d = c.fn(c.message.data(), len(c.message), lock);
            ASSERT_TRUE(d);
            EXPECT_EQ(d->length, c.size);
            EXPECT_EQ(d->toHex(), c.digest);
            EXPECT_EQ(d->data[d->length], 0);
            EXPECT_EQ(SecureMemory::registeredBlock(d->data).locked, lock);
        }
        // A null message and an empty one are both refused; the standard digest of zero bytes is
        // not returned.
        EXPECT_EQ(c.fn(nullptr, 3, false), nullptr);
        EXPECT_EQ(c.fn(abc.data(), 0, false), nullptr);
    }
}

TEST(Kdf, RawKeyTextMatchesOpensslKdf)
{
    // Expected keys from: openssl kdf -keylen 32 -kdfopt digest:SHA512|SHA256 -kdfopt pass:..|hexpass:..
    //   -kdfopt hexsalt:.. -kdfopt iter:N PBKDF2, where the password given there is password + extra.
    const std::string keyFile("\x00\xff\x10keyfile", 10);
    struct Case {
        const char* name;
        std::string password;
        // Null means there is no second secret. The key file starts with a zero byte, so its 10
        // bytes must travel with a length and not as a C string.
        const std::string* extra;
        const char* salt;
        int iterations;
        bool sha512;
        const char* key;
    };
    const Case cases[] = {
        {"vault key", "correct horse", nullptr, "000102030405060708090a0b0c0d0e0f", 100000, true,
         "0b275fa75cfd4708456d906550f18451b9bdd18608ccb90310e8aefe5f199055"},
        {"with key file", "p\xC3\xA4ss", &keyFile, "f0e1d2c3b4a5968778695a4b3c2d1e0f", 2, true,
         "581891f29288b18e507046282d74120908df882f0adca5a1d67d169d22ba1e8b"},
        {"sha256", "correct horse", nullptr, "000102030405060708090a0b0c0d0e0f", 1, false,
         "c5199f52d095f03bb27ace7b385711999c67ec4aacd0f298a6da36ce47520daf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes salt = fromHex(c.salt);
        // The salt goes in without a length, so the caller must supply the full 16 bytes.
        auto raw = Crypto::kdf(c.password.data(), len(c.password), c.extra ? c.extra->data() : nullptr,
                               c.extra ? len(*c.extra) : 0, salt.data(), c.iterations, c.sha512);
        ASSERT_TRUE(raw);
        // The text is x and a quote (2), the key in hex (64), the salt in hex (32) and the closing
        // quote (1): 99 characters.
        ASSERT_EQ(raw->length, 99);
        const std::string text(reinterpret_cast<const char*>(raw->data), 99);
        EXPECT_EQ(text, std::string("x'") + c.key + c.salt + "'");
        EXPECT_EQ(raw->data[99], 0);
        // kdf takes no lock flag: its result holds key material and has to be locked in every
        // case.
        EXPECT_TRUE(raw->locked);
        EXPECT_TRUE(SecureMemory::registeredBlock(raw->data).locked);
    }
}

TEST(Kdf, ExtraSecretChangesTheKey)
{
    const Bytes salt = fromHex("000102030405060708090a0b0c0d0e0f");
    const std::string pw = "pw";
    auto plain = Crypto::kdf(pw.data(), 2, nullptr, 0, salt.data(), 2, true);
    auto withExtra = Crypto::kdf(pw.data(), 2, "k", 1, salt.data(), 2, true);
    // The repeat shows that the result is deterministic, so the difference from plain comes from
    // the extra secret alone.
    auto again = Crypto::kdf(pw.data(), 2, "k", 1, salt.data(), 2, true);
    // The comparisons read 99 bytes from each buffer, so a refused derivation has to stop the test
    // here.
    ASSERT_EQ(plain->length, 99);
    ASSERT_EQ(withExtra->length, 99);
    EXPECT_NE(std::memcmp(plain->data, withExtra->data, 99), 0);
    EXPECT_EQ(std::memcmp(again->data, withExtra->data, 99), 0);
}

TEST(Kdf, RefusalsGiveAnEmptyResult)
{
    const Bytes salt = fromHex("000102030405060708090a0b0c0d0e0f");
    const std::string pw = "correct horse";
    struct Case {
        const char* name;
        const void* pw;
        std::int32_t pwLength;
        const void* extra;
        std::int32_t extraLength;
        const void* salt;
        int iterations;
    };
    // Each row spoils one argument. A null extra of length 0 means none was given, but a non-null
    // pointer with length 0 is refused.
    const Case cases[] = {
        {"iterations 0", pw.data(), len(pw), nullptr, 0, salt.data(), 0},
        {"negative iterations", pw.data(), len(pw), nullptr, 0, salt.data(), -5},
        {"no password", nullptr, 4, nullptr, 0, salt.data(), 1},
        {"empty password", pw.data(), 0, nullptr, 0, salt.data(), 1},
        {"extra of length 0", pw.data(), len(pw), "k", 0, salt.data(), 1},
        {"no salt", pw.data(), len(pw), nullptr, 0, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto raw = Crypto::kdf(c.pw, c.pwLength, c.extra, c.extraLength, c.salt, c.iterations, true);
        // Even a refusal returns an object, so a null check is not enough; callers must look at
        // the length.
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->length, 0);
        EXPECT_EQ(raw->data, nullptr);
    }
}
