/*
 * Drives the command layer through its process-wide singletons: JSON commands go into
 * CommandProcessor, and the tests check the replies, the active vaults, the log lines, the
 * subscriber events and the item counts. The vaults are created once for the suite, so whatever a
 * test does to them is seen by the tests after it. The tear-down after a test resets just the
 * service hooks and the active vault. A test that closes a vault, changes the log settings or adds
 * items must therefore restore them itself or count relative to what it found.
 */
#include "../support/CoreConfig.h"
#include "cmd/CommandProcessor.h"
#include "cmd/VaultProcessor.h"
#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "notify/ScheduleSync.h"
#include "notify/ServiceHooks.h"
#include "records/ItemMeta.h"
#include "utils/Log.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include "CmdTestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Kelvra;

namespace {

const char* const kSecond = "1b4e28ba-2fa1-4d2c-883f-0016d3cca427";
const char* const kThird = "2c4e28ba-2fa1-4d2c-883f-0016d3cca427";

// A null data argument, which is also what the default {} produces, is sent as an empty object, so
// "data" does not reach the processor as null by omission.
std::string command(const std::string& type, const std::string& action, const nlohmann::json& data = {},
                    const std::string& vault = "primary")
{
    return nlohmann::json{{"type", type},
                          {"action", action},
                          {"data", data.is_null() ? nlohmann::json::object() : data},
                          {"vault_uuid", vault}}
        .dump();
}

// A reply without "success" counts as a failure; text that is no JSON throws from the parse and
// fails the test that way.
bool succeeded(const std::string& reply) { return nlohmann::json::parse(reply).value("success", false); }

// The core is configured once per process: one data folder with a primary
// vault and two secondary vaults serves every test of this file.
class CommandFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new CmdTest::TempDir();
        const std::string root = dir->path();
        auto& core = CommandProcessor::instance();
        // The data folder has to be configured before the first vault is created. The create
        // command without a uuid then goes to "primary".
        ASSERT_TRUE(succeeded(core.process(command("master", "config", TestSupport::coreConfigData(root)))));
        ASSERT_TRUE(succeeded(
            core.processWithSecret(command("master", "create", {{"vault_name", "Main"}}), SecureString("pw-1"))));
        // The secondary vaults get a password of their own, yet the tests unlock with pw-1 alone
        // and expect these two to open along with the primary vault.
        for (const char* uuid : {kSecond, kThird})
            ASSERT_TRUE(succeeded(core.processWithSecret(command("master", "create", {{"vault_name", uuid}}, uuid),
                                                         SecureString("pw-2"))));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void TearDown() override
    {
        // Hooks set by a test hold references to its local variables, which are gone by now; a
        // later call through them would touch dead objects.
        serviceHooks() = ServiceHooks();
        VaultProcessor::instance().setActiveVault("primary");
    }

    // Static because gtest builds a new fixture object for each test, while the folder must last
    // for the whole suite.
    static CmdTest::TempDir* dir;
};

CmdTest::TempDir* CommandFlow::dir = nullptr;

// Keeps the order of the vaults, so the comparisons check the order as well as the members.
std::vector<std::string> uuidsOf(const std::vector<std::shared_ptr<Vault>>& vaults)
{
    std::vector<std::string> uuids;
    for (const auto& vault : vaults)
        uuids.push_back(vault->getUUID());
    return uuids;
}

// The log callback captures nothing, so the lines live in a static that both it and the test can
// reach.
std::vector<std::string>& logLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Copies the text into a string, so the pointer need not outlive the call.
void keepLine(const char* line) { logLines().push_back(line); }

// Joins the four arguments of notify with "|", so that one string comparison checks the name,
// type, data and vault together; the other two callbacks are ignored.
class EventList : public INMSubscriber {
public:
    void notify(const std::string& name, const std::string& type, const std::string& data,
                std::string vaultUuid) override
    {
        events.push_back(name + "|" + type + "|" + data + "|" + vaultUuid);
    }
    void notifySecure(const std::string&, const std::string&, const SecureString&, std::string) override {}
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}
    std::vector<std::string> events;
};

} // namespace

TEST_F(CommandFlow, ActiveVaultsAreTheOpenOnesEachOnce)
{
    auto& processor = VaultProcessor::instance();
    auto& manager = VaultManager::instance();
    processor.setActiveVault("all");
    EXPECT_EQ(uuidsOf(processor.getActiveVaults()), (std::vector<std::string>{"primary", kSecond, kThird}));

    // The primary vault closed: only the open secondary vaults stand for "all".
    auto primary = manager.getPrimaryVault();
    // Closes the vault object directly, without a lock command, so the two secondary vaults stay
    // open and "open" can be told from "known".
    ASSERT_TRUE(primary->close());
    EXPECT_EQ(uuidsOf(processor.getActiveVaults()), (std::vector<std::string>{kSecond, kThird}));
    processor.setActiveVault("primary");
    // Naming a closed vault gives an empty list, the same as naming an unknown one; neither falls
    // back to another vault.
    EXPECT_TRUE(processor.getActiveVaults().empty());
    processor.setActiveVault("not-a-vault");
    EXPECT_TRUE(processor.getActiveVaults().empty());
    processor.setActiveVault(kThird);
    EXPECT_EQ(uuidsOf(processor.getActiveVaults()), (std::vector<std::string>{kThird}));

    // The vaults come back with the unlock.
    auto& core = CommandProcessor::instance();
    // Later tests need all three vaults open, so this step is also the clean-up. One unlock with
    // the primary password must restore them in the first order.
    ASSERT_TRUE(succeeded(core.process(command("master", "lock_closed"))));
    ASSERT_TRUE(succeeded(core.processWithSecret(command("master", "unlock_password"), SecureString("pw-1"))));
    processor.setActiveVault("all");
    EXPECT_EQ(uuidsOf(processor.getActiveVaults()), (std::vector<std::string>{"primary", kSecond, kThird}));
}

TEST_F(CommandFlow, AfterUnlockRunsBesideCommands)
{
    // Atomic because the hooks run on the background thread while the main thread goes on with its
    // commands.
    std::atomic<int> repairs{0};
    std::atomic<int> unlocked{0};
    serviceHooks().fixAttachmentsWithNullUpdatedAt = [&](Vault& vault) {
        if (vault.isOpen())
            ++repairs;
    };
    serviceHooks().onAppUnlocked = [&](int) { ++unlocked; };
    auto& core = CommandProcessor::instance();
    std::atomic<bool> done{false};
    std::thread background([&] {
        // The argument is true for i = 0, 2, ... 18, which makes ten first unlocks out of twenty
        // calls.
        for (int i = 0; i < 20; ++i)
            core.afterUnlock(i % 2 == 0);
        done = true;
    });
    int commands = 0;
    // Goes on until the background thread has finished, but for at least ten rounds, so a quick
    // background run still meets some commands.
    while (!done || commands < 10) {
        ASSERT_TRUE(succeeded(core.process(command("master", "lock_opened"))));
        ASSERT_TRUE(succeeded(core.process(command("vault", "vacuum_database", {}, "all"))));
        ASSERT_TRUE(succeeded(core.processWithSecret(command("master", "unlock_password"), SecureString("pw-1"))));
        ++commands;
    }
    // The thread uses the counters by reference, so it must have ended before they are read for
    // the last time and go out of scope.
    background.join();
    // Exactly 20 also means that the unlock commands of the loop do not fire this hook themselves.
    EXPECT_EQ(unlocked.load(), 20);
    EXPECT_EQ(repairs.load(), 10 * 3); // every first unlock repairs the three open vaults
}

TEST_F(CommandFlow, ScreenLogTextStaysOneLine)
{
    // The level and the callback are process-wide: the level is saved here, and both are put back
    // before the first check, so a failing check cannot leave them changed.
    const int level = logLevel();
    setLogLevel(LogInfo);
    setLogCallback(keepLine);
    logLines().clear();
    const std::string reply = CommandProcessor::instance().process(command(
        "utils", "type_utils_action_logging", {{"message", "first\nInfo: [forged] second\r"}, {"scope", "UI\n"}}));
    setLogCallback(nullptr);
    setLogLevel(level);
    EXPECT_EQ(reply, R"({"success":true})");
    ASSERT_EQ(logLines().size(), 1u);
    // Each line break in the input turns into a blank: the one in the scope gives "[UI ]", the one
    // after "first" keeps the forged entry inside the same line. The only line feed left is the
    // one that ends the entry.
    EXPECT_EQ(logLines()[0], "Info: [UI ]  first Info: [forged] second  \n");
}

TEST_F(CommandFlow, ASyncMergeIsAnnouncedAndHandedToTheSiteIcons)
{
    static auto events = std::make_shared<EventList>();
    // The comma expression registers the subscriber once per process, even when the test is
    // repeated; a second registration would record each event twice.
    static const bool registered = (NotificationManager::instance().addSubscriber(events), true);
    (void)registered;
    // The list outlives a single run of the test, so events of earlier runs are dropped first.
    events->events.clear();
    std::vector<std::string> fetches;
    std::vector<std::string> syncs;
    serviceHooks().queueFavUrlFetch = [&](int kind, const nlohmann::json& request) {
        fetches.push_back(std::to_string(kind) + request.dump());
    };
    serviceHooks().scheduleVaultSync = [&](const std::string& uuid) { syncs.push_back(uuid); };

    notifyLocalVaultChanged(kSecond);
    scheduleSyncForVault(kThird);
    // The text is the kind followed by the dumped request, so "5{}" stands for kind 5 with an
    // empty object. The local change causes the fetch and the event, while the scheduling call
    // reaches just the sync hook.
    EXPECT_EQ(fetches, (std::vector<std::string>{"5{}"}));
    EXPECT_EQ(events->events, (std::vector<std::string>{std::string("local_vault_changed|sync|{}|") + kSecond}));
    EXPECT_EQ(syncs, (std::vector<std::string>{kThird}));

    // Without the sync engine nothing is scheduled and nothing fails.
    serviceHooks() = ServiceHooks();
    EXPECT_NO_THROW(scheduleSyncForVault(kThird));
}

namespace {

// Counts while holding the vault's lock. The lock is declared after the vault and so is released
// before it. The uuid must name an existing vault, as the result is used unchecked.
size_t activeItems(const char* vaultUuid)
{
    const auto vault = VaultManager::instance().getVault(vaultUuid);
    const auto lock = vault->lock();
    return vault->itemManager()->getAllActiveItems().size();
}

// Takes the expected message from the JSON library by parsing the same text, so the test does not
// depend on the library's wording or its byte positions. Text that parses gives an empty string.
std::string parseErrorOf(const std::string& text)
{
    try {
        (void)nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return error.what();
    }
    return {};
}

} // namespace

// The import command reads the document's text: what it replies and keeps
// for a good, an empty, a null and a broken document.
TEST_F(CommandFlow, ImportRepliesAndKeepsAsForTheParsedDocument)
{
    // The closing "]}" is left off on purpose: the cases append either that or one more, faulty
    // item.
    std::string many = R"({"folders":[{"title":"Imported"}],"items":[)";
    for (int i = 0; i < 700; ++i)
        many += std::string(i ? "," : "") + R"({"title":"item )" + std::to_string(i) + R"("})";
    const std::string broken = many + R"(,{"title":"bad"]})";
    const std::string wrongKind = many + R"(,{"title":5}]})";
    // Both faulty documents hold 700 good items before the bad one and still expect 0 added: an
    // import that fails late must leave nothing behind. A null document fails without an error
    // text, while a missing one succeeds and adds nothing.
    const struct {
        const char* name;
        nlohmann::json data;
        nlohmann::json reply;
        size_t added;
    } cases[] = {
        {"a document", {{"import_export_data", many + "]}"}}, {{"success", true}}, 700},
        {"no document", nlohmann::json::object(), {{"success", true}}, 0},
        {"a null document", {{"import_export_data", "null"}}, {{"success", false}}, 0},
        {"text that is no JSON, late in the items",
         {{"import_export_data", broken}},
         {{"error", "Exception occur." + parseErrorOf(broken)}, {"error_code", -990}, {"success", false}},
         0},
        {"an item of the wrong kind after whole batches",
         {{"import_export_data", wrongKind}},
         {{"error", "Exception occur.[json.exception.type_error.302] type must be string, but is number"},
          {"error_code", -990},
          {"success", false}},
         0},
    };
    for (const auto& c : cases) {
        // Counted anew for each case, because the 700 items of the first case stay in the vault.
        const size_t before = activeItems(kThird);
        const auto reply = nlohmann::json::parse(
            CommandProcessor::instance().process(command("import_export", "import", c.data, kThird)));
        EXPECT_EQ(reply, c.reply) << c.name;
        EXPECT_EQ(activeItems(kThird) - before, c.added) << c.name;
    }
    // The document is a good one, so the refusal comes from "all" alone, which names no single
    // vault to import into.
    const auto refused = nlohmann::json::parse(CommandProcessor::instance().process(
        command("import_export", "import", {{"import_export_data", many + "]}"}}, "all")));
    EXPECT_EQ(refused.value("error", ""), "You need to specify in which vault you want to import.");
}
