// The native list's identical-password view over several vaults.
#include "VaultItemsFixture.h"

#include "cmd/NativeListResult.h"
#include "records/AuditPasswordField.h"

using namespace Kelvra;
using namespace VaultItemsTest;

namespace {

class SharedPasswords : public VaultItems {
protected:
    // The base set-up runs first because it empties the vaults and the identical-password index,
    // which adding the items then fills. One password spans both vaults, one is unique, and one is
    // used twice inside a single vault.
    void SetUp() override
    {
        VaultItems::SetUp();
        addItem("primary", 1, "Shared-pw!");
        addItem("primary", 2, "Unique-pw!");
        addItem(kFirst, 11, "Shared-pw!");
        addItem(kFirst, 12, "Other-pw!");
        addItem(kFirst, 13, "Other-pw!");
    }

    static NativeListResult native(const std::string& action, const json& data)
    {
        return CommandProcessor::instance().processNativeList(action, data.dump(), "all");
    }

    // vault/uuid -> initial of the listed rows.
    static std::map<std::string, std::string> rowsOf(const NativeListResult& result)
    {
        // A function that returns a value cannot use ASSERT, so a failed result is reported here
        // and the map is still built.
        EXPECT_FALSE(result.error) << result.errorMessage;
        std::map<std::string, std::string> rows;
        for (const auto& row : result.rows)
            rows[row.vault_uuid + "/" + row.uuid] = row.initial;
        return rows;
    }
};

TEST_F(SharedPasswords, ItemsOfEveryVaultAreGroupedByTheirInitial)
{
    const std::string first = kFirst;
    // The initial is the first two characters of the password: "Shared-pw!" gives "Sh" and
    // "Other-pw!" gives "Ot". Item 2 has a password of its own and is not listed.
    const std::map<std::string, std::string> expected = {{"primary/" + uuidN(1), "Sh"},
                                                         {first + "/" + uuidN(11), "Sh"},
                                                         {first + "/" + uuidN(12), "Ot"},
                                                         {first + "/" + uuidN(13), "Ot"}};
    EXPECT_EQ(rowsOf(native("list_native", {{"filter", "duplicate"}})), expected);

    // Index rows of a vault that is not open and of items that are gone no
    // longer empty or fail the whole view.
    const std::string closed = "0aaaaaaa-0000-4000-8000-000000000001";
    ASSERT_TRUE(SecureSettings::instance().identical_fill_passwords({{closed, uuidN(70), 3, "c0ffee", "zz"},
                                                                     {closed, uuidN(71), 3, "c0ffee", "zz"},
                                                                     {"primary", uuidN(98), 3, "beef", "yy"},
                                                                     {"primary", uuidN(99), 3, "beef", "yy"}}));
    {
        auto v = vault(kFirst);
        auto lock = v->lock();
        // Deleting by SQL bypasses the item manager, so the index goes on naming item 13.
        ASSERT_TRUE(db::exec(v->connection(), "DELETE FROM item WHERE uuid='" + uuidN(13) + "'"));
    }
    // Only item 13 disappears. Item 12 stays listed although its partner is gone, and none of the
    // "zz" or "yy" entries appear.
    auto stale = expected;
    stale.erase(first + "/" + uuidN(13));
    EXPECT_EQ(rowsOf(native("list_native", {{"filter", "duplicate"}})), stale);
}

TEST_F(SharedPasswords, SearchKeepsOnlyTheHitsAndOtherFiltersListPerVault)
{
    {
        auto v = vault(kFirst);
        auto lock = v->lock();
        // Item 13 has the same password as item 12 but keeps its title, so the search must return
        // 12 alone.
        ASSERT_TRUE(db::exec(v->connection(), "UPDATE item SET title='Findme' WHERE uuid='" + uuidN(12) + "'"));
    }
    EXPECT_EQ(rowsOf(native("search_native", {{"filter", "duplicate"}, {"search_text", "Findme"}, {"options", 0}})),
              (std::map<std::string, std::string>{{std::string(kFirst) + "/" + uuidN(12), "Ot"}}));
    // One vault: its own groups only.
    const auto one =
        CommandProcessor::instance().processNativeList("list_native", R"({"filter":"duplicate"})", "primary");
    EXPECT_FALSE(one.error) << one.errorMessage;
    EXPECT_TRUE(one.rows.empty());
    // No favourites exist. rowsOf() also checks the error flag, which tells an empty view from a
    // failed one.
    EXPECT_EQ(rowsOf(native("list_native", {{"filter", "favorites"}})).size(), 0u);
}

} // namespace
