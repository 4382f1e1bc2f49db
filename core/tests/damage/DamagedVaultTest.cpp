// Damaged vault files and hostile requests: each answers an error that says
// what is wrong, never the wrong-password text, an empty list or a crash.
#include "../support/CoreConfig.h"
#include "cmd/CommandProcessor.h"
#include "cmd/NativeListResult.h"
#include "records/Icon.h"
#include "records/Item.h"
#include "vault/SoundFileRecord.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include "../cmd/CmdTestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

using namespace Kelvra;

namespace {

// The text for a wrong password; damage has to be reported in other words.
constexpr const char* kWrongCredentials = "Error in opening vault with the given credentials.";
constexpr const char* kPassword = "pw-1";
// Used for the number of items stored, the number listed and the count kept in the settings file.
constexpr int kItems = 20;

// A call without data passes a JSON null, which is turned into an empty object so that the request
// has a data object either way.
std::string command(const std::string& type, const std::string& action, const nlohmann::json& data = {},
                    const std::string& vault = "primary")
{
    return nlohmann::json{{"type", type},
                          {"action", action},
                          {"data", data.is_null() ? nlohmann::json::object() : data},
                          {"vault_uuid", vault}}
        .dump();
}

// Goes through the text interface in both directions; a reply that is not valid JSON throws and
// fails the test.
nlohmann::json run(const std::string& request)
{
    return nlohmann::json::parse(CommandProcessor::instance().process(request));
}

// The password travels beside the request and does not appear in its JSON text.
nlohmann::json runWithSecret(const std::string& request, const char* secret)
{
    return nlohmann::json::parse(CommandProcessor::instance().processWithSecret(request, SecureString(secret)));
}

// Builds an item with one password field whose secret differs for each number. The number also
// gives the identifier: 7 becomes 00000007-1111-4111-8111-111111111111, which is 36 characters
// and, with the closing zero, fills the buffer of 37.
std::unique_ptr<Item> login(int n)
{
    char uuid[37];
    std::snprintf(uuid, sizeof uuid, "%08d-1111-4111-8111-111111111111", n);
    auto item =
        std::make_unique<Item>(uuid, "", 1, 1, 1, "Login " + std::to_string(n), "", std::make_unique<SecureString>(""),
                               Icon(), 0, 0, 0, 1, "login", "login.default", 0, 0, 0);
    auto field = std::make_unique<ItemField>(uuid, 1, "Password", "password",
                                             std::make_unique<SecureString>("secret-of-" + std::to_string(n)), 0, 1, 1,
                                             1, 1, 1, 0, 0, 0);
    field->changed = true;
    item->fields.push_back(std::move(field));
    return item;
}

// An error reply fails the test here, so a failed read cannot pass for an empty vault.
size_t listedItems()
{
    const NativeListResult result = CommandProcessor::instance().processNativeList("list_native", "{}", "primary");
    EXPECT_FALSE(result.error) << result.errorMessage;
    return result.rows.size();
}

std::string readFile(const std::string& path) { return CmdTest::readText(path); }

// Opening for both reading and writing keeps the rest of the file, where a plain output stream
// would truncate it. The file must already exist.
void writeAt(const std::string& path, std::streamoff offset, const std::string& bytes)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

// Changes one bit and keeps the size, so 0x41 becomes 0x51. The bounds check turns an offset past
// the end into a test failure instead of a write outside the string.
void flipBit(const std::string& path, std::streamoff offset)
{
    std::string content = readFile(path);
    ASSERT_LT(static_cast<size_t>(offset), content.size());
    content[static_cast<size_t>(offset)] ^= 0x10;
    CmdTest::writeText(path, content);
}

// One data folder with a primary vault of 20 items (the core is configured
// once per process). Every test starts from the same closed files, loaded
// again as after a new start.
class DamagedVault : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new CmdTest::TempDir();
        root = dir->path();
        const nlohmann::json configured = run(command("master", "config", TestSupport::coreConfigData(root)));
        ASSERT_TRUE(configured.value("success", false)) << configured.dump();
        ASSERT_TRUE(
            runWithSecret(command("master", "create", {{"vault_name", "Main"}}), kPassword).value("success", false));
        {
            // The block ends the vault's lock before the vault is closed below.
            auto vault = VaultManager::instance().getPrimaryVault();
            auto lock = vault->lock();
            std::vector<std::unique_ptr<Item>> items;
            for (int n = 1; n <= kItems; ++n)
                items.push_back(login(n));
            ASSERT_TRUE(vault->addItems(std::move(items)));
            // Stores the item count in the settings file, which later tests expect to find there.
            ASSERT_TRUE(vault->saveMetaFile());
        }
        // The vault is closed before its files are read, so the saved copies show the state at
        // rest from which every test starts.
        ASSERT_TRUE(run(command("master", "lock_closed")).value("success", false));
        pristineDatabase = readFile(database());
        pristineMeta = readFile(metaFile());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Restores the two vault files but not a "-checked" record that an earlier test may have left
    // beside the database.
    void SetUp() override
    {
        CmdTest::writeText(database(), pristineDatabase);
        CmdTest::writeText(metaFile(), pristineMeta);
    }
    // Closes the vault so that the next SetUp does not write under an open connection. The reply
    // is ignored, because many tests end with a vault that did not open.
    void TearDown() override { run(command("master", "lock_closed")); }

    // Loads the vault anew before opening it, so that settings read for an earlier open are not
    // reused. The reply is returned unchecked, since most callers expect a failure.
    static nlohmann::json open(const char* password = kPassword)
    {
        VaultManager::instance().loadPrimaryVault("");
        return runWithSecret(command("master", "open"), password);
    }

    // Both paths are joined without a separator, so root has to end in a slash.
    static std::string database() { return root + "Vaults/primary/vault.kelvradb"; }
    static std::string metaFile() { return root + "Vaults/primary/vault.json"; }

    // Shared by all tests of the suite; a pointer, so that the folder object is released in
    // TearDownTestSuite and not when the process exits.
    static CmdTest::TempDir* dir;
    static std::string root;
    static std::string pristineDatabase;
    static std::string pristineMeta;
};

CmdTest::TempDir* DamagedVault::dir = nullptr;
std::string DamagedVault::root;
std::string DamagedVault::pristineDatabase;
std::string DamagedVault::pristineMeta;

} // namespace

TEST_F(DamagedVault, WrongPasswordKeepsItsTextAndCode)
{
    const nlohmann::json reply = open("not-the-password");
    EXPECT_EQ(reply.value("error", ""), kWrongCredentials);
    // The fallback of -1 makes a missing entry fail, where 0 would hide it.
    EXPECT_EQ(reply.value("error_code", -1), 0);
    EXPECT_EQ(reply.value("result", -1), 0);
}

TEST_F(DamagedVault, DamagedDatabaseIsNamedAsSuch)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
    };
    // The last-page case takes a page as 1024 bytes. On that measure 1500 bytes end 476 bytes into
    // the second page, 600 bytes do not fill the first, and offset 6000 lies 880 bytes into the
    // sixth. The plain SQLite case gives the length 16 explicitly, because the header's closing
    // zero byte belongs to it and would otherwise be lost.
    const std::vector<Case> cases = {
        {"truncated inside a page", [](const std::string& p) { std::filesystem::resize_file(p, 1500); }},
        {"shorter than a page", [](const std::string& p) { std::filesystem::resize_file(p, 600); }},
        {"zeroed header", [](const std::string& p) { writeAt(p, 0, std::string(100, '\0')); }},
        {"bit flipped at 6000", [](const std::string& p) { flipBit(p, 6000); }},
        {"last page cut off",
         [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) - 1024); }},
        {"plain SQLite file", [](const std::string& p) { writeAt(p, 0, std::string("SQLite format 3\0", 16)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each damage is applied to a sound copy, so that cases do not add up.
        CmdTest::writeText(database(), pristineDatabase);
        c.damage(database());
        // Taken after the damage, as the state that a failed open has to leave untouched.
        const std::string damaged = readFile(database());
        const nlohmann::json reply = open();
        // Falls back to true, so a reply without the entry fails the check too.
        EXPECT_FALSE(reply.value("success", true));
        EXPECT_EQ(reply.value("error", ""), "The vault file vault.kelvradb is damaged and cannot be opened.");
        EXPECT_EQ(reply.value("error_code", -1), 0);
        EXPECT_EQ(readFile(database()), damaged) << "a failed open changed the file";
    }
    // The same folder opens again once the file is sound.
    CmdTest::writeText(database(), pristineDatabase);
    ASSERT_TRUE(open().value("success", false));
    EXPECT_EQ(listedItems(), static_cast<size_t>(kItems));
}

TEST_F(DamagedVault, DamagedSettingsFileIsNamedBeforeDeriving)
{
    // The two counts lie on either side of the accepted range: 2000000000 is above 10000000 and
    // 1000 is below 100000. The rest of the settings stays valid, so the count alone causes the
    // refusal.
    nlohmann::json huge = nlohmann::json::parse(pristineMeta);
    huge["kdf_iter"] = 2000000000;
    nlohmann::json tiny = huge;
    tiny["kdf_iter"] = 1000;
    const struct {
        const char* name;
        std::string content;
        const char* error;
    } cases[] = {
        {"garbage", "{\"vault_name\": \"Main\", \"kdf_",
         "The vault's settings file vault.json is damaged and cannot be read."},
        {"not an object", "[1,2,3]", "The vault's settings file vault.json is damaged and cannot be read."},
        {"huge iteration count", huge.dump(),
         "The vault's settings file vault.json holds an iteration count outside 100000 to 10000000."},
        {"tiny iteration count", tiny.dump(),
         "The vault's settings file vault.json holds an iteration count outside 100000 to 10000000."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CmdTest::writeText(metaFile(), c.content);
        // Deriving a key with two thousand million rounds would take far longer than the 20
        // seconds allowed. A quick reply shows that the count was refused before any derivation
        // began.
        const auto started = std::chrono::steady_clock::now();
        const nlohmann::json reply = open();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_FALSE(reply.value("success", true));
        EXPECT_EQ(reply.value("error", ""), c.error);
        // The damaged settings are left as they were and not replaced by defaults, unlike a
        // missing file.
        EXPECT_EQ(readFile(metaFile()), c.content);
    }
    CmdTest::writeText(metaFile(), pristineMeta);
    EXPECT_TRUE(open().value("success", false));
}

TEST_F(DamagedVault, MissingSettingsFileIsWrittenAgain)
{
    // With the file gone, the name and iteration count come from defaults, while the item count is
    // taken from the database. The default of 100000 is also the lowest count the settings check
    // accepts.
    ASSERT_TRUE(std::filesystem::remove(metaFile()));
    ASSERT_TRUE(open().value("success", false));
    ASSERT_TRUE(std::filesystem::exists(metaFile()));
    const nlohmann::json meta = nlohmann::json::parse(readFile(metaFile()));
    EXPECT_EQ(meta.value("vault_name", ""), "Recovered vault");
    EXPECT_EQ(meta.value("kdf_iter", 0), 100000);
    EXPECT_EQ(meta.value("vault_items_count", -1), kItems);
    EXPECT_EQ(listedItems(), static_cast<size_t>(kItems));
}

TEST_F(DamagedVault, StaleItemCountIsRefreshedOnOpen)
{
    nlohmann::json meta = nlohmann::json::parse(readFile(metaFile()));
    // Confirms the starting value, so that the edit below really makes the count wrong: 19 in the
    // file against 20 in the database.
    ASSERT_EQ(meta.value("vault_items_count", -1), kItems);
    meta["vault_items_count"] = kItems - 1;
    CmdTest::writeText(metaFile(), meta.dump());
    ASSERT_TRUE(open().value("success", false));
    EXPECT_EQ(nlohmann::json::parse(readFile(metaFile())).value("vault_items_count", -1), kItems);
}

TEST_F(DamagedVault, FailedReadsOfAnOpenVaultAreErrors)
{
    ASSERT_TRUE(open().value("success", false));
    // Shows that the connection works before the damage, so the errors further down can be put
    // down to it.
    ASSERT_EQ(listedItems(), static_cast<size_t>(kItems));
    // Damage under the open connection, over the change counter so that the
    // cached pages are dropped: the first page's check fails on the next read.
    writeAt(database(), 20, std::string(64, '\x5a'));
    // The 64 bytes written at offset 20 reach offset 83 and so cover SQLite's four-byte change
    // counter at offset 24. The list must come back as an error with no rows, not as an empty
    // success.
    const NativeListResult list = CommandProcessor::instance().processNativeList("list_native", "{}", "primary");
    EXPECT_TRUE(list.error);
    EXPECT_TRUE(list.rows.empty());
    EXPECT_EQ(list.errorMessage, "The vault file is damaged: a read of it failed.");
    // The same failure has to come through the JSON commands with the same text.
    const nlohmann::json count = run(command("item", "all_count"));
    EXPECT_FALSE(count.value("success", true)) << count.dump();
    EXPECT_EQ(count.value("error", ""), "The vault file is damaged: a read of it failed.");
}

// A passed check records the file beside it, so that the next open can skip
// the check; the record is dated ahead here as if made long after the file's
// last write.
void dateRecordAhead(const std::string& record)
{
    // The first entry is the access time and the second the modification time. Both move 60
    // seconds ahead, which spares the test a real wait.
    struct timespec times[2] = {};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &times[0]), 0);
    times[0].tv_sec += 60;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, record.c_str(), times, 0), 0) << record;
}

TEST_F(DamagedVault, AFileChangedAfterItsCheckIsCheckedAgain)
{
    const std::string record = database() + "-checked";
    // A copy that differs from the sound file in a single bit, so its size gives nothing away.
    std::string flipped = pristineDatabase;
    flipped[6000] ^= 0x10;
    const struct {
        const char* name;
        std::function<void(const std::string&)> damage;
    } cases[] = {
        // Written in place while the vault is open, the size and first page kept.
        {"written in place", [&](const std::string& p) { writeAt(p, 6000, flipped.substr(6000, 1)); }},
        {"replaced by a rename",
         [&](const std::string& p) {
             // The new file is written beside the old one and then takes its name. The open
             // connection still holds the old file, while the path now leads to the changed one.
             CmdTest::writeText(p + ".new", flipped);
             ASSERT_EQ(std::rename((p + ".new").c_str(), p.c_str()), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CmdTest::writeText(database(), pristineDatabase);
        // Sets the mode outright, so that each round starts with a file that its owner alone can
        // read and write.
        std::filesystem::permissions(database(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        ASSERT_TRUE(open().value("success", false));
        // The first open must have left a record; otherwise the next open would have nothing to
        // skip by, and the case would prove nothing.
        ASSERT_TRUE(std::filesystem::exists(record));
        c.damage(database());
        run(command("master", "lock_closed"));
        // Closing may or may not leave the record. If it is there, dating it ahead rules out that
        // the next open distrusts it merely for being too recent.
        if (std::filesystem::exists(record))
            dateRecordAhead(record);
        const nlohmann::json reply = open();
        EXPECT_FALSE(reply.value("success", true));
        EXPECT_EQ(reply.value("error", ""), "The vault file vault.kelvradb is damaged and cannot be opened.");
        // A failed check also has to remove the record, so that it cannot vouch for the damaged
        // file later.
        EXPECT_FALSE(std::filesystem::exists(record));
    }
}

TEST_F(DamagedVault, AnUnchangedFileOpensOnItsRecord)
{
    ASSERT_TRUE(open().value("success", false));
    // Closed first, so that the record describes the file as the closed vault leaves it.
    run(command("master", "lock_closed"));
    // The file as it is now, recorded long after its last write.
    const SoundFileRecord record(database());
    // The fingerprint is taken just before it is stored, and the file is not written in between.
    record.storeIfUnchanged(record.fingerprint());
    ASSERT_TRUE(std::filesystem::exists(record.recordPath()));
    dateRecordAhead(record.recordPath());
    // An open succeeds with or without the full check, so the match is asserted separately.
    ASSERT_TRUE(record.matches());
    ASSERT_TRUE(open().value("success", false));
    EXPECT_EQ(listedItems(), static_cast<size_t>(kItems));
}

TEST_F(DamagedVault, VaultFilesAreCreatedPrivate)
{
    ASSERT_TRUE(open().value("success", false));
    for (const std::string& path : {database(), root + ".settings/kelvrasettings.db"}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        // The mask drops the file type, so a regular file with mode 0100600 compares as 0600. Any
        // permission for group or others fails the test.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }
}

TEST_F(DamagedVault, DeeplyNestedRequestsAreRefusedOnEveryEntry)
{
    // Gives as many opening as closing brackets, so nested(2) is "[[]]" and the text stays valid
    // JSON at any depth.
    auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
    };
    const std::string deep = "{\"type\":\"item\",\"action\":\"list\",\"data\":{\"x\":" + nested(200000) + "}}";
    const std::string refusal = "Input nests deeper than 256 levels.";
    auto& core = CommandProcessor::instance();
    // The entries taking a whole request get the same text and must give the same refusal. The
    // native list takes its data separately, so it gets a nested object of its own and reports
    // through its error fields.
    EXPECT_EQ(nlohmann::json::parse(core.process(deep)).value("error", ""), refusal);
    EXPECT_EQ(nlohmann::json::parse(core.processWithSecret(deep, SecureString("x"))).value("error", ""), refusal);
    EXPECT_EQ(nlohmann::json::parse(core.processShare(deep, "primary")).value("error", ""), refusal);
    const NativeListResult list = core.processNativeList("list_native", "{\"x\":" + nested(200000) + "}", "primary");
    EXPECT_TRUE(list.error);
    EXPECT_EQ(list.errorMessage, refusal);
    // Brackets inside a text are no nesting; a request at the limit is read.
    const std::string inText =
        "{\"type\":\"utils\",\"action\":\"generate_uuid\",\"data\":{\"x\":\"" + std::string(100000, '[') + "\"}}";
    // A uuid in the reply shows that the command ran, and not merely that the refusal was absent.
    EXPECT_TRUE(nlohmann::json::parse(core.process(inText)).contains("uuid"));
    // The request object and its data object are two levels, and 254 arrays bring the total to
    // exactly 256.
    const std::string atLimit =
        "{\"type\":\"utils\",\"action\":\"generate_uuid\",\"data\":{\"x\":" + nested(254) + "}}";
    EXPECT_TRUE(nlohmann::json::parse(core.process(atLimit)).contains("uuid"));
}
