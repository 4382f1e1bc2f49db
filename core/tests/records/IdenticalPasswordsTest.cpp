/*
 * Tests the index of reused passwords that SecureSettings keeps in its database. Rows name a
 * vault, an item, a field, a hash of the password and its initials; items that share a hash are
 * reported under their initials. Queries take one vault or the text "all", and reuse is judged
 * only within that scope. The settings object is a singleton, so the fixture closes it and opens a
 * new database around each test.
 */
#include "settings/SecureSettings.h"

#include "../cmd/CmdTestSupport.h"

#include <gtest/gtest.h>

using namespace Kelvra;

namespace {

using Pairs = std::set<std::pair<std::string, std::string>>;

// TearDown runs before the members are destroyed, so the database is closed before dir goes away.
class IdenticalPasswordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.close();
        ASSERT_EQ(settings.openDatabase(dir / "kelvrasettings.db", SecureString(64, 'c')),
                  SecureSettings::OpenStatus::Opened);
    }
    void TearDown() override { settings.close(); }

    // A failed ASSERT in a helper leaves only the helper; the test that called it carries on.
    void fill(const std::vector<AuditPasswordField>& rows) { ASSERT_TRUE(settings.identical_fill_passwords(rows)); }
    std::map<std::string, std::vector<std::string>> itemGroups(const std::string& vault)
    {
        std::map<std::string, std::vector<std::string>> groups;
        settings.get_identical_passwords_for_vault(groups, vault);
        // Each lookup also checks the count query: it must equal the sum of the group sizes, so a
        // group of two items counts as 2 and not as 1.
        size_t entries = 0;
        for (const auto& group : groups)
            entries += group.second.size();
        EXPECT_EQ(settings.countIdenticalPasswordEntries(vault), static_cast<int32_t>(entries)) << vault;
        return groups;
    }
    std::map<std::string, Pairs> pairGroups(const std::string& vault)
    {
        std::map<std::string, Pairs> groups;
        settings.getIdenticalPasswords(groups, vault);
        return groups;
    }

    CmdTest::TempDir dir;
    SecureSettings& settings = SecureSettings::instance();
};

} // namespace

TEST_F(IdenticalPasswordsTest, ReusedPasswordsGroupByTheirInitials)
{
    fill({{"A", "a1", 11, "h-same", "pa"},
          {"A", "a2", 11, "h-same", "pa"},
          {"A", "a3", 11, "h-once", "pa"}, // used once: in no group even though its initials match
          {"A", "a4", 11, "h-twice", "xy"},
          {"A", "a4", 12, "h-twice", "xy"}, // two fields of one item: one item, no group
          {"B", "b1", 11, "h-cross", "zz"},
          {"A", "a5", 11, "h-cross", "zz"}});
    const auto inA = itemGroups("A");
    ASSERT_EQ(inA.size(), 1u);
    EXPECT_EQ(inA.at("pa"), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_TRUE(itemGroups("B").empty());
    EXPECT_EQ(pairGroups("A"), (std::map<std::string, Pairs>{{"pa", {{"A", "a1"}, {"A", "a2"}}}}));

    const auto all = pairGroups("all");
    // The hash "h-cross" occurs once in A and once in B. Neither vault alone has a group for it,
    // but across both vaults the two items form one.
    EXPECT_EQ(all.at("zz"), (Pairs{{"A", "a5"}, {"B", "b1"}})) << "ordered by vault, then item";
    EXPECT_EQ(itemGroups("all").at("zz").size(), 2u);
    EXPECT_TRUE(itemGroups("All").empty()) << "only the exact text means every vault";
    EXPECT_TRUE(itemGroups("all ").empty());
}

TEST_F(IdenticalPasswordsTest, DifferentReusedPasswordsWithTheSameInitialsShareOneGroup)
{
    fill({{"A", "a1", 11, "h1", "ab"},
          {"A", "a2", 11, "h1", "ab"},
          {"A", "a3", 11, "h2", "ab"},
          {"A", "a4", 11, "h2", "ab"}});
    // Two items share h1 and two share h2. The hash decides whether an item belongs in the result,
    // the initials decide under which key, so the pairs merge into one group of 4.
    EXPECT_EQ(itemGroups("A").at("ab").size(), 4u);
    EXPECT_EQ(pairGroups("A").at("ab").size(), 4u);
}

TEST_F(IdenticalPasswordsTest, RemovalsClearAndVersionMark)
{
    fill({{"A", "a1", 11, "h", "pa"}, {"A", "a2", 11, "h", "pa"}, {"B", "b1", 11, "h", "pa"}});
    ASSERT_TRUE(settings.remove_from_identical("A", {"a2"}));
    // With a2 gone, a1 is the only user of the hash in A. The row of b1 still has the same hash
    // but lies outside the vault asked for.
    EXPECT_TRUE(itemGroups("A").empty());
    // An empty list of items is answered with false, not treated as a removal that succeeded.
    EXPECT_FALSE(settings.remove_from_identical("A", {}));
    ASSERT_TRUE(settings.clear_identical());
    EXPECT_TRUE(pairGroups("all").empty());

    // A current index is left alone; no vault needs to be open for that.
    fill({{"A", "a1", 11, "h", "pa"}, {"A", "a2", 11, "h", "pa"}});
    // 4 marks the index as current, so the rebuild returns true without touching the rows. A
    // change of the index version has to be followed here and in the 3 below.
    ASSERT_TRUE(settings.setIntForKey("identical_version_info_key", 4, "primary"));
    EXPECT_TRUE(settings.rebuildIdenticalPasswords({"A"}));
    EXPECT_EQ(itemGroups("A").size(), 1u);
    // Otherwise a vault that cannot be refreshed fails the rebuild and leaves the mark unset.
    ASSERT_TRUE(settings.setIntForKey("identical_version_info_key", 3, "primary"));
    EXPECT_FALSE(settings.rebuildIdenticalPasswords({"0f8fad5b-d9cb-469f-a165-70867728950e"}));
    // The mark keeps its 3 after the failure, so a later call will not take the index for current.
    // The default of 0 would show up if the value had been lost.
    EXPECT_EQ(settings.intForKey("identical_version_info_key", 0, "primary"), 3);
    EXPECT_FALSE(settings.isItemIdentical("0f8fad5b-d9cb-469f-a165-70867728950e", "a1")) << "no such open vault";

    settings.close();
    // On closed settings, queries give zero or an empty map and changes return false; none of them
    // throws.
    EXPECT_EQ(settings.countIdenticalPasswordEntries("all"), 0);
    EXPECT_FALSE(settings.clear_identical());
    EXPECT_TRUE(pairGroups("all").empty());
}
