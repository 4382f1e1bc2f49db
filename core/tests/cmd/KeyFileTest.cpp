/*
 * Fixes the key file format and its result codes. A key file is "<key>", 64 hex digits in either
 * letter case and "</key>", optionally followed by a line feed or CR LF. The readers return a key
 * object even on failure, empty in that case, and report the reason through the code argument. The
 * writer produces one canonical form, which the reader must accept again.
 */
#include "cmd/KeyFile.h"

#include "CmdTestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Kelvra;

namespace {

const std::string kLowerDigits = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const std::string kUpperDigits = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";

std::string hexOf(const SecureMemory::ByteArray& bytes) { return bytes.toHex(); }

} // namespace

TEST(KeyFile, ReadsTheFormatsWrittenByHandAndRefusesTheRest)
{
    CmdTest::TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        int code;
    };
    // The tags take 5 and 6 bytes, so 5 + 64 + 6 = 75, and a line ending brings it to 76 or 77.
    // The rows with a blank or a "g" also have 75 bytes, so the length check alone cannot refuse
    // them.
    const Case cases[] = {
        {"lower, 75 bytes", "<key>" + kLowerDigits + "</key>", 0},
        {"upper, 75 bytes", "<key>" + kUpperDigits + "</key>", 0},
        {"line feed, 76 bytes", "<key>" + kUpperDigits + "</key>\n", 0},
        {"CR LF, 77 bytes", "<key>" + kLowerDigits + "</key>\r\n", 0},
        {"74 bytes", "<key>" + kLowerDigits.substr(1) + "</key>", KeyFileCode::kInvalid},
        {"78 bytes", "<key>" + kLowerDigits + "</key>\r\n\n", KeyFileCode::kInvalid},
        {"63 digits and a blank", "<key>" + kLowerDigits.substr(1) + " </key>", KeyFileCode::kInvalid},
        {"a letter beyond f", "<key>g" + kLowerDigits.substr(1) + "</key>", KeyFileCode::kInvalid},
        {"leading line break", "\n<key>" + kLowerDigits + "</key>", KeyFileCode::kInvalid},
        {"wrong closing tag", "<key>" + kLowerDigits + "</kex>", KeyFileCode::kInvalid},
        {"empty file", "", KeyFileCode::kInvalid},
    };
    for (const auto& c : cases) {
        const std::string path = dir / "k.kelvrakey";
        CmdTest::writeText(path, c.content);
        // Starts at a value other than 0, so a success has to be written by the reader and cannot
        // be left over.
        int code = 12345;
        const auto key = readKeyFileFromPath(path, code);
        EXPECT_EQ(code, c.code) << c.name;
        if (c.code == 0) {
            // Upper-case input is compared with the lower-case digits too, as the bytes matter and
            // not their spelling.
            EXPECT_EQ(hexOf(*key), kLowerDigits) << c.name;
        } else {
            EXPECT_TRUE(key->empty()) << c.name;
        }
    }
}

TEST(KeyFile, MissingPathsAndFilesHaveTheirOwnCodes)
{
    CmdTest::TempDir dir;
    int code = 7;
    // An empty path means that no key file is used: an empty key with code 0, unlike a path to an
    // absent file.
    EXPECT_TRUE(readKeyFileFromPath("", code)->empty());
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(readKeyFileFromPath(dir / "absent.key", code)->empty());
    EXPECT_EQ(code, KeyFileCode::kUnreadable);

    // No "keyfile" key: nothing asked for, the code is left alone.
    code = 7;
    EXPECT_TRUE(readKeyFileFromData(nlohmann::json::object(), code)->empty());
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(readKeyFileFromData({{"keyfile", ""}}, code)->empty());
    EXPECT_EQ(code, 0);
    // A value that is present but no string throws; it is not treated like a missing one.
    EXPECT_THROW(readKeyFileFromData({{"keyfile", nullptr}}, code), nlohmann::json::type_error);
    EXPECT_THROW(readKeyFileFromData({{"keyfile", 3}}, code), nlohmann::json::type_error);
}

TEST(KeyFile, WrittenFileIsCanonicalPrivateAndReadsBack)
{
    CmdTest::TempDir dir;
    const std::string path = dir / "new.kelvrakey";
    CmdTest::writeText(dir / "upper.kelvrakey", "<key>" + kUpperDigits + "</key>\n");
    int code = -1;
    const auto key = readKeyFileFromPath(dir / "upper.kelvrakey", code);
    ASSERT_EQ(code, 0);

    ASSERT_TRUE(writeKeyFile(key.get(), path));
    EXPECT_EQ(CmdTest::readText(path), "<key>" + kLowerDigits + "</key>");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the permission bits only; 0600 lets the owner read and write and nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(hexOf(*readKeyFileFromPath(path, code)), kLowerDigits);

    // Rewriting over the user's own file (upper case, line feed) makes it canonical.
    ASSERT_TRUE(writeKeyFile(key.get(), dir / "upper.kelvrakey"));
    EXPECT_EQ(CmdTest::readText(dir / "upper.kelvrakey"), "<key>" + kLowerDigits + "</key>");

    SecureMemory::ByteArray none;
    // An empty key is refused, so no file with empty tags is written.
    EXPECT_FALSE(writeKeyFile(&none, dir / "none.kelvrakey"));
    EXPECT_FALSE(writeKeyFile(key.get(), dir / "no-such-folder/k.kelvrakey"));
    // Read as a C string, so the buffer needs a zero byte right after the closing tag.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(keyFileData(key.get())->data)),
              "<key>" + kLowerDigits + "</key>");
    EXPECT_TRUE(keyFileData(&none)->empty());
}
