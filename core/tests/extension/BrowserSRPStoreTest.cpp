/*
 * Checks how pairing credentials and allow or refuse decisions are kept for each browser. The
 * store is a single process-wide object whose contents live in the secure settings database, so
 * the fixture isolates tests by creating a new database for each. Credentials are looked up by
 * name, decisions by executable path. The last test closes the database to pin down what callers
 * get without one.
 */
#include "ChannelTestSupport.h"

#include "extension/BrowserSRPStore.h"

using Kelvra::BrowserSRPStore;

class BrowserSRPStoreTest : public ChannelTest::SettingsFixture {
protected:
    // Bound before SetUp opens the database, and the same object in every test.
    BrowserSRPStore& store = BrowserSRPStore::instance();
};

TEST_F(BrowserSRPStoreTest, CredentialsAreStoredReplacedAndLookedUpByName)
{
    EXPECT_FALSE(store.hasUser("ext-1"));
    EXPECT_EQ(store.getSalt(""), "");
    EXPECT_FALSE(store.getVerifier("ext-1"));
    // A null verifier is refused, while the same name with a real one is accepted next.
    EXPECT_FALSE(store.addSRPAuth("ext-1", "AB", nullptr, "{}"));
    ASSERT_TRUE(store.addSRPAuth("ext-1", "AB", Kelvra::makeSharedSecureString("CD"), R"({"name":"a"})"));
    // Adding a known name overwrites salt, verifier and info together, so one paired entry
    // remains, not two.
    ASSERT_TRUE(store.addSRPAuth("ext-1", "EF", Kelvra::makeSharedSecureString("0123"), R"({"name":"b"})"));
    EXPECT_TRUE(store.hasUser("ext-1"));
    EXPECT_EQ(store.getSalt("ext-1"), "EF");
    EXPECT_EQ(std::string(store.getVerifier("ext-1")->c_str()), "0123");
    const auto paired = store.getPairedBrowsers();
    ASSERT_EQ(paired.size(), 1u);
    EXPECT_EQ(paired[0].info, R"({"name":"b"})");
}

TEST_F(BrowserSRPStoreTest, RefusalsCountDownAndAnAllowStartsAgain)
{
    const std::string path = "/usr/bin/browser";
    // Each refusal lowers the count by one from zero, so three in a row read -1, -2, -3.
    for (int expected : {-1, -2, -3}) {
        ASSERT_TRUE(store.addFailBrowser("{}", path));
        EXPECT_EQ(store.getFailtCountForBrowserPath(path), expected);
    }
    ASSERT_TRUE(store.addAllowBrowserResponse(R"({"certificates":[1]})", path));
    // Zero is also what a refused-after-allowed path and a closed store report, so it does not by
    // itself prove that a browser is allowed.
    EXPECT_EQ(store.getFailtCountForBrowserPath(path), 0);
    EXPECT_EQ(store.getAllowedBrowsers(), std::vector<std::string>{R"({"certificates":[1]})"});
    // An allowed browser refused once is neither allowed nor failed.
    ASSERT_TRUE(store.addFailBrowser(R"({"again":true})", path));
    EXPECT_TRUE(store.getAllowedBrowsers().empty());
    EXPECT_EQ(store.getFailtCountForBrowserPath(path), 0);
    EXPECT_TRUE(store.getFailedBrowsers().empty());
    ASSERT_TRUE(store.clearBrowser(path));
    ASSERT_TRUE(store.addFailBrowser("{}", path));
    // After clearing, the path counts like one never seen before.
    EXPECT_EQ(store.getFailtCountForBrowserPath(path), -1);
}

TEST_F(BrowserSRPStoreTest, AClosedStoreGivesEmptyResults)
{
    // Writers now report false and readers return empty or zero values; none of them throws.
    ASSERT_TRUE(Kelvra::SecureSettings::instance().close());
    EXPECT_FALSE(store.hasUser("ext-1"));
    EXPECT_FALSE(store.addSRPAuth("ext-1", "AB", Kelvra::makeSharedSecureString("CD"), "{}"));
    EXPECT_FALSE(store.addFailBrowser("{}", "/usr/bin/x"));
    EXPECT_FALSE(store.addAllowBrowserResponse("{}", "/usr/bin/x"));
    EXPECT_TRUE(store.getAllowedBrowsers().empty());
    EXPECT_EQ(store.getFailtCountForBrowserPath("/usr/bin/x"), 0);
}
