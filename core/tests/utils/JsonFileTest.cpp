/*
 * Checks JSON files in both directions, using a temporary directory for each test. Written text is
 * compared byte for byte and then read back to show that the value survives. Reading is given
 * damaged or unusual content, where failure shows as a JSON null plus a log line, not as an
 * exception.
 */
#include "utils/FileUtils.h"

#include "FileTestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Kelvra;
using KelvraTest::readText;
using KelvraTest::TempDir;
using KelvraTest::writeText;
using nlohmann::json;
using namespace std::string_literals;

TEST(JsonFile, WrittenPrettyWithCrLfOnEveryLine)
{
    TempDir dir;
    // Objects keep their keys sorted, so list comes before name in the file. The newline inside
    // "a\nb" must stay an escape and not become a CR LF.
    const json value = {{"name", "B\xc3\xbcro"}, {"list", {1, 2}}, {"text", "a\nb"}};
    ASSERT_TRUE(writeJSONToFilePath(dir / "vault.json", value));
    const std::string text = readText(dir / "vault.json");
    EXPECT_EQ(text, "{\r\n"
                    "    \"list\": [\r\n"
                    "        1,\r\n"
                    "        2\r\n"
                    "    ],\r\n"
                    "    \"name\": \"B\xc3\xbcro\",\r\n"
                    "    \"text\": \"a\\nb\"\r\n"
                    "}\r\n");
    EXPECT_EQ(FileUtils::readJSONFromFilePath(dir / "vault.json"), value);
}

TEST(JsonFile, InvalidUtf8IsReplacedNotThrown)
{
    TempDir dir;
    // The byte 0xff cannot occur in UTF-8, and a default dump would throw on it. The writer puts
    // U+FFFD in its place, which is the bytes ef bf bd.
    const json value = {{"title", std::string("bad \xff byte")}};
    ASSERT_TRUE(writeJSONToFilePath(dir / "v.json", value));
    EXPECT_EQ(FileUtils::readJSONFromFilePath(dir / "v.json")["title"], "bad \xef\xbf\xbd byte");
}

TEST(JsonFile, WriteFailureIsReported)
{
    TempDir dir;
    // A regular file stands where a directory is needed, so no path below it can be opened. The
    // second write shows that a missing parent directory is not created.
    writeText(dir / "blocker", "x");
    EXPECT_FALSE(writeJSONToFilePath(dir / "blocker/vault.json", json::object()));
    EXPECT_FALSE(writeJSONToFilePath(dir / "missing/vault.json", json::object()));
}

TEST(JsonFile, ReadingTolerantOfBomAndTrailingText)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string content;
        json expected;
    };
    // The s suffix keeps the NUL bytes in the content, and nullptr stands for a JSON null.
    const Case cases[] = {
        {"plain", "{\"a\":1}", {{"a", 1}}},
        {"byte-order mark", "\xef\xbb\xbf{\"a\":1}", {{"a", 1}}},
        {"text after the value", "{\"a\":1}\r\n\0\0garbage"s, {{"a", 1}}},
        {"CR LF layout", "{\r\n    \"a\": 1\r\n}\r\n", {{"a", 1}}},
        {"not JSON", "{\"a\":", nullptr},
        {"empty", "", nullptr},
    };
    for (const Case& c : cases) {
        writeText(dir / "f.json", c.content);
        EXPECT_EQ(FileUtils::readJSONFromFilePath(dir / "f.json"), c.expected) << c.what;
    }
}

TEST(JsonFile, FailuresAreLoggedAndNull)
{
    TempDir dir;
    {
        // The inner scope ends this capture before the second one starts, so each check sees its
        // own messages.
        KelvraTest::LogCapture log;
        EXPECT_TRUE(FileUtils::readJSONFromFilePath(dir / "missing.json").is_null());
        EXPECT_TRUE(log.contains("[FileUtils]") && log.contains("file could not be opened"));
    }
    writeText(dir / "bad.json", "[1,");
    KelvraTest::LogCapture log;
    EXPECT_TRUE(FileUtils::readJSONFromFilePath(dir / "bad.json").is_null());
    EXPECT_TRUE(log.contains("[readJSONFromFilePath]"));
}
