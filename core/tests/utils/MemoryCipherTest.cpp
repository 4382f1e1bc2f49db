#include "utils/MemoryCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

using Kelvra::MemoryCipher;
using Kelvra::SecureString;

namespace {

bool isLowerHex(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); });
}

std::string upper(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string plain(const std::unique_ptr<SecureString>& secret) { return std::string(secret->c_str()); }

} // namespace

TEST(MemoryCipher, ProtectedTextLengthFollowsTheBlocksAndRoundTrips)
{
    struct Case {
        size_t secretLength;
        size_t hexLength;
    };
    const Case cases[] = {{0, 32}, {1, 32}, {15, 32}, {16, 64}, {20, 64}, {31, 64}, {32, 96}, {100, 224}};
    auto& cipher = MemoryCipher::instance();
    for (const auto& c : cases) {
        const std::string secret(c.secretLength, 'x');
        const std::string sealed = cipher.encrypt(secret);
        EXPECT_EQ(sealed.size(), c.hexLength) << c.secretLength;
        EXPECT_TRUE(isLowerHex(sealed)) << sealed;
        EXPECT_EQ(plain(cipher.decrypt(sealed)), secret) << c.secretLength;
    }
}

TEST(MemoryCipher, SameSecretGivesSameTextWithinOneRun)
{
    auto& cipher = MemoryCipher::instance();
    const std::string first = cipher.encrypt("correct horse");
    EXPECT_EQ(cipher.encrypt("correct horse"), first);
    EXPECT_NE(cipher.encrypt("correct horsf"), first);
}

TEST(MemoryCipher, DecodingAcceptsUpperCaseDashesAndStopsAtOtherCharacters)
{
    auto& cipher = MemoryCipher::instance();
    const std::string sealed = cipher.encrypt("s3cret value");
    std::string dashed;
    for (size_t i = 0; i < sealed.size(); i += 2)
        dashed += (i ? "-" : "") + sealed.substr(i, 2);
    EXPECT_EQ(plain(cipher.decrypt(upper(sealed))), "s3cret value");
    EXPECT_EQ(plain(cipher.decrypt(dashed)), "s3cret value");
    EXPECT_EQ(plain(cipher.decrypt(sealed + "zz11")), "s3cret value");
}

TEST(MemoryCipher, TextsThatAreNotOursGiveTheEmptySecret)
{
    auto& cipher = MemoryCipher::instance();
    // 31 bytes: one byte of padding, 0x01, in the second block.
    const std::string sealed = cipher.encrypt("a secret of two blocks long....");
    ASSERT_EQ(sealed.size(), 64u);
    // In CBC the last byte of the first block is XORed into the padding byte:
    // flipping it by 0x21 turns the padding into 0x20, which no padding can be.
    // (Changing the last block itself would leave valid padding one time in 256.)
    std::string altered = sealed;
    const unsigned flipped = std::stoul(sealed.substr(30, 2), nullptr, 16) ^ 0x21u;
    const char* digits = "0123456789abcdef";
    altered[30] = digits[flipped >> 4];
    altered[31] = digits[flipped & 0xf];
    const std::string cases[] = {
        "",                                   // the empty secret
        altered,                              // padding check fails
        sealed.substr(0, sealed.size() - 2),  // not whole blocks
        sealed.substr(0, sealed.size() - 32), // a block cut off: no partial secret
        "nothex",                             // nothing decodes
    };
    for (const auto& text : cases)
        EXPECT_EQ(plain(cipher.decrypt(text)), "") << text;
}

TEST(MemoryCipher, SecretsEndAtTheirFirstNul)
{
    auto& cipher = MemoryCipher::instance();
    SecureString withNul("abc");
    withNul.push_back('\0');
    withNul += "def";
    EXPECT_EQ(cipher.encryptText(withNul), cipher.encrypt("abc"));
    // encrypt seals every byte; the secret read back still stops at the NUL.
    const std::string sealed = cipher.encrypt(std::string("abc\0def", 7));
    EXPECT_NE(sealed, cipher.encrypt("abc"));
    EXPECT_EQ(plain(cipher.decrypt(sealed)), "abc");
}

TEST(MemoryCipher, ConcurrentCallersGetTheirOwnResults)
{
    auto& cipher = MemoryCipher::instance();
    std::vector<std::thread> threads;
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&cipher, &failures, t] {
            for (int i = 0; i < 400; ++i) {
                const std::string secret = "thread " + std::to_string(t) + " secret " + std::to_string(i);
                if (std::string(cipher.decrypt(cipher.encrypt(secret))->c_str()) != secret)
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}
