#include "utils/Utility.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using KelvraTest::exists;
using KelvraTest::namesIn;
using KelvraTest::readText;
using KelvraTest::TempDir;
using KelvraTest::writeText;

namespace {

const std::string kPayload = std::string("SQLi\0\x01\x02\x03xy", 10);

// The live vault files a restore replaces; they must survive every failed split.
class HeaderBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeText(dir / "vault.kelvradb", "live database");
        writeText(dir / "vault.json", "{\"uuid\":\"live\"}");
    }
    void expectLiveFilesIntact()
    {
        EXPECT_EQ(readText(dir / "vault.kelvradb"), "live database");
        EXPECT_EQ(readText(dir / "vault.json"), "{\"uuid\":\"live\"}");
    }
    bool split(const std::string& source)
    {
        return Utility::splitHeaderFile(source, dir / "vault.kelvradb", dir / "vault.json");
    }

    TempDir dir;
};

} // namespace

TEST_F(HeaderBlockTest, JoinLayoutAndSplitRoundTrip)
{
    writeText(dir / "payload", kPayload);
    writeText(dir / "header", "{}");
    ASSERT_TRUE(Utility::joinHeaderFile(dir / "payload", dir / "header", dir / "vault.kelvradbsync"));
    const std::string joined = readText(dir / "vault.kelvradbsync");
    ASSERT_EQ(joined.size(), 1034u);
    EXPECT_EQ(joined.substr(0, 2), "{}");
    EXPECT_EQ(joined.substr(2, 1022), std::string(1022, '\0'));
    EXPECT_EQ(joined.substr(1024), kPayload);

    ASSERT_TRUE(split(dir / "vault.kelvradbsync"));
    EXPECT_EQ(readText(dir / "vault.kelvradb"), kPayload);
    EXPECT_EQ(readText(dir / "vault.json"), "{}");
}

TEST_F(HeaderBlockTest, HeaderTextIsKeptByteForByte)
{
    const std::string header = "{ \"name\" : \"B\xc3\xbcro\",\r\n  \"n\": 1.50 }"; // not re-serialised
    writeText(dir / "payload", "");
    writeText(dir / "header", header);
    ASSERT_TRUE(Utility::joinHeaderFile(dir / "payload", dir / "header", dir / "sync"));
    EXPECT_EQ(readText(dir / "sync").size(), 1024u);
    ASSERT_TRUE(split(dir / "sync"));
    EXPECT_EQ(readText(dir / "vault.json"), header);
    EXPECT_EQ(readText(dir / "vault.kelvradb"), "");
}

TEST_F(HeaderBlockTest, FailedSplitsLeaveTheOutputsAlone)
{
    const std::string block1023 = std::string(1023, ' ') + std::string(1, '\0');
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"shorter than the header block", std::string("{}\0", 3)},
        {"header block without a zero byte", std::string(1024, '{') + "payload"},
        {"header that is no JSON", std::string("{\"a\":") + std::string(1019, '\0') + "payload"},
        {"empty header text", std::string(1024, '\0') + "payload"},
        {"only blanks as header", block1023 + "payload"},
        {"JSON with trailing garbage", std::string("{} x") + std::string(1020, '\0') + "payload"},
    };
    for (const Case& c : cases) {
        writeText(dir / "bad.kelvradbsync", c.content);
        EXPECT_FALSE(split(dir / "bad.kelvradbsync")) << c.what;
        expectLiveFilesIntact();
    }
    EXPECT_FALSE(split(dir / "missing.kelvradbsync"));
    EXPECT_FALSE(split(dir.path())); // a folder
    expectLiveFilesIntact();
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"bad.kelvradbsync", "vault.json", "vault.kelvradb"}));
}

TEST_F(HeaderBlockTest, SplitIntoAnUnwritableFolderLeavesTheOtherOutputAlone)
{
    writeText(dir / "payload", kPayload);
    writeText(dir / "header", "{}");
    ASSERT_TRUE(Utility::joinHeaderFile(dir / "payload", dir / "header", dir / "sync"));
    writeText(dir / "blocker", "");
    EXPECT_FALSE(Utility::splitHeaderFile(dir / "sync", dir / "vault.kelvradb", dir / "blocker/vault.json"));
    EXPECT_FALSE(Utility::splitHeaderFile(dir / "sync", dir / "blocker/vault.kelvradb", dir / "vault.json"));
    expectLiveFilesIntact();
}

TEST_F(HeaderBlockTest, SplitInPlaceOverItsOwnSource)
{
    writeText(dir / "payload", kPayload);
    writeText(dir / "header", "{\"v\":2}");
    ASSERT_TRUE(Utility::joinHeaderFile(dir / "payload", dir / "header", dir / "vault.kelvradb"));
    ASSERT_TRUE(split(dir / "vault.kelvradb"));
    EXPECT_EQ(readText(dir / "vault.kelvradb"), kPayload);
    EXPECT_EQ(readText(dir / "vault.json"), "{\"v\":2}");
}

TEST_F(HeaderBlockTest, FailedJoinsLeaveTheOutputAlone)
{
    writeText(dir / "out", "previous upload");
    writeText(dir / "payload", kPayload);
    writeText(dir / "header", "{}");
    writeText(dir / "empty-header", "");
    writeText(dir / "big-header", "\"" + std::string(1022, 'x') + "\""); // 1024 bytes
    struct Case {
        std::string payload;
        std::string header;
    };
    const Case cases[] = {
        {"missing", "header"},     {"payload", "missing"}, {"payload", "empty-header"},
        {"payload", "big-header"}, {"payload", ""}, // a folder as header
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Utility::joinHeaderFile(dir / c.payload, dir / c.header, dir / "out"))
            << c.payload << "+" << c.header;
        EXPECT_EQ(readText(dir / "out"), "previous upload");
    }
    EXPECT_FALSE(Utility::joinHeaderFile(dir / "payload", dir / "header", dir / "missing-dir/out"));
}

TEST_F(HeaderBlockTest, JoinMayWriteOverOneOfItsInputs)
{
    writeText(dir / "payload", kPayload);
    writeText(dir / "header", "{\"h\":1}");
    ASSERT_TRUE(Utility::joinHeaderFile(dir / "payload", dir / "header", dir / "payload"));
    const std::string joined = readText(dir / "payload");
    ASSERT_EQ(joined.size(), 1024u + kPayload.size());
    EXPECT_EQ(joined.substr(1024), kPayload);
    EXPECT_EQ(joined.substr(0, 7), "{\"h\":1}");

    writeText(dir / "payload2", kPayload);
    ASSERT_TRUE(Utility::joinHeaderFile(dir / "payload2", dir / "header", dir / "header"));
    EXPECT_EQ(readText(dir / "header").substr(0, 7), "{\"h\":1}");
}

TEST_F(HeaderBlockTest, LargestHeaderStillHasItsZeroByte)
{
    const std::string header = "\"" + std::string(1021, 'x') + "\""; // 1023 bytes
    writeText(dir / "payload", kPayload);
    writeText(dir / "header", header);
    ASSERT_TRUE(Utility::joinHeaderFile(dir / "payload", dir / "header", dir / "sync"));
    EXPECT_EQ(readText(dir / "sync")[1023], '\0');
    ASSERT_TRUE(split(dir / "sync"));
    EXPECT_EQ(readText(dir / "vault.json"), header);
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"header", "payload", "sync", "vault.json", "vault.kelvradb"}));
}
