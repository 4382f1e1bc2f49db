/*
 * Checks the Base64 encoder and decoder against fixed pairs of bytes and text and against each
 * other. Two local wrappers turn the pointer-and-length calls into string ones. The decoding
 * wrapper also puts a guard byte behind the capacity, so a test that decodes through it checks for
 * overruns as well.
 */
#include "utils/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvra;

namespace {

std::string encode(const std::string& bytes)
{
    return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool decode(const std::string& text, std::string& out, size_t capacity)
{
    std::vector<unsigned char> buffer(capacity + 1, 0xAA);
    const bool ok = base64Decode(text.data(), text.size(), buffer.data(), capacity);
    // The length is the one announced for the text, even when decoding fails. With capacity 5 and
    // a text of 6 bytes this copy takes the guard byte too, so a capacity may be at most one below
    // the announced length.
    out.assign(reinterpret_cast<const char*>(buffer.data()), base64DecodedSize(text.data(), text.size()));
    EXPECT_EQ(buffer[capacity], 0xAA) << "nothing is written past the capacity";
    return ok;
}

TEST(Base64, RfcVectorsBothWays)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.second);
        EXPECT_EQ(encode(v.first), v.second);
        std::string back;
        EXPECT_TRUE(decode(v.second, back, v.first.size()));
        EXPECT_EQ(back, v.first);
    }
    // 256 bytes are 85 groups of 3 and one byte over, so the encoded text ends in padding.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    std::string back;
    EXPECT_TRUE(decode(encode(all), back, all.size()));
    EXPECT_EQ(back, all);
}

TEST(Base64, SizeCapacityAndForeignCharacters)
{
    // Two groups of 3 bytes less one byte for each "=": 6 - 2 = 4.
    EXPECT_EQ(base64DecodedSize("Zm9vYg==", 8), 4u);
    EXPECT_EQ(base64DecodedSize("Zm9v", 4), 3u);
    EXPECT_EQ(base64DecodedSize("==", 2), 0u);
    std::string out;
    EXPECT_FALSE(decode("Zm9vYmFy", out, 5)) << "a buffer below the announced length";
    EXPECT_TRUE(decode("Zm9v", out, 10)) << "a larger buffer is fine";
    EXPECT_EQ(out, "foo");
    // A character outside the alphabet does not stop the decoding.
    EXPECT_TRUE(decode("Zm*v", out, 3));
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 'f');
}

} // namespace
