// Integrity check, compaction, emptying the trash, the folder repair and the
// exchange of a vault's database with its sync copy.
#include "../support/NumberedUuid.h"
#include "VaultTestSupport.h"

#include "cmd/CoreStartup.h"
#include "db/Connection.h"
#include "db/Statement.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "vault/ItemManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultIdentity.h"
#include "vault/VaultSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace Kelvra;
using namespace VaultTest;

namespace {

using TestSupport::uuidN;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Whether this process still has a file open that was unlinked under that name.
bool holdsDeletedFile(const std::string& name)
{
    // Linux lists each open descriptor here as a link to its file and appends "(deleted)" to the
    // target once the file has been unlinked. This makes the check specific to Linux.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a link that cannot be read, such as one of a descriptor closed
        // meanwhile, is skipped instead of ending the test with an exception.
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && target.find(name) != std::string::npos && target.find("(deleted)") != std::string::npos)
            return true;
    }
    return false;
}

// Each test starts with an open, empty vault in Vaults/primary/ below a temporary root. The sync
// paths come from Config, which is why the root is set there as well.
class VaultMaintenance : public ::testing::Test {
protected:
    void SetUp() override
    {
        installCoreServices();
        // Must come before the vault is used, because the location of its sync copy is worked out
        // from this root.
        Config::getInstance().setRootPath(root.path());
        folder = root.path() + "Vaults/primary/";
        std::filesystem::create_directories(folder);
        openSecureSettings(root.path());
        vault = std::make_unique<Vault>(folder, "vault", "primary");
        // Two iterations keep the key derivation short; these tests open the database many times
        // but do not examine its strength.
        ASSERT_TRUE(vault->create("Main", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2"));
    }
    void TearDown() override
    {
        // The vault goes first, while the settings are still open. The root path is reset last
        // because Config is shared by the whole process and would carry this folder into later
        // tests.
        vault.reset();
        closeSecureSettings();
        Config::getInstance().setRootPath("");
    }
    void exec(const std::string& sql) { ASSERT_TRUE(db::exec(vault->connection(), sql)) << sql; }
    void addLogin(int n, const std::string& title)
    {
        ASSERT_TRUE(vault->addItem(makeLogin(uuidN(n), title, "user", "pw" + std::to_string(n))));
    }
    int count(const std::string& sql)
    {
        db::Statement s(vault->connection(), sql);
        // A statement that cannot be prepared or has no row gives -1, which no count can be, so a
        // broken query never passes for zero.
        return s && s.step() == db::Statement::Step::Row ? s.integer(0) : -1;
    }
    // Has to be called while the vault is open. Tests keep the result to reopen the vault or to
    // open its sync copy, which uses the same key.
    std::unique_ptr<SecureMemory::ByteArray> ownKey() { return vault->getVaultInfoKey("primary"); }

    TempDir root;
    std::string folder;
    std::unique_ptr<Vault> vault;
};

} // namespace

TEST_F(VaultMaintenance, IntegrityCheckAnswersOnlyWhenOpen)
{
    // The answer is 2 for an intact open database and 0 when there is no open one to check.
    EXPECT_EQ(vault->checkIntegrity(), 2);
    vault->close();
    EXPECT_EQ(vault->checkIntegrity(), 0);
}

TEST_F(VaultMaintenance, EmptyingTheTrashCompactsOnlyAboveTenItems)
{
    for (int trashed : {10, 11}) {
        SCOPED_TRACE(trashed);
        // The connection is closed before its folder is removed, so each round starts with a new
        // database and the item counts do not add up across rounds.
        vault.reset();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        vault = std::make_unique<Vault>(folder, "vault", "primary");
        ASSERT_TRUE(vault->create("Main", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2"));
        // One item more than will be trashed. For 10 this makes 11 items, of which number 11 stays
        // out of the trash and must not be counted as deleted below.
        for (int n = 1; n <= trashed + 1; ++n)
            addLogin(n, "item");
        exec("update item set trashed=1 where uuid!='" + uuidN(trashed + 1) + "'");
        exec("insert into folder_items(folder_uuid,item_uuid,deleted,updated_at) values('f','" + uuidN(1) + "',0,0)");
        exec("insert into attachment(uuid,item_uuid,name,deleted,internal) values('a1','" + uuidN(1) + "','n',0,1)");
        // Sets the stored mask back to 1, so the 7 found at the end is the work of emptyTrash.
        vault->markDirty(1, false);

        EXPECT_TRUE(vault->emptyTrash());
        EXPECT_EQ(vault->compacted(), trashed > 10);
        // Emptying marks the rows as deleted and keeps them, so they are counted here rather than
        // missing. The folder link and the attachment of item 1 are marked in the same way.
        EXPECT_EQ(count("select count(*) from item where deleted=1"), trashed);
        EXPECT_EQ(count("select count(*) from folder_items where deleted=0"), 0);
        EXPECT_EQ(count("select count(*) from attachment where deleted=0"), 0);
        EXPECT_EQ(vault->vaultSettings()->getPreferenceInt("dirty", "primary"), 7);
    }
}

TEST_F(VaultMaintenance, EmptiedItemsTakeTheirUnusedFavicons)
{
    auto withFav = makeLogin(uuidN(1), "fav", "u", "p");
    withFav->icon.fav = "gone.example";
    ASSERT_TRUE(vault->addItem(std::move(withFav)));
    exec("update item set trashed=1");
    ASSERT_TRUE(SecureSettings::instance().addOrUpdateFavUrls(
        {{"gone.example", "https://gone.example/f.ico", 1}, {"other.example", "https://other.example/f.ico", 1}}));

    EXPECT_TRUE(vault->emptyTrash());
    EXPECT_EQ(SecureSettings::instance().getFavUrlForDomain("gone.example"), "");
    // No item uses this domain either, yet its entry stays: only the icons of the emptied items
    // are considered.
    EXPECT_EQ(SecureSettings::instance().getFavUrlForDomain("other.example"), "https://other.example/f.ico");
}

TEST_F(VaultMaintenance, FolderRepairRunsOncePerDatabase)
{
    addLogin(1, "kept");
    // One link points to an existing item and one to nothing. The value 5 in updated_at later
    // shows whether a row was touched.
    exec("insert into folder_items(folder_uuid,item_uuid,deleted,updated_at) values('f','" + uuidN(1) +
         "',0,5),('f','no-such-item',0,5)");
    auto key = ownKey();
    ASSERT_TRUE(key);
    // Opening the vault again, although it is already open, is what triggers the repair. It marks
    // the dangling link as deleted and leaves the valid one with its old timestamp.
    ASSERT_EQ(vault->open(*key), OpenResult::Ready);
    EXPECT_EQ(count("select count(*) from folder_items where deleted=1"), 1);
    EXPECT_EQ(count("select count(*) from folder_items where deleted=0 and updated_at=5"), 1);

    exec("insert into folder_items(folder_uuid,item_uuid,deleted,updated_at) values('g','another-missing',0,5)");
    ASSERT_EQ(vault->open(*key), OpenResult::Ready);
    // The new dangling link survives the second opening, since the repair has already been done
    // for this database: one valid link and one dangling link make 2.
    EXPECT_EQ(count("select count(*) from folder_items where deleted=0"), 2);
}

TEST_F(VaultMaintenance, SyncCopyIsConsistentWhileItemsAreWritten)
{
    addLogin(1, "first");
    std::atomic<bool> stop{false};
    // Adds up to 300 items, numbers 100 to 399, while the main thread makes copies, so a copy can
    // fall between or into writes.
    std::thread writer([&] {
        for (int n = 100; !stop && n < 400; ++n)
            vault->addItem(makeLogin(uuidN(n), "busy", "u", "p"));
    });
    auto key = ownKey();
    ASSERT_TRUE(key);
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(vault->copyToSyncFolder());
        EXPECT_EQ(validateVaultFile(vault->getSyncDatabasePath(), *key), OpenResult::Ready);
        Vault copy(Config::getInstance().getSyncPathForVault("primary"), "vault", "sync-check");
        ASSERT_EQ(copy.open(*key), OpenResult::Ready);
        EXPECT_EQ(copy.checkIntegrity(), 2);
        // How many busy items a copy holds depends on timing. Only the first item, written before
        // the thread started, is certain to be there.
        EXPECT_GE(copy.itemManager()->getItemsCount(), 1);
    }
    stop = true;
    // The thread uses the vault, so it has to be finished before the vault is closed.
    writer.join();
    EXPECT_TRUE(exists(vault->getSyncMetaFilePath()));

    vault->close();
    // The copy can also be made without an open connection.
    EXPECT_TRUE(vault->copyToSyncFolder());
}

TEST_F(VaultMaintenance, ReplacingWithTheSyncCopy)
{
    addLogin(1, "before");
    ASSERT_TRUE(vault->copyToSyncFolder());
    auto key = ownKey();
    ASSERT_TRUE(key);
    {
        // The scope closes this second vault before the main one takes over its file.
        Vault copy(Config::getInstance().getSyncPathForVault("primary"), "vault", "sync");
        ASSERT_EQ(copy.open(*key), OpenResult::Ready);
        ASSERT_TRUE(copy.addItem(makeLogin(uuidN(2), "from sync", "u", "p")));
    }

    ASSERT_TRUE(vault->replaceWithSyncCopy());
    EXPECT_TRUE(vault->isReady());
    EXPECT_EQ(vault->getItemsCount(), 2);
    EXPECT_FALSE(exists(vault->getDatabasePath() + ".temp"));
    // The connection is on the new file, not on an unlinked old one.
    EXPECT_FALSE(holdsDeletedFile("vault.kelvradb"));
    // Writes after the exchange must reach the new file. Reading it through another Vault gives 3:
    // the first item, the one from the sync copy and this one.
    addLogin(3, "after");
    vault->close();
    Vault reread(folder, "vault", "primary");
    ASSERT_EQ(reread.open(*key), OpenResult::Ready);
    EXPECT_EQ(reread.getItemsCount(), 3);
}

TEST_F(VaultMaintenance, ASyncCopyOfAnotherVaultLeavesTheVaultUntouched)
{
    addLogin(1, "mine");
    TempDir otherDir;
    {
        // It has the same uuid but its own password and salt, so the stored key of the main vault
        // does not open its file.
        Vault other(otherDir.path(), "vault", "primary");
        ASSERT_TRUE(other.create("Other", "vault/v2", *secure("other"), "", nullptr, 2, "aes-256-cbc", "pbkdf2"));
    }
    std::filesystem::copy_file(otherDir.path() + "vault.kelvradb", vault->getSyncDatabasePath(),
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(vault->replaceWithSyncCopy());
    EXPECT_TRUE(vault->isReady());
    EXPECT_EQ(vault->getItemsCount(), 1);
    EXPECT_FALSE(exists(vault->getDatabasePath() + ".temp"));
}

TEST_F(VaultMaintenance, ADamagedSyncCopyIsUndoneFromTheBackup)
{
    addLogin(1, "mine");
    ASSERT_TRUE(vault->copyToSyncFolder());
    auto key = ownKey();
    ASSERT_TRUE(key);
    {
        Vault copy(Config::getInstance().getSyncPathForVault("primary"), "vault", "sync");
        ASSERT_EQ(copy.open(*key), OpenResult::Ready);
        std::vector<std::unique_ptr<Item>> many;
        // The 190 notes of 2000 characters make the file large, so its end is far from the pages
        // that opening and identity check read.
        for (int n = 10; n < 200; ++n) {
            auto item = makeLogin(uuidN(n), "filler", "u", "p");
            item->setNote(secure(std::string(2000, 'n')));
            many.push_back(std::move(item));
        }
        ASSERT_TRUE(copy.addItems(std::move(many)));
    }
    // One byte of a late page changed: the file still opens and names itself
    // a vault, but a page no longer authenticates.
    {
        std::fstream f(vault->getSyncDatabasePath(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0, std::ios::end);
        const auto size = static_cast<long>(f.tellg());
        f.seekp(size - 700);
        char c = 0;
        f.seekg(size - 700);
        f.read(&c, 1);
        // XOR with a nonzero value changes the byte whatever it was, for example 0x00 to 0x55.
        c ^= 0x55;
        // A file stream needs a new seek between reading and writing, and the read has moved the
        // position on by one.
        f.seekp(size - 700);
        f.write(&c, 1);
    }
    // The quick check still accepts the file, so the damage has to be found during the replacement
    // itself, after which the old database is restored with its single item.
    ASSERT_EQ(validateVaultFile(vault->getSyncDatabasePath(), *key), OpenResult::Ready);

    EXPECT_FALSE(vault->replaceWithSyncCopy());
    EXPECT_TRUE(vault->isReady());
    EXPECT_EQ(vault->getItemsCount(), 1);
    EXPECT_EQ(vault->checkIntegrity(), 2);
    EXPECT_FALSE(exists(vault->getDatabasePath() + ".temp"));
}

TEST_F(VaultMaintenance, NoStoredKeyMeansNoReplacement)
{
    ASSERT_TRUE(vault->copyToSyncFolder());
    // The sync copy is opened with the key stored in this table. Without it the exchange is
    // refused before the vault is harmed, and the vault stays ready.
    exec("delete from vault_info");
    EXPECT_FALSE(vault->replaceWithSyncCopy());
    EXPECT_TRUE(vault->isReady());
}
