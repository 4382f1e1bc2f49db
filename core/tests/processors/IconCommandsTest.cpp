/*
 * Checks how custom icons are saved, listed, copied between vaults and deleted, and what happens
 * to the items and vaults that used a deleted one. Replies give an icon as the path of a file, so
 * the tests read that file to compare the bytes. The vaults are shared and three tests reuse
 * kIcon, so the listings that expect one icon need earlier tests to have left no others behind.
 */
#include "ProcessorFixture.h"

#include "records/Item.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <vector>

using ProcTest::run;

namespace {

const char* const kIcon = "b1111111-1111-4111-8111-111111111111";

// The content is one repeated character and not a real picture: the commands tested here keep the
// bytes as they come, so size and letter are enough to recognise them.
std::string imageOf(size_t size, char fill)
{
    const std::string path = ProcTest::ProcessorEnvironment::root() + "icon-" + std::to_string(size) + fill;
    CmdTest::writeText(path, std::string(size, fill));
    return path;
}

nlohmann::json save(const std::string& uuid, const std::string& path)
{
    // No vault is passed, so the icon goes to the fixture's default, the primary vault. Saving
    // under a uuid already in use replaces the image.
    return run("icon", "save_icon", {{"icon_uuid", uuid}, {"path", path}, {"type", 2}});
}

} // namespace

TEST(IconCommands, ImagesUnderOneHundredThousandBytesAreKept)
{
    // The limit itself is excluded: 99999 bytes are kept, while 100000 are refused with the size
    // in the message.
    EXPECT_EQ(save(kIcon, imageOf(99999, 'a')), (nlohmann::json{{"success", true}}));
    EXPECT_EQ(
        save("b2222222-2222-4222-8222-222222222222", imageOf(100000, 'b')),
        (nlohmann::json{
            {"error", "Icon data size is greater than expected. 100000"}, {"error_code", -987}, {"success", false}}));
    const auto listed = run("icon", "get_all_custom_icons", {{"type", 2}}, "all");
    // This reply has no success key when it works, so a caller has to look for icons instead.
    EXPECT_FALSE(listed.contains("success"));
    ASSERT_EQ(listed["icons"].size(), 1u);
    EXPECT_EQ(listed["icons"][0]["uuid"], kIcon);
    EXPECT_EQ(listed["icons"][0]["vault_uuid"], "primary");
    EXPECT_EQ(CmdTest::readText(listed["icons"][0]["path"]), std::string(99999, 'a'));
    // The type must be a JSON number; the text "2" is not converted.
    EXPECT_EQ(run("icon", "get_all_custom_icons", {{"type", "2"}})["error"],
              "Icon Type is not found or is not a number.");
}

TEST(IconCommands, TheSharedCacheFollowsReplacementAndDeletion)
{
    ASSERT_TRUE(save(kIcon, imageOf(10, 'x'))["success"].get<bool>());
    // The reply names a file on disk. Its content is compared, since a stale copy could still have
    // a valid path.
    const std::string path = run("icon", "get_icon", {{"icon_uuid", kIcon}})["path"];
    EXPECT_EQ(CmdTest::readText(path), std::string(10, 'x'));

    // Length and letter both differ from the first image, so old bytes or a partly overwritten
    // file would be noticed.
    ASSERT_TRUE(save(kIcon, imageOf(12, 'y'))["success"].get<bool>());
    EXPECT_EQ(CmdTest::readText(run("icon", "get_icon", {{"icon_uuid", kIcon}})["path"]), std::string(12, 'y'));

    EXPECT_TRUE(run("icon", "delete_icon", {{"icon_uuid", kIcon}})["success"].get<bool>());
    // Asked over all vaults, so a copy left in either of them would be found.
    EXPECT_EQ(run("icon", "get_icon", {{"icon_uuid", kIcon}}, "all"),
              (nlohmann::json{{"error", "Icon not found for given uuid."}, {"error_code", -1}, {"success", false}}));
}

TEST(IconCommands, CopiesGoBetweenOpenVaultsOnly)
{
    ASSERT_TRUE(save(kIcon, imageOf(20, 'z'))["success"].get<bool>());
    // Without uuid and type the reply is a bare failure with no error text.
    EXPECT_EQ(run("icon", "copy_icon_vault", {{"src_vault_uuid", "primary"}, {"target_vault_uuid", ProcTest::kSecond}}),
              (nlohmann::json{{"success", false}}));
    EXPECT_TRUE(run("icon", "copy_icon_vault",
                    {{"src_vault_uuid", "primary"},
                     {"target_vault_uuid", ProcTest::kSecond},
                     {"uuid", kIcon},
                     {"type", 2}})["success"]
                    .get<bool>());
    const auto listed = run("icon", "get_all_custom_icons", {{"type", 2}}, ProcTest::kSecond);
    ASSERT_EQ(listed["icons"].size(), 1u);
    EXPECT_EQ(listed["icons"][0]["vault_uuid"], ProcTest::kSecond);
}

TEST(IconCommands, DeletingResetsTheItemsAndVaultIconsThatUsedIt)
{
    const std::string icon = "b3333333-3333-4333-8333-333333333333";
    const std::string item = "e4444444-4444-4444-8444-444444444444";
    ASSERT_TRUE(save(icon, imageOf(30, 'q'))["success"].get<bool>());
    auto& manager = Kelvra::VaultManager::instance();
    auto primary = manager.getPrimaryVault();
    auto second = manager.getVault(ProcTest::kSecond);
    ASSERT_TRUE(primary && second);
    {
        // The block ends the lock before the delete command runs, so the command doesn't start
        // while the test still holds the vault.
        auto lock = primary->lock();
        ASSERT_TRUE(primary->addItem(std::make_unique<Kelvra::Item>(item, "primary", 100, 100, 100, "Pictured", "",
                                                                    nullptr, Kelvra::Icon(Kelvra::Icon::Custom, icon),
                                                                    0, 0, 0, 0, "login", "login", 0, 0, 0)));
    }
    second->setVaultIcon(icon);

    // Recording begins after the setup, so the counts below come from the delete alone.
    const auto events = ProcTest::recordEvents();
    EXPECT_EQ(run("icon", "delete_icon", {{"icon_uuid", icon}}), (nlohmann::json{{"success", true}}));

    {
        auto lock = primary->lock();
        const auto stored = primary->itemManager()->getItemByUuid(item);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->icon.type, Kelvra::Icon::BuiltIn);
    }
    // The command was sent for the primary vault, yet the secondary's own icon falls back to the
    // default as well.
    EXPECT_EQ(second->vaultIcon(), "vault/v3");
    EXPECT_EQ(events->count("item/itemchanged@primary"), 1);
    // The reload is announced under the primary vault, although the vault icon that changed is the
    // secondary's.
    EXPECT_EQ(events->count("vault/reload@primary"), 1);
    EXPECT_EQ(run("icon", "get_icon", {{"icon_uuid", icon}}, "all")["error"], "Icon not found for given uuid.");
}
