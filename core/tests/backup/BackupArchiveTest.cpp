/*
 * Checks the archives that Backup writes for one vault or for several. The fixture opens the
 * secure settings, creates a primary vault with two logins and makes the temporary folder; each
 * test then runs a backup and inspects the result from outside, through the zip helper and
 * sqlcipher. Vaults live in folders under one temporary directory, and a vault's uuid is also its
 * folder name in the archive. The refusal test shows the two ways a backup can fail: a false
 * result for vaults that are not open, an exception for files that are missing.
 */
#include "BackupSupport.h"

#include "backup/Backup.h"
#include "db/Statement.h"
#include "records/Item.h"
#include "vault/Vault.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Kelvra;
using namespace VaultTest;
using namespace BackupTest;

namespace {

const std::string kSecondUuid = "5e5e5e5e-0000-4000-8000-000000000002";
const std::string kThirdUuid = "7a7a7a7a-0000-4000-8000-000000000003";
const std::string kItemOne = "11111111-0000-4000-8000-000000000001";
const std::string kItemTwo = "11111111-0000-4000-8000-000000000002";
const std::string kAttachPresent = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string kAttachMissing = "aaaaaaaa-0000-4000-8000-000000000002";

class BackupArchive : public ::testing::Test {
protected:
    // The settings are opened before any vault is created. A failed assertion here makes the
    // framework skip the test body, but TearDown still runs.
    void SetUp() override
    {
        openSecureSettings(dir.path());
        primary = makeVault(dir.path() + "primary/", "primary", "Primary");
        ASSERT_TRUE(primary);
        ASSERT_TRUE(primary->addItem(makeLogin(kItemOne, "One", "alice", "pw-1")));
        ASSERT_TRUE(primary->addItem(makeLogin(kItemTwo, "Two", "bob", "pw-2")));
        std::filesystem::create_directories(temp);
    }
    void TearDown() override
    {
        // Vaults are released before the settings they were created under are closed. Those a test
        // never made are null, and resetting them does nothing.
        for (auto* v : {&primary, &second, &third})
            v->reset();
        closeSecureSettings();
    }

    // Returns null on failure, since the ASSERT macros cannot be used in a function that returns a
    // value; callers must check the result.
    std::shared_ptr<Vault> makeVault(const std::string& folder, const std::string& uuid, const std::string& name)
    {
        std::filesystem::create_directories(folder);
        auto vault = std::make_shared<Vault>(folder, "vault", uuid);
        if (!vault->create(name, "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2"))
            return nullptr;
        return vault;
    }

    // One attachment row kept in its own file, of an active item.
    void addFileAttachmentRow(Vault& vault, const std::string& uuid, const std::string& itemUuid)
    {
        // Adds only the row, with a size of 5 that matches the "bytes" content a test may write
        // beside it. Whether the file exists is left to the test. A failed assertion here leaves
        // this helper, not the calling test.
        db::Statement s(vault.connection(), "insert into attachment(uuid,item_uuid,name,size,orde,mime,updated_at,"
                                            "created_at,deleted,internal) values(?,?,'a.bin',5,0,'x/y',1,1,0,0)");
        ASSERT_TRUE(s && s.bind(1, uuid) && s.bind(2, itemUuid) && s.run());
    }

    // Parsing throws when the entry is absent or is not JSON, which fails the calling test.
    nlohmann::json infoOf(const std::string& archive)
    {
        return nlohmann::json::parse(zipper("read " + quote(archive) + " backup.info").out);
    }

    TempDir dir;
    std::string temp = dir.path() + "temp/";
    std::shared_ptr<Vault> primary, second, third;
};

TEST_F(BackupArchive, SingleVaultHoldsItsFilesAndDescription)
{
    addFileAttachmentRow(*primary, kAttachPresent, kItemOne);
    addFileAttachmentRow(*primary, kAttachMissing, kItemTwo);
    writeFile(primary->folderPath() + kAttachPresent + ".kelvraattach", "bytes");
    const std::string target = dir.path() + "one.kelvrabackup";
    // The backup must replace this file; anything but a fresh archive would not list the entries
    // expected below.
    writeFile(target, "an older file at the target");

    ASSERT_TRUE(Backup::makeBackupOfVault(primary, target, temp));

    // Order matters in this comparison: database, meta file, attachments, and the description
    // last.
    EXPECT_EQ(entryNames(target),
              "primary/vault.kelvradb\nprimary/vault.json\nprimary/" + kAttachPresent + ".kelvraattach\nbackup.info\n")
        << "the missing attachment file is left out";
    const auto info = infoOf(target);
    ASSERT_EQ(info.size(), 1u);
    // The attachment count is 2 although one file is absent, so it counts rows and not archived
    // files. Key order is irrelevant to the comparison, but an additional key would fail it.
    EXPECT_EQ(info[0], (nlohmann::json{{"have_keyfile", 0},
                                       {"last_modified_time", primary->meta().last_modified_time},
                                       {"vault_att_count", 2},
                                       {"vault_icon", "vault/v2"},
                                       {"vault_items_count", 2},
                                       {"vault_name", "Primary"},
                                       {"vault_uuid", "primary"}}));
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "nothing of the backup stays in the temporary folder";
}

TEST_F(BackupArchive, ArchivedDatabaseIsAConsistentCopyThatOpensWithTheVaultKey)
{
    const std::string target = dir.path() + "db.kelvrabackup";
    ASSERT_TRUE(Backup::makeBackupOfVault(primary, target, temp));
    const std::string copy = dir.path() + "copy.kelvradb";
    // Only the database entry is extracted, under a new name, so it has to be complete without any
    // journal or log file beside it.
    writeFile(copy, zipper("read " + quote(target) + " primary/vault.kelvradb").out);
    auto key = primary->getVaultInfoKey("primary");
    ASSERT_TRUE(key);
    // The length is passed explicitly because a binary key may contain zero bytes.
    const std::string rawKey(reinterpret_cast<const char*>(key->data), static_cast<size_t>(key->length));
    auto rows = sqlcipher(copy, rawKey, "select title from item order by title;");
    EXPECT_EQ(rows.status, 0) << rows.out;
    EXPECT_EQ(trimmed(rows.out), "One\nTwo");
    // The meta file is archived byte for byte.
    EXPECT_EQ(zipper("read " + quote(target) + " primary/vault.json").out, readFile(primary->getMetaFilePath()));
}

TEST_F(BackupArchive, AllVaultsListsOpenVaultsPrimaryFirst)
{
    second = makeVault(dir.path() + kSecondUuid + "/", kSecondUuid, "Closed one");
    third = makeVault(dir.path() + kThirdUuid + "/", kThirdUuid, "Open one");
    ASSERT_TRUE(second && third);
    ASSERT_TRUE(second->close());
    const std::string target = dir.path() + "all.kelvrabackup";

    // Closed and null vaults in the list are passed over without failing the backup, and the
    // primary comes first although it is a separate argument.
    ASSERT_TRUE(Backup::makeBackupOfVaults(target, temp, primary, {second, nullptr, third}));

    const auto info = infoOf(target);
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0]["vault_uuid"], "primary");
    EXPECT_EQ(info[1]["vault_uuid"], kThirdUuid);
    EXPECT_EQ(info[1]["vault_name"], "Open one");
    EXPECT_EQ(info[1]["vault_items_count"], 0);
    EXPECT_EQ(entryNames(target), "primary/vault.kelvradb\nprimary/vault.json\n" + kThirdUuid + "/vault.kelvradb\n" +
                                      kThirdUuid + "/vault.json\nbackup.info\n");
}

TEST_F(BackupArchive, RefusalsAndFailures)
{
    const std::string target = dir.path() + "x.kelvrabackup";
    auto closed = makeVault(dir.path() + kSecondUuid + "/", kSecondUuid, "Closed");
    ASSERT_TRUE(closed && closed->close());
    EXPECT_FALSE(Backup::makeBackupOfVault(closed, target, temp)) << "a vault that is not open";
    // An open vault in the list does not make up for a closed primary.
    EXPECT_FALSE(Backup::makeBackupOfVaults(target, temp, closed, {primary})) << "no open primary vault";
    EXPECT_FALSE(std::filesystem::exists(target));

    std::filesystem::remove(primary->getMetaFilePath());
    // A try block is used because the message is checked too; an exception of another type escapes
    // and fails the test.
    try {
        Backup::makeBackupOfVault(primary, target, temp);
        ADD_FAILURE() << "a missing meta file must be reported";
    } catch (const std::runtime_error& error) {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(std::string(error.what()).rfind("Missing vault files: ", 0), 0u) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(target));

    writeFile(dir.path() + "plainfile", "x");
    EXPECT_THROW(Backup::makeBackupOfVault(primary, target, dir.path() + "plainfile/temp/"), std::runtime_error)
        << "a temporary folder that cannot be made";
}

} // namespace
