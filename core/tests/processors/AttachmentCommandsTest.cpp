/*
 * Sends attachment commands as JSON through the same entry an application uses, then checks the
 * replies and the files they leave on disk. An item goes straight into the primary vault with
 * addItem, fileOf writes a source file below the test folder, attachment describes it as JSON and
 * add sends it. The vaults stay open from one test to the next, so a test takes item and
 * attachment uuids of its own and counts just what belongs to its item.
 */
#include "ProcessorFixture.h"

#include "records/Item.h"
#include "utils/Base64.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <filesystem>

using ProcTest::run;

namespace {

const char* const kItem = "e1111111-1111-4111-8111-111111111111";

// The item must exist before attachments are added to it. A failed ASSERT here returns from this
// helper but not from the test that called it, so the test goes on without the item.
void addItem(const std::string& uuid, const std::string& title)
{
    auto vault = Kelvra::VaultManager::instance().getPrimaryVault();
    ASSERT_TRUE(vault);
    auto lock = vault->lock();
    ASSERT_TRUE(vault->addItem(std::make_unique<Kelvra::Item>(uuid, "primary", 100, 100, 100, title, "", nullptr,
                                                              Kelvra::Icon(), 0, 0, 0, 0, "login", "login", 0, 0, 0)));
}

// Size and fill character are both part of the name, so fileOf(10, 'c') writes "file-10c" and
// calls with other values don't overwrite it.
std::string fileOf(size_t size, char fill)
{
    const std::string path = ProcTest::ProcessorEnvironment::root() + "file-" + std::to_string(size) + fill;
    CmdTest::writeText(path, std::string(size, fill));
    return path;
}

// The size sent is 0 whatever the file holds. The limit test depends on that: its refusal can't
// come from this number and has to come from the file at path.
nlohmann::json attachment(const std::string& uuid, const std::string& name, const std::string& path,
                          const std::string& item = kItem)
{
    return {{"name", name}, {"uuid", uuid}, {"mime", "text/plain"}, {"item_uuid", item}, {"updated_at", 1},
            {"orde", 0},    {"size", 0},    {"path", path}};
}

nlohmann::json add(const nlohmann::json& element)
{
    // The inner braces turn the element into an array of one, the form the command takes; a bare
    // element would be sent as an object.
    return run("attachment", "add_attachment", {{"vault_uuid", "primary"}, {"attachments", {element}}});
}

} // namespace

TEST(AttachmentCommands, FiveMebibytesAreTheLimitAndTheBytesComeBackWhole)
{
    addItem(kItem, "Limit");
    // 5242880 is 5 * 1024 * 1024, the largest size accepted. The next file has one byte more and
    // must be refused.
    const std::string exact = fileOf(5242880, 'a');
    EXPECT_EQ(add(attachment("a1000000-0000-4000-8000-000000000001", "exact.bin", exact)),
              (nlohmann::json{{"success", true}}));
    EXPECT_EQ(add(attachment("a1000000-0000-4000-8000-000000000002", "over.bin", fileOf(5242881, 'b'))),
              (nlohmann::json{{"error", "Attachment is very large."}, {"error_code", -1}, {"success", false}}));

    const auto listed = run("attachment", "get_for_item", {{"uuid", kItem}, {"vault_uuid", "primary"}});
    // A size of one also shows that the refused attachment left no record. It is an ASSERT because
    // listed is const, and indexing a const json array past its end is undefined.
    ASSERT_EQ(listed["attachments"].size(), 1u);
    EXPECT_EQ(listed["attachments"][0]["exists"], true);
    EXPECT_EQ(listed["attachments"][0]["vault_uuid"], "primary");

    const auto fetched = run("attachment", "fetch_attachment",
                             {{"uuid", "a1000000-0000-4000-8000-000000000001"}, {"vault_uuid", "primary"}});
    // The reply carries the content as Base64 text, so the source file is encoded the same way and
    // compared as a whole; a cut or changed block would show.
    const std::string content = CmdTest::readText(exact);
    EXPECT_EQ(fetched["data"],
              Kelvra::base64Encode(reinterpret_cast<const unsigned char*>(content.data()), content.size()));
}

TEST(AttachmentCommands, ExportKeepsEveryFileInsideTheChosenFolder)
{
    const char* const item = "e2222222-2222-4222-8222-222222222222";
    addItem(item, "../../outside");
    const std::string small = fileOf(10, 'c');
    // Two attachments share the name "same.txt" on purpose: the export has to keep both, and the
    // second name written gets "(1)" before its extension.
    for (const auto& [uuid, name] :
         std::vector<std::pair<std::string, std::string>>{{"a2000000-0000-4000-8000-000000000001", "../../escape.txt"},
                                                          {"a2000000-0000-4000-8000-000000000002", "same.txt"},
                                                          {"a2000000-0000-4000-8000-000000000003", "same.txt"}})
        ASSERT_TRUE(add(attachment(uuid, name, small, item))["success"].get<bool>());

    const std::string root = ProcTest::ProcessorEnvironment::root();
    // The target lies two levels below the root so that "../../outside", if used as it stands,
    // would resolve to root/outside. That place is still inside the test folder, where it can be
    // looked for.
    const std::string out = root + "export/deep";
    EXPECT_EQ(run("attachment", "export_attachment",
                  {{"path", out},
                   {"item_meta_list", {{{"uuid", item}, {"vault_uuid", "primary"}, {"title", "../../outside"}}}}}),
              (nlohmann::json{{"success", true}}));

    std::vector<std::string> written;
    // The walk starts one level above the chosen folder. An attachment written as
    // "../../escape.txt" from the item's folder would land in export and appear here as
    // "../escape.txt".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root + "export"))
        if (entry.is_regular_file())
            written.push_back(std::filesystem::relative(entry.path(), out).string());
    // Directory iteration has no fixed order. After sorting, "same(1).txt" comes before "same.txt"
    // because '(' is a smaller character than '.'.
    std::sort(written.begin(), written.end());
    // In "../../outside" the two leading dots and both slashes become underscores, giving
    // "___.._outside". The inner dots may stay, since without slashes they no longer name a parent
    // folder.
    EXPECT_EQ(written, (std::vector<std::string>{"___.._outside/___.._escape.txt", "___.._outside/same(1).txt",
                                                 "___.._outside/same.txt"}));
    EXPECT_FALSE(std::filesystem::exists(root + "outside"));
    EXPECT_FALSE(std::filesystem::exists(root + "escape.txt"));
}

TEST(AttachmentCommands, ChangesAnnounceTheItemAndMissingVaultsAreRefused)
{
    const char* const item = "e3333333-3333-4333-8333-333333333333";
    addItem(item, "Events");
    ASSERT_TRUE(
        add(attachment("a3000000-0000-4000-8000-000000000001", "n.txt", fileOf(3, 'd'), item))["success"].get<bool>());
    EXPECT_TRUE(
        run("attachment", "rename_attachment",
            {{"name", "m.txt"}, {"uuid", "a3000000-0000-4000-8000-000000000001"}, {"vault_uuid", "primary"}})["success"]
            .get<bool>());
    // The rename names just the attachment and its vault, so the listing of the item is read again
    // to see that the new name was stored.
    EXPECT_EQ(run("attachment", "get_for_item", {{"uuid", item}, {"vault_uuid", "primary"}})["attachments"][0]["name"],
              "m.txt");
    EXPECT_TRUE(run("attachment", "delete_attachment",
                    {{"uuid", "a3000000-0000-4000-8000-000000000001"},
                     {"item_uuid", item},
                     {"vault_uuid", "primary"}})["success"]
                    .get<bool>());
    EXPECT_TRUE(run("attachment", "get_for_item", {{"uuid", item}, {"vault_uuid", "primary"}})["attachments"].empty());

    // Both actions get a well-formed vault uuid that belongs to neither open vault. The source
    // file exists, so the error can't be due to the path.
    for (const char* action : {"add_attachment", "update_attachment"})
        EXPECT_EQ(run("attachment", action,
                      {{"vault_uuid", "9b4e28ba-2fa1-4d2c-883f-0016d3cca427"},
                       {"attachments",
                        {attachment("a3000000-0000-4000-8000-000000000002", "x", fileOf(3, 'e'), item)}}})["error"],
                  "Vault not found or closed")
            << action;
}

TEST(AttachmentCommands, AnAttachmentWhoseOwnFileIsGoneIsListedAsMissing)
{
    const char* const item = "e5555555-5555-4555-8555-555555555555";
    const char* const uuid = "a5000000-0000-4000-8000-000000000001";
    addItem(item, "Lost file");
    ASSERT_TRUE(add(attachment(uuid, "big.bin", fileOf(2000, 'g'), item))["success"].get<bool>());
    auto vault = Kelvra::VaultManager::instance().getPrimaryVault();
    const std::string file = vault->folderPath() + uuid + ".kelvraattach";
    // remove returns false when there is nothing to delete, so this also proves that the 2000
    // bytes were stored in a file of their own, named after the attachment's uuid.
    ASSERT_TRUE(std::filesystem::remove(file)) << file;

    const auto listed = run("attachment", "get_for_item", {{"uuid", item}, {"vault_uuid", "primary"}});
    ASSERT_EQ(listed["attachments"].size(), 1u);
    // The record outlives its file: the attachment is still listed, and the flag tells the caller
    // that its content can't be read.
    EXPECT_EQ(listed["attachments"][0]["exists"], false);
    const std::string out = ProcTest::ProcessorEnvironment::root() + "lost.bin";
    EXPECT_EQ(run("attachment", "get_data", {{"uuid", uuid}, {"path", out}, {"vault_uuid", "primary"}}),
              (nlohmann::json{{"error", "Error in writing data to the given path."},
                              {"error_code", -996},
                              {"path", out},
                              {"success", false}}));
    // A failed export must not leave an empty or partial file at the target path.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(AttachmentCommands, ARefusedElementKeepsTheEarlierOnesAndLeavesTheItemTimes)
{
    const char* const item = "e6666666-6666-4666-8666-666666666666";
    addItem(item, "Partly");
    auto vault = Kelvra::VaultManager::instance().getPrimaryVault();
    const auto before = vault->itemManager()->getItemByUuid(item);
    ASSERT_TRUE(before);

    nlohmann::json second = attachment("a6000000-0000-4000-8000-000000000002", "m.txt", "", item);
    // The key is removed rather than left empty, because the error expected below is the one for a
    // missing path.
    second.erase("path");
    // Recording starts after the item was added, so its events don't count. The pointer has to
    // stay in a variable, as dropping it ends the recording.
    const auto events = ProcTest::recordEvents();
    EXPECT_EQ(
        run("attachment", "add_attachment",
            {{"vault_uuid", "primary"},
             {"attachments",
              {attachment("a6000000-0000-4000-8000-000000000001", "n.txt", fileOf(4, 'h'), item), second}}}),
        (nlohmann::json{{"error", "Path not found in Attachment data."}, {"error_code", -1}, {"success", false}}));

    // The elements are handled in order and not undone together: the first stays stored although
    // the reply reports failure for the command.
    EXPECT_EQ(run("attachment", "get_for_item", {{"uuid", item}, {"vault_uuid", "primary"}})["attachments"].size(), 1u);
    // Listeners must hear of the element that was kept, even though the command failed.
    EXPECT_EQ(events->count("item/item_attachment_changed@primary"), 1);
    const auto after = vault->itemManager()->getItemByUuid(item);
    EXPECT_EQ(after->metaUpdatedAt, before->metaUpdatedAt);
}
