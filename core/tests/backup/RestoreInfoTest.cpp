/*
 * Checks how a backup file is unpacked and described before a restore. The fixture builds zip
 * archives and sync files with the Python helper, and info() hands them to Restore, which unpacks
 * into the restore folder under temp. Good files must yield a description plus a database and meta
 * file in each vault folder, whether they come from the backup writer or from a sync file. Bad
 * ones must yield just a code, and entries that point outside must leave nothing there.
 */
#include "BackupSupport.h"

#include "backup/Backup.h"
#include "backup/Restore.h"
#include "records/Item.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace Kelvra;
using namespace VaultTest;
using namespace BackupTest;

namespace {

namespace fs = std::filesystem;

const std::string kVaultUuid = "3c3c3c3c-0000-4000-8000-000000000003";
// Built from kVaultUuid, so it has to stay below it: globals of one file are initialised in order
// of definition.
const std::string kMeta = R"({"vault_name":"Old","vault_uuid":")" + kVaultUuid + R"("})";

class RestoreInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp);
        writeFile(dir.path() + "db.bin", "SQLite-ish database bytes");
    }
    // Each entry is "name=content"; content starting with "@" names a file whose bytes are used
    // instead. EXPECT is used because a function returning a value cannot use ASSERT.
    std::string make(const std::string& name, const std::vector<std::string>& entries)
    {
        const std::string path = dir.path() + name;
        std::string arguments = "make " + quote(path);
        for (const auto& entry : entries)
            arguments += " " + quote(entry);
        auto r = zipper(arguments);
        EXPECT_EQ(r.status, 0) << r.out;
        return path;
    }
    // Makes a sync file from a header text followed by the bytes of db.bin, the two parts Restore
    // has to separate again.
    std::string synced(const std::string& name, const std::string& header)
    {
        const std::string path = dir.path() + name;
        auto r = zipper("synced " + quote(path) + " " + quote(header) + " " + quote("@" + dir.path() + "db.bin"));
        EXPECT_EQ(r.status, 0) << r.out;
        return path;
    }
    nlohmann::json info(const std::string& path) { return Restore::getBackupInfoFromFilePath(path, temp); }

    TempDir dir;
    std::string temp = dir.path() + "temp/";
    // Depends on temp, which depends on dir; members are initialised in the order they are
    // declared.
    std::string restore = temp + "restore/";
};

TEST_F(RestoreInfo, ArchiveOfTheBackupWriterUnpacksWithItsDescription)
{
    openSecureSettings(dir.path());
    {
        // The inner block destroys the vault before the secure settings are closed.
        fs::create_directories(dir.path() + "v/");
        auto vault = std::make_shared<Vault>(dir.path() + "v/", "vault", "primary");
        ASSERT_TRUE(vault->create("Main", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2"));
        ASSERT_TRUE(Backup::makeBackupOfVault(vault, dir.path() + "b.kelvrabackup", temp));
    }
    closeSecureSettings();
    writeFile(restore + "stale", "from an earlier inspection");

    const auto answer = info(dir.path() + "b.kelvrabackup");
    ASSERT_EQ(answer["success"], true) << answer.dump();
    EXPECT_EQ(answer["backup_temp_path"], restore);
    // The description comes back exactly as the archive stores it.
    EXPECT_EQ(answer["backup_info"],
              nlohmann::json::parse(zipper("read " + quote(dir.path() + "b.kelvrabackup") + " backup.info").out));
    EXPECT_TRUE(fs::is_regular_file(restore + "primary/vault.kelvradb"));
    EXPECT_TRUE(fs::is_regular_file(restore + "primary/vault.json"));
    EXPECT_FALSE(fs::exists(restore + "stale")) << "the restore folder is emptied first";
}

TEST_F(RestoreInfo, EarlierSyncFileFormatsAreSplitIntoTheVaultFolder)
{
    const std::string sync = synced("vault.kelvradbsync", kMeta);
    // Without a vault_uuid the vault goes to the "primary" folder. The second case relies on this:
    // if the root file won, the result would land in "primary" instead of kVaultUuid.
    const std::string plainMeta = R"({"vault_name":"Plain"})";
    const std::string primarySync = synced("p.kelvradbsync", plainMeta);
    const struct {
        const char* what;
        std::string path;
        std::string folder;
    } cases[] = {
        {"sync file at the root", make("root.kelvrabackup", {"vault.kelvradbsync=@" + sync}), kVaultUuid},
        {"sync file in the Kelvra folder, winning over the root",
         make("folder.kelvrabackup", {"vault.kelvradbsync=@" + primarySync, "Kelvra/vault.kelvradbsync=@" + sync}),
         kVaultUuid},
        {"bare sync file", primarySync, "primary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = info(c.path);
        ASSERT_EQ(answer["success"], true) << answer.dump();
        ASSERT_EQ(answer["backup_info"].size(), 1u);
        // A sync file has no backup.info, so its header becomes the only element of the
        // description.
        EXPECT_EQ(answer["backup_info"][0], nlohmann::json::parse(c.folder == "primary" ? plainMeta : kMeta));
        EXPECT_EQ(readFile(restore + c.folder + "/vault.kelvradb"), "SQLite-ish database bytes");
        // The meta file is compared as parsed JSON, so its formatting may differ from the header,
        // while the database must match byte for byte.
        EXPECT_EQ(nlohmann::json::parse(readFile(restore + c.folder + "/vault.json")), answer["backup_info"][0]);
    }
}

TEST_F(RestoreInfo, UnreadableOrForeignFilesGiveTheirCodes)
{
    writeFile(dir.path() + "text.kelvrabackup", "just some text");
    const std::string badHeader = synced("bad.kelvradbsync", "not json at all");
    // In these cases -994 stands for a file that cannot be read as an archive, -980 for a readable
    // archive with nothing of a backup in it, and -995 for backup parts whose content is unusable.
    // A bad sync header gives the same code bare or zipped.
    const struct {
        const char* what;
        std::string path;
        int code;
    } cases[] = {
        {"text file", dir.path() + "text.kelvrabackup", -994},
        {"missing file", dir.path() + "none.kelvrabackup", -994},
        {"unrelated archive", make("u.kelvrabackup", {"README=hello"}), -980},
        {"empty description, no sync file", make("e.kelvrabackup", {"backup.info=[]"}), -995},
        {"sync header that is not JSON", make("h.kelvrabackup", {"vault.kelvradbsync=@" + badHeader}), -995},
        {"bare sync file with a header that is not JSON", badHeader, -995},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole answer is compared, so a failure may not carry a description or a path as
        // well.
        EXPECT_EQ(info(c.path), (nlohmann::json{{"error_code", c.code}, {"success", false}}));
    }
}

TEST_F(RestoreInfo, NamesThatAreNotVaultUuidsAndEscapingEntriesAreRefused)
{
    // A valid description, so that in the cases using it the refusal can come only from the other
    // entry.
    const std::string described = R"(backup.info=[{"vault_uuid":"primary"}])";
    const std::string escapingMeta = R"({"vault_uuid":"../../outside"})";
    // Names that are not acceptable as vaults give -995, while entries whose own path leaves the
    // folder give -994. The upper-case folder differs from kVaultUuid in letter case alone, so the
    // check is case-sensitive.
    const struct {
        const char* what;
        std::string path;
        int code;
    } cases[] = {
        {"folder that is no vault uuid", make("f.kelvrabackup", {described, "Notes/vault.json={}"}), -995},
        {"described uuid that is a path",
         make("d.kelvrabackup", {R"(backup.info=[{"vault_uuid":"../x"}])", "primary/vault.json={}"}), -995},
        {"upper-case uuid folder",
         make("c.kelvrabackup", {described, "3C3C3C3C-0000-4000-8000-000000000003/vault.json={}"}), -995},
        {"entry climbing out", make("p.kelvrabackup", {described, "../evil=x"}), -994},
        {"absolute entry", make("a.kelvrabackup", {described, "/tmp/kelvra-abs-evil=x"}), -994},
        {"sync file naming a path as its vault", synced("e.kelvradbsync", escapingMeta), -995},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(info(c.path), (nlohmann::json{{"error_code", c.code}, {"success", false}}));
    }
    // These are the places the names would reach from temp/restore/: "../evil" is temp/evil, and
    // "../../outside" is "outside" directly in the test directory.
    EXPECT_FALSE(fs::exists(temp + "evil"));
    EXPECT_FALSE(fs::exists(dir.path() + "evil"));
    EXPECT_FALSE(fs::exists("/tmp/kelvra-abs-evil"));
    EXPECT_FALSE(fs::exists(dir.path() + "outside"));
}

} // namespace
