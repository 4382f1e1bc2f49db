/*
 * Checks the folder commands, which handle tags that may exist in several vaults at once. Such
 * commands take comma-separated lists in which the tag at one position belongs to the vault at the
 * same position, so a tag present in two vaults is written twice. Tags are made and linked with
 * commands, while items and the looped parent chain are written straight into a vault. The vaults
 * are shared by the tests, which keep apart by using their own uuids.
 */
#include "ProcessorFixture.h"

#include "db/Statement.h"
#include "records/Item.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

using ProcTest::run;

namespace {

// Accepts the word "primary" as well as a uuid, like the commands do.
std::shared_ptr<Kelvra::Vault> vaultOf(const std::string& uuid)
{
    return Kelvra::VaultManager::instance().getVault(uuid);
}

void addItem(const std::string& vaultUuid, const std::string& uuid)
{
    auto vault = vaultOf(vaultUuid);
    ASSERT_TRUE(vault);
    auto lock = vault->lock();
    ASSERT_TRUE(
        vault->addItem(std::make_unique<Kelvra::Item>(uuid, vaultUuid, 100, 100, 100, "Item " + uuid, "", nullptr,
                                                      Kelvra::Icon(), 0, 0, 0, 0, "login", "login", 0, 0, 0)));
}

// The uuid is given once even when vaults lists two: the same tag is then created in both. The
// parents list is paired with the vaults list by position, and an empty one makes a tag without a
// parent.
nlohmann::json addTag(const std::string& uuid, const std::string& title, const std::string& parents,
                      const std::string& vaults)
{
    return run(
        "folder", "add_folder",
        {{"uuid", uuid}, {"title", title}, {"icon", "tag"}, {"parent_uuid", parents}, {"parent_vault_uuid", vaults}});
}

// Here the tag uuid is repeated for each vault in the list, unlike in addTag. The items name their
// own vault, which decides where the link is made.
nlohmann::json link(const std::string& tags, const std::string& vaults, const nlohmann::json& items)
{
    return run("folder", "add_item_folders", {{"uuid", tags}, {"vault_uuid", vaults}, {"item_meta_list", items}});
}

// Damaged data, as a merge of two copies can leave it: the parent chain loops.
void setParent(const std::string& vaultUuid, const std::string& tag, const std::string& parent)
{
    auto vault = vaultOf(vaultUuid);
    auto lock = vault->lock();
    // Writes the folder table directly, since the test needs a state that ordinary use of the
    // commands should not produce. The lock taken above is held until the statement is done.
    Kelvra::db::Statement s(vault->connection(), "update folder set parent_uuid=? where uuid=?");
    ASSERT_TRUE(s && s.bind(1, parent) && s.bind(2, tag) && s.run());
}

// Returns a std::string so that "primary," + second() joins text; two plain character pointers
// can't be added.
std::string second() { return ProcTest::kSecond; }

} // namespace

// Tag T exists in both vaults; the primary's carries one item, the secondary's two.
TEST(FolderCommands, CountPairsTheIthTagWithTheIthVault)
{
    const std::string tag = "c1000000-0000-4000-8000-000000000001";
    ASSERT_EQ(addTag(tag, "Counted", "", "primary," + second()), (nlohmann::json{{"success", true}}));
    addItem("primary", "c2000000-0000-4000-8000-000000000001");
    addItem(second(), "c2000000-0000-4000-8000-000000000002");
    addItem(second(), "c2000000-0000-4000-8000-000000000003");
    ASSERT_TRUE(link(tag + "," + tag, "primary," + second(),
                     {{{"uuid", "c2000000-0000-4000-8000-000000000001"}, {"vault_uuid", "primary"}},
                      {{"uuid", "c2000000-0000-4000-8000-000000000002"}, {"vault_uuid", second()}},
                      {{"uuid", "c2000000-0000-4000-8000-000000000003"}, {"vault_uuid", second()}}})["success"]
                    .get<bool>());

    // The count is the sum over the pairs: the first row gives 1 from the primary plus 2 from the
    // secondary, 3 in all. A missing or unknown vault adds 0 and the command still succeeds.
    const struct {
        std::string uuids, vaults;
        int count;
    } cases[] = {
        {tag + "," + tag, "primary," + second(), 3},
        {tag, "primary", 1},
        {tag, second(), 2},
        // An empty first pair must not shift the secondary's tag onto the primary vault, nor add -1.
        {"," + tag, "," + second(), 2},
        {"," + tag, "primary," + second(), 2},
        {tag + ",", second() + ",", 2},
        {tag, "", 0},
        {tag, "9b4e28ba-2fa1-4d2c-883f-0016d3cca427", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run("folder", "count", {{"uuid", c.uuids}, {"vault_uuid", c.vaults}}),
                  (nlohmann::json{{"count", c.count}, {"success", true}}))
            << c.uuids << " / " << c.vaults;
}

TEST(FolderCommands, TreeMergesByPathAcrossVaultsWithEachVaultsOwnChildren)
{
    const std::string top = "d1000000-0000-4000-8000-000000000001";
    const std::string onlyPrimary = "d1000000-0000-4000-8000-000000000002";
    const std::string onlySecond = "d1000000-0000-4000-8000-000000000003";
    const std::string shared = "d1000000-0000-4000-8000-000000000004";
    ASSERT_TRUE(addTag(top, "Tree", "", "primary," + second())["success"].get<bool>());
    ASSERT_TRUE(addTag(onlyPrimary, "Mine", top, "primary")["success"].get<bool>());
    ASSERT_TRUE(addTag(onlySecond, "Theirs", top, second())["success"].get<bool>());
    // The blanks around the title are part of the test: the merged node must give the title back
    // unchanged.
    ASSERT_TRUE(addTag(shared, " Both ", top + "," + top, "primary," + second())["success"].get<bool>());

    const auto reply =
        run("folder", "list", {{"parent_uuid", top + "," + top}, {"vault_uuid", "primary," + second()}}, "all");
    ASSERT_EQ(reply["success"], true);
    std::map<std::string, nlohmann::json> byTitle;
    // The order of the nodes is not checked. A map would also hide a repeated title, so it is the
    // joined uuid below, not the size, that shows the two copies became one node.
    for (const auto& node : reply["folders"])
        byTitle[node["title"].get<std::string>()] = node;
    ASSERT_EQ(byTitle.size(), 3u) << reply.dump();
    EXPECT_EQ(byTitle["Mine"]["vault_uuid"], "primary");
    EXPECT_EQ(byTitle["Theirs"]["vault_uuid"], second());
    EXPECT_EQ(byTitle[" Both "]["uuid"], shared + "," + shared);
    EXPECT_EQ(byTitle[" Both "]["vault_uuid"], "primary," + second());
    // The parent is given once, although uuid and vault_uuid name both copies.
    EXPECT_EQ(byTitle[" Both "]["parent_uuid"], top);

    // Parents naming no vault of the command's list give no children.
    EXPECT_EQ(run("folder", "list", {{"parent_uuid", top}, {"vault_uuid", second()}}, "primary"),
              (nlohmann::json{{"folders", nlohmann::json::array()}, {"success", true}}));
}

TEST(FolderCommands, ALoopInTheParentChainEndsTheWalks)
{
    const std::string a = "e1000000-0000-4000-8000-000000000001";
    const std::string b = "e1000000-0000-4000-8000-000000000002";
    ASSERT_TRUE(addTag(a, "LoopA", "", "primary")["success"].get<bool>());
    ASSERT_TRUE(addTag(b, "LoopB", a, "primary")["success"].get<bool>());
    // LoopB already lies below LoopA, so from here on each is the parent of the other.
    setParent("primary", a, b);

    const auto tree = run("folder", "list", {{"parent_uuid", a}, {"vault_uuid", "primary"}});
    ASSERT_EQ(tree["folders"].size(), 1u) << tree.dump();
    EXPECT_EQ(tree["folders"][0]["uuid"], b);
    // Going down from a gives b, whose child is a again. The list may leave that repeated tag out
    // or show it once, but it must not go below it.
    const auto& below = tree["folders"][0]["children"];
    // The walk stops where a tag would repeat below itself.
    ASSERT_LE(below.size(), 1u);
    if (!below.empty()) {
        EXPECT_TRUE(below[0]["children"].empty());
    }

    // This walk goes upwards, from b to a and back to b. The test asks just that it ends with
    // success and leaves the name open.
    EXPECT_TRUE(
        run("folder", "get_full_name_for_tag", {{"uuid", b}, {"vault_uuid", "primary"}})["success"].get<bool>());
    EXPECT_EQ(run("folder", "delete_folder", {{"uuid", a}, {"vault_uuid", "primary"}}),
              (nlohmann::json{{"success", true}}));
    // The delete has to end despite the loop too. Afterwards b, which lay below a, has no name
    // left to return.
    EXPECT_EQ(run("folder", "get_full_name_for_tag", {{"uuid", b}, {"vault_uuid", "primary"}})["name"], "");
}

TEST(FolderCommands, LinksFollowTheirVaultAndUnknownVaultsAreIgnored)
{
    const std::string tag = "f1000000-0000-4000-8000-000000000001";
    const std::string item = "f2000000-0000-4000-8000-000000000001";
    ASSERT_TRUE(addTag(tag, "Linked", "", "primary," + second())["success"].get<bool>());
    addItem(second(), item);
    // The second entry names a vault that isn't open. It must be passed over without failing the
    // command or stopping the valid entry.
    const nlohmann::json items = {{{"uuid", item}, {"vault_uuid", second()}},
                                  {{"uuid", "f2000000-0000-4000-8000-000000000009"}, {"vault_uuid", "elsewhere"}}};
    EXPECT_EQ(link(tag + "," + tag, "primary," + second(), items), (nlohmann::json{{"success", true}}));

    const auto names = run("folder", "get_folder_names", {{"uuid", item}, {"vault_uuid", second()}});
    ASSERT_EQ(names["foldernames"].size(), 1u) << names.dump();
    // The names come as an array of arrays. Both levels are checked before [0][0] is read, because
    // names is const and its indexing has no range check.
    ASSERT_EQ(names["foldernames"][0].size(), 1u) << names.dump();
    EXPECT_EQ(names["foldernames"][0][0]["uuid"], tag);
    // The item lives in the secondary vault, so the primary's pair adds 0 and the secondary's adds
    // 1, although the tag exists in both.
    EXPECT_EQ(run("folder", "count", {{"uuid", tag + "," + tag}, {"vault_uuid", "primary," + second()}})["count"], 1);

    // Removal gets the same lists as the linking, with the unknown vault again among the items.
    const nlohmann::json unlink = {
        {"uuid", tag + "," + tag}, {"vault_uuid", "primary," + second()}, {"item_meta_list", items}};
    EXPECT_EQ(run("folder", "remove_item_folders", unlink), (nlohmann::json{{"success", true}}));
    EXPECT_EQ(run("folder", "count", {{"uuid", tag}, {"vault_uuid", second()}})["count"], 0);
    EXPECT_TRUE(run("folder", "get_folder_names", {{"uuid", item}, {"vault_uuid", second()}})["foldernames"].empty());
}
