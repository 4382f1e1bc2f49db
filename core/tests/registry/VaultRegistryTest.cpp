// The vault registry from the outside: a data root with a primary and
// secondary vaults, created, reloaded as after a restart, unlocked once,
// changed, restored and removed.
#include "RegistrySupport.h"

#include "db/Connection.h"
#include "db/Statement.h"
#include "records/IconManager.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"
#include "vault/VaultSettings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sqlcipher/sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Kelvra;
using namespace RegistryTest;

namespace {

constexpr int kIterations = 100000;
const std::string kPassword = "correct horse";

// Binary mode keeps the bytes of a database file as they are. A file that can't be opened reads as
// an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Item and field must carry the same uuid, as the field refers to its item by it.
std::unique_ptr<Item> note(const std::string& uuid, const std::string& title)
{
    auto item = std::make_unique<Item>(uuid, "", 1, 1, 1, title, "", secure("text"), Icon(), 0, 0, 0, 1, "secure_note",
                                       "secure_note.default", 0, 0, 0);
    auto field =
        std::make_unique<ItemField>(uuid, 1, "Password", "password", secure("hunter2"), 0, 1, 1, 1, 1, 1, 0, 0, 0);
    field->changed = true;
    item->fields.push_back(std::move(field));
    return item;
}

class VaultRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.reset();
        // The configuration sets this once it is configured; deletions stay below it.
        Utility::setDeletionRoot(root.path());
    }
    void TearDown() override
    {
        manager.reset();
        Config::getInstance().setRootPath("");
        Utility::setDeletionRoot("");
    }

    VaultManager::VaultPtr createPrimary()
    {
        // Fails as the root is still empty, but has to come first: createPrimaryVault takes no
        // path, so the manager learns the root here. The checks are EXPECT because ASSERT can't be
        // used in a function that returns a value.
        EXPECT_FALSE(manager.loadPrimaryVault(root.path()));
        auto primary = manager.createPrimaryVault("Main", *secure(kPassword), "", nullptr, kIterations);
        EXPECT_TRUE(primary);
        EXPECT_TRUE(manager.openOrCreateSecureSettings());
        return primary;
    }
    VaultManager::VaultPtr createSecondary(const std::string& uuid, const std::string& password)
    {
        auto vault = manager.createNewVault("Vault " + uuid.substr(0, 4), uuid, "vault/v3", *secure(password), "",
                                            nullptr, kIterations);
        EXPECT_TRUE(vault) << uuid;
        return vault;
    }
    // As after a restart of the core: nothing open, nothing registered.
    void restart()
    {
        // Vaults are shared pointers, so a test should drop its own before calling this, or the
        // old vault object lives on next to the reloaded one.
        manager.reset();
        ASSERT_TRUE(manager.loadPrimaryVault(root.path()));
    }
    // Also takes "primary", whose folder lies beside those of the secondary vaults.
    std::string vaultFolder(const std::string& uuid) const { return root.path() + "Vaults/" + uuid + "/"; }

    DataRoot root;
    VaultManager& manager = VaultManager::instance();
};

} // namespace

TEST_F(VaultRegistry, OneUnlockOpensThePrimaryAndEverySecondaryVault)
{
    auto primary = createPrimary();
    auto a = createSecondary(uuidN(0xa), "password of a");
    auto b = createSecondary(uuidN(0xb), "password of b");
    ASSERT_TRUE(primary && a && b);
    ASSERT_TRUE(a->addItem(note(uuidN(1), "in a")));
    ASSERT_TRUE(b->addItem(note(uuidN(2), "in b")));
    ASSERT_TRUE(SecureSettings::instance().setIntForKey("remembered", 42, "primary"));
    a.reset();
    b.reset();
    primary.reset();

    // A secondary vault must open with the raw key its primary keeps, without
    // deriving a key of its own: with no iteration count it could not.
    nlohmann::json meta = nlohmann::json::parse(readFile(vaultFolder(uuidN(0xa)) + "vault.json"));
    meta["kdf_iter"] = 0;
    // The temporary stream is closed at the end of the statement, so the new text is on disk
    // before the vaults are loaded again.
    std::ofstream(vaultFolder(uuidN(0xa)) + "vault.json", std::ios::trunc) << meta.dump();
    restart();

    EXPECT_EQ(manager.unlockPrimaryVault(*secure(kPassword), nullptr), OpenResult::Ready);
    // The primary vault comes first and the others follow. The info list further down has the same
    // order, so its index 1 is vault a.
    EXPECT_EQ(manager.getOpenVaultUuids(), (std::vector<std::string>{"primary", uuidN(0xa), uuidN(0xb)}));
    for (const auto& vault : manager.getOpenVaults())
        EXPECT_TRUE(vault->isReady()) << vault->getUUID();
    EXPECT_EQ(manager.getVault(uuidN(0xa))->getItemsCount(), 1);
    EXPECT_EQ(manager.getVault(uuidN(0xb))->itemManager()->getItem(uuidN(2))->title, "in b");

    ASSERT_TRUE(manager.openOrCreateSecureSettings());
    EXPECT_EQ(SecureSettings::instance().intForKey("remembered", 0, "primary"), 42);

    const auto info = manager.getOpenVaultsInfo();
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[1]["vault_uuid"], uuidN(0xa));
    EXPECT_EQ(info[1]["vault_items_count"], 1);
}

TEST_F(VaultRegistry, ChangedPrimaryPasswordKeepsTheSaltAndRefusesTheOldOne)
{
    auto primary = createPrimary();
    ASSERT_TRUE(createSecondary(uuidN(0xa), "password of a"));
    // The first 16 bytes of the database file are its salt. They must be the same after the change
    // of password, even though the key is a new one.
    const std::string head = readFile(vaultFolder("primary") + "vault.kelvradb").substr(0, 16);
    {
        auto guard = primary->lock();
        ASSERT_TRUE(primary->changePassword(*secure("battery staple"), "", nullptr, -1));
    }
    EXPECT_EQ(readFile(vaultFolder("primary") + "vault.kelvradb").substr(0, 16), head);
    EXPECT_TRUE(primary->dirtyMask() & DirtyMasterPassword);
    primary.reset();

    restart();
    EXPECT_EQ(manager.unlockPrimaryVault(*secure(kPassword), nullptr), OpenResult::Failed);
    // The primary vault is listed although the unlock failed, so being in this list doesn't mean
    // being open. The secondary vault is missing because nothing has opened it.
    EXPECT_EQ(manager.getOpenVaultUuids(), std::vector<std::string>{"primary"});
    restart();
    EXPECT_EQ(manager.unlockPrimaryVault(*secure("battery staple"), nullptr), OpenResult::Ready);
    EXPECT_EQ(manager.getOpenVaultUuids(), (std::vector<std::string>{"primary", uuidN(0xa)}));
    // The kept secure-settings password survives the change of the master password.
    EXPECT_TRUE(manager.openOrCreateSecureSettings());
}

TEST_F(VaultRegistry, FolderNamesComeOnlyFromVaultUuids)
{
    createPrimary();
    // Covers a way out of the folder, the two reserved names, capital letters, a path appended to
    // a valid uuid and a wrong separator. Each would otherwise become part of a folder's path.
    const char* refused[] = {"../escape",
                             "primary",
                             "sync",
                             "",
                             "ABCDEF01-0000-4000-8000-000000000001",
                             "0000000a-0000-4000-8000-00000000000a/..",
                             "0000000a_0000-4000-8000-00000000000a"};
    for (const char* uuid : refused) {
        EXPECT_FALSE(manager.createNewVault("x", uuid, "vault/v3", *secure("p"), "", nullptr, kIterations)) << uuid;
        int result = -1;
        // Skipped for "primary", which is a valid target when restoring, though not when creating
        // a secondary vault.
        if (std::string(uuid) != "primary") {
            // The source is a real vault folder, so a missing source can't be the reason for the
            // refusal.
            EXPECT_FALSE(manager.restoreVaultFromDir(vaultFolder("primary"), result, uuid, *secure("p"), nullptr))
                << uuid;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(root.path() + "escape"));
    EXPECT_EQ(manager.getSecondaryVaults().size(), 0u);
    // A well-formed uuid works once. The second attempt is refused because that vault already
    // exists.
    ASSERT_TRUE(createSecondary(uuidN(0xa), "a"));
    EXPECT_FALSE(manager.createNewVault("again", uuidN(0xa), "vault/v3", *secure("p"), "", nullptr, kIterations));
}

TEST_F(VaultRegistry, StoredCredentialsUnderOtherNamesAreNotOpened)
{
    auto primary = createPrimary();
    auto a = createSecondary(uuidN(0xa), "a");
    ASSERT_TRUE(a);
    // A database reachable through a name that is no vault uuid, with
    // credentials for it and for the sync copy in the primary vault.
    std::filesystem::create_directories(root.path() + "outside");
    std::filesystem::copy_file(vaultFolder(uuidN(0xa)) + "vault.kelvradb", root.path() + "outside/vault.kelvradb");
    {
        auto guard = primary->lock();
        // The genuine key of vault a is used, so that the copied database could in fact be opened
        // if its name were accepted.
        auto key = a->getVaultInfoKey(uuidN(0xa));
        ASSERT_TRUE(key);
        ASSERT_TRUE(primary->addVaultInfo("../outside", *secure("a"), *key, nullptr));
        ASSERT_TRUE(primary->addVaultInfo("sync", *secure("a"), *key, nullptr));
    }
    a.reset();
    primary.reset();
    restart();
    // Entries with unacceptable names are passed over and don't spoil the unlock: the result is
    // still Ready and vault a opens.
    ASSERT_EQ(manager.unlockPrimaryVault(*secure(kPassword), nullptr), OpenResult::Ready);
    EXPECT_EQ(manager.getOpenVaultUuids(), (std::vector<std::string>{"primary", uuidN(0xa)}));
}

TEST_F(VaultRegistry, ListingsBeforeAndAfterUnlock)
{
    EXPECT_FALSE(manager.getVault("primary"));
    createPrimary();
    auto a = createSecondary(uuidN(0xa), "a");
    auto b = createSecondary(uuidN(0xb), "b");
    EXPECT_FALSE(manager.getVault(uuidN(0xc)));
    {
        // Closing is done under the vault's own lock, here and elsewhere in these tests, so that
        // no other thread is using the vault meanwhile.
        auto guard = b->lock();
        b->close();
    }
    auto primary = manager.getPrimaryVault();
    {
        auto guard = primary->lock();
        primary->close();
    }
    // The primary vault is listed open or not; closed secondaries are not.
    EXPECT_EQ(manager.getOpenVaultUuids(), (std::vector<std::string>{"primary", uuidN(0xa)}));
    // Vault a is still open, but with the primary closed there is no information on any vault.
    EXPECT_TRUE(manager.getOpenVaultsInfo().empty());
    // The credentials of a new vault are stored in the primary vault, so none can be created while
    // that is closed.
    EXPECT_FALSE(manager.createNewVault("c", uuidN(0xc), "vault/v3", *secure("c"), "", nullptr, kIterations));
}

TEST_F(VaultRegistry, SecureSettingsAreReplacedOnlyForAWrongKey)
{
    auto primary = createPrimary();
    const std::string path = Config::getInstance().getSecureSettingsPath();
    ASSERT_TRUE(SecureSettings::instance().setIntForKey("kept", 7, "primary"));
    // The settings database has a passphrase of its own, kept as a preference in the primary
    // vault. It is fetched here to open the file directly later on.
    auto stored = primary->vaultSettings()->getPreference("secure_settings", "primary", "", true);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 64u);
    // The settings are a single shared instance, so they must be closed before the test works on
    // their file.
    manager.closeSecureSettings();

    // Another connection holds the file: the open fails, and the file stays.
    {
        db::ConnectionPtr holder = db::openConnection(path, nullptr, false);
        ASSERT_TRUE(holder);
        // The key has to be set before the first statement, as SQLCipher can't read an encrypted
        // file without it.
        ASSERT_EQ(sqlite3_key(holder.get(), stored->data(), static_cast<int>(stored->size())), SQLITE_OK);
        // An exclusive transaction keeps other connections from reading the file, so the open
        // fails although its key is right.
        ASSERT_TRUE(db::exec(holder.get(), "BEGIN EXCLUSIVE;"));
        EXPECT_FALSE(manager.openOrCreateSecureSettings());
        db::exec(holder.get(), "COMMIT;");
    }
    ASSERT_TRUE(manager.openOrCreateSecureSettings());
    EXPECT_EQ(SecureSettings::instance().intForKey("kept", 0, "primary"), 7);
    // A busy file must not be taken for a wrong key. If it were, the passphrase would be replaced
    // and the settings lost from view.
    EXPECT_EQ(*primary->vaultSettings()->getPreference("secure_settings", "primary", "", true), *stored);

    // A kept password that no longer fits: a new database, the old one kept aside.
    manager.closeSecureSettings();
    // The right length but the wrong content, so the open fails on the key itself and not on the
    // form of the passphrase.
    ASSERT_TRUE(primary->vaultSettings()->setPreference("secure_settings", *secure(std::string(64, 'b')), "primary"));
    ASSERT_TRUE(manager.openOrCreateSecureSettings());
    EXPECT_EQ(SecureSettings::instance().intForKey("kept", 0, "primary"), 0);
    EXPECT_TRUE(std::filesystem::exists(path + ".bak"));
    manager.closeSecureSettings();
    // The old file is intact and opens with its old passphrase, so what was set aside can still be
    // recovered.
    EXPECT_TRUE(SecureSettings::instance().open(path + ".bak", *stored));
    EXPECT_EQ(SecureSettings::instance().intForKey("kept", 0, "primary"), 7);
}

// The hexadecimal of the settings file's salt, its first 16 bytes.
std::string saltHexOf(const std::string& path)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The bytes are taken as unsigned, since a negative value would index outside the digits. A
    // byte of 0x1c gives 1 from its upper half and 12, the digit c, from its lower.
    for (const unsigned char byte : readFile(path).substr(0, 16)) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

TEST_F(VaultRegistry, TheSettingsKeyIsKeptForTheFileAndTheFileStillOpensWithItsPassphrase)
{
    auto primary = createPrimary();
    const std::string path = Config::getInstance().getSecureSettingsPath();
    ASSERT_TRUE(SecureSettings::instance().setIntForKey("kept", 7, "primary"));
    const auto passphrase = primary->vaultSettings()->getPreference("secure_settings", "primary", "", true);
    ASSERT_TRUE(passphrase);
    manager.closeSecureSettings();

    // The first open keeps the key derived for this file: x'<key><salt>' and the passphrase's digest.
    ASSERT_TRUE(manager.openOrCreateSecureSettings());
    // Reads the preference anew at each call, so that a later call sees a key that has been
    // replaced. Without one it gives an empty string.
    auto keptKey = [&] {
        const auto kept = primary->vaultSettings()->getPreference("secure_settings_raw_key", "primary", "", true);
        return kept ? std::string(kept->data(), kept->size()) : std::string();
    };
    const std::string kept = keptKey();
    // The raw key takes 99 characters: 2 for x', 64 for the key, 32 for the salt and 1 for the
    // closing quote. The digest adds 64. The salt therefore starts at 2 + 64 = 66, and the closing
    // quote is at 66 + 32 = 98.
    ASSERT_EQ(kept.size(), 99u + 64u);
    EXPECT_EQ(kept.substr(0, 2), "x'");
    EXPECT_EQ(kept.substr(66, 32), saltHexOf(path));
    EXPECT_EQ(kept[98], '\'');
    EXPECT_EQ(SecureSettings::instance().intForKey("kept", 0, "primary"), 7);

    // The next open uses it, and the file is still the one the passphrase alone opens.
    manager.closeSecureSettings();
    ASSERT_TRUE(manager.openOrCreateSecureSettings());
    EXPECT_EQ(SecureSettings::instance().intForKey("kept", 0, "primary"), 7);
    manager.closeSecureSettings();
    // Opens the file past the manager, with the passphrase alone, to show that use of the raw key
    // hasn't changed how the file is encrypted.
    ASSERT_TRUE(SecureSettings::instance().open(path, *passphrase));
    EXPECT_EQ(SecureSettings::instance().intForKey("kept", 0, "primary"), 7);
    SecureSettings::instance().close();

    // A file of the same passphrase with another salt (a copy put back): the
    // kept key fails, a new one is derived and kept, nothing is replaced.
    const std::string other = path + ".other";
    // A new database gets a random salt of its own, so the same passphrase leads to a different
    // key for this file.
    ASSERT_TRUE(SecureSettings::instance().open(other, *passphrase));
    ASSERT_TRUE(SecureSettings::instance().setIntForKey("kept", 9, "primary"));
    SecureSettings::instance().close();
    // The rename replaces the settings file in one step, and the kept key now belongs to a salt
    // that is gone.
    std::filesystem::rename(other, path);
    ASSERT_TRUE(manager.openOrCreateSecureSettings());
    // Reading 9 and not 7 shows that the file put in place was opened; a fresh database would give
    // 0.
    EXPECT_EQ(SecureSettings::instance().intForKey("kept", 0, "primary"), 9);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    EXPECT_EQ(keptKey().substr(66, 32), saltHexOf(path));
    EXPECT_NE(keptKey(), kept);
    manager.closeSecureSettings();
}

TEST_F(VaultRegistry, DeletingRestoringAndRemovingVaults)
{
    auto primary = createPrimary();
    auto a = createSecondary(uuidN(0xa), "password of a");
    ASSERT_TRUE(a->addItem(note(uuidN(1), "kept in a")));
    EXPECT_FALSE(manager.deleteVault("primary"));
    EXPECT_FALSE(manager.deleteVault(uuidN(0xc)));

    // A copy of a's files to restore from later.
    DataRoot backup;
    // Both files are needed: the database holds the data, while vault.json has values such as the
    // iteration count for deriving the key.
    for (const char* name : {"vault.kelvradb", "vault.json"})
        std::filesystem::copy_file(vaultFolder(uuidN(0xa)) + name, backup.path() + name);

    // The live vault cannot be restored over.
    int result = -1;
    EXPECT_FALSE(manager.restoreVaultFromDir(backup.path(), result, uuidN(0xa), *secure("password of a"), nullptr));
    EXPECT_EQ(result, OpenResult::Failed);

    // Drops the test's own reference, so that it doesn't keep the vault alive while its folder is
    // being deleted.
    a.reset();
    EXPECT_TRUE(manager.deleteVault(uuidN(0xa)));
    EXPECT_FALSE(std::filesystem::exists(vaultFolder(uuidN(0xa))));
    EXPECT_FALSE(manager.getVault(uuidN(0xa)));
    {
        auto guard = primary->lock();
        // The credentials in the primary vault must go along with the folder, or the next unlock
        // would find an entry for a vault that no longer exists.
        EXPECT_TRUE(primary->getVaultInfoUuids().empty());
    }

    auto restored = manager.restoreVaultFromDir(backup.path(), result, uuidN(0xa), *secure("password of a"), nullptr);
    ASSERT_TRUE(restored);
    EXPECT_EQ(result, OpenResult::Ready);
    EXPECT_EQ(restored->getItemsCount(), 1);
    // The vault returned is the registered object itself, not a second one on the same files.
    EXPECT_EQ(manager.getVault(uuidN(0xa)), restored);
    restored.reset();
    primary.reset();
    restart();
    ASSERT_EQ(manager.unlockPrimaryVault(*secure(kPassword), nullptr), OpenResult::Ready);
    // Vault a opens with the primary's password alone, so the restore must have stored its
    // credentials in the primary vault again.
    EXPECT_EQ(manager.getOpenVaultUuids(), (std::vector<std::string>{"primary", uuidN(0xa)}));

    // The settings are opened first, so the removal is tested with their database in use.
    ASSERT_TRUE(manager.openOrCreateSecureSettings());
    EXPECT_TRUE(manager.removeAllVaults());
    EXPECT_FALSE(manager.getPrimaryVault());
    EXPECT_TRUE(manager.getSecondaryVaults().empty());
    EXPECT_FALSE(std::filesystem::exists(root.path() + ".settings/kelvrasettings.db"));
    EXPECT_FALSE(std::filesystem::exists(vaultFolder("primary")));
}

TEST_F(VaultRegistry, RestoringThePrimaryVaultIntoAnEmptyDataFolder)
{
    createPrimary();
    DataRoot backup;
    for (const char* name : {"vault.kelvradb", "vault.json"})
        std::filesystem::copy_file(vaultFolder("primary") + std::string(name), backup.path() + name);
    ASSERT_TRUE(manager.removeAllVaults());

    int result = -1;
    // With a wrong password the call still returns a vault, but a closed one that isn't
    // registered. A caller has to look at the result, as the pointer alone doesn't tell success
    // from failure.
    auto wrong = manager.restoreVaultFromDir(backup.path(), result, "primary", *secure("wrong"), nullptr);
    EXPECT_TRUE(wrong);
    EXPECT_FALSE(wrong->isOpen());
    EXPECT_EQ(result, OpenResult::Failed);
    EXPECT_FALSE(manager.getPrimaryVault());
    // The failed attempt must leave nothing behind that blocks a second one from the same backup.
    auto primary = manager.restoreVaultFromDir(backup.path(), result, "primary", *secure(kPassword), nullptr);
    EXPECT_EQ(result, OpenResult::Ready);
    EXPECT_EQ(manager.getPrimaryVault(), primary);
    // Restoring the primary vault opens the secure settings as well, with no separate call.
    EXPECT_TRUE(SecureSettings::instance().isOpen());
}

TEST_F(VaultRegistry, OneShotRepairsAcrossVaults)
{
    auto primary = createPrimary();
    auto a = createSecondary(uuidN(0xa), "a");
    auto b = createSecondary(uuidN(0xb), "b");
    a->setVaultIcon("custom/1");
    // Returns the uuids of the vaults it changed, so the primary and b, which don't use the icon,
    // are absent.
    EXPECT_EQ(manager.resetVaultsUsingIcon("custom/1"), std::vector<std::string>{uuidN(0xa)});
    EXPECT_EQ(a->vaultIcon(), "vault/v3");

    // An item of a names a custom icon that only the primary vault has.
    const std::string iconUuid = uuidN(0x1c);
    // Four bytes are enough, as the image is stored and copied here but not drawn.
    SecureMemory::ByteArray image(4, false);
    std::memcpy(image.data, "\x89PNG", 4);
    ASSERT_TRUE(primary->iconManager()->addOrUpdateIcon(iconUuid, &image, 0, 1));
    auto item = note(uuidN(1), "with icon");
    item->icon.type = Icon::Custom;
    item->icon.uuid = iconUuid;
    ASSERT_TRUE(a->addItem(std::move(item)));
    // Sets the mask to a plain 1, so that the check below shows the repair adding the custom icon
    // bit and leaving the earlier bit alone.
    a->markDirty(1, false);

    manager.fixMissingCustomIconsForOtherVaults();
    auto copied = a->iconManager()->getIconData(iconUuid);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->length, 4);
    EXPECT_EQ(a->dirtyMask(), 1 | DirtyCustomIcons);
    // No item of b uses a custom icon, so b has nothing missing and needs no copy.
    EXPECT_TRUE(b->iconManager()->getMissingCustomIconUuids().empty());

    // Once only: a vault that lacks the icon later is not repaired.
    auto later = note(uuidN(2), "later");
    later->icon.type = Icon::Custom;
    later->icon.uuid = iconUuid;
    // Now b lacks an icon that the primary could supply. The second call must still do nothing,
    // because the repair has already been carried out.
    ASSERT_TRUE(b->addItem(std::move(later)));
    manager.fixMissingCustomIconsForOtherVaults();
    EXPECT_FALSE(b->iconManager()->getIconData(iconUuid));
}

TEST_F(VaultRegistry, ReadersOnOtherThreadsSeeWholeListsWhileVaultsComeAndGo)
{
    createPrimary();
    std::atomic<bool> stop{false};
    // The readers count what they find and leave the check to the main thread, which does it once
    // they have ended.
    std::atomic<int> badEntries{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                for (const auto& vault : manager.getOpenVaults())
                    if (!vault || vault->getUUID().empty())
                        ++badEntries;
                for (const auto& uuid : manager.getOpenVaultUuids())
                    if (uuid != "primary" && !VaultManager::isValidVaultUuid(uuid, false))
                        ++badEntries;
                // The answer is ignored, since this vault comes and goes and both a vault and null
                // are right. What matters is that the lookup can run during the changes.
                manager.getVault(uuidN(0x100));
            }
        });
    }
    // Each round uses the same eight uuids, 0x100 to 0x107. A deletion that left the entry or the
    // folder behind would make the next round's creation fail.
    for (int round = 0; round < 3; ++round) {
        for (int n = 0; n < 8; ++n)
            ASSERT_TRUE(manager.createNewVault("v", uuidN(0x100 + n), "vault/v3", *secure("p"), "", nullptr, 2));
        for (int n = 0; n < 8; ++n)
            ASSERT_TRUE(manager.deleteVault(uuidN(0x100 + n)));
    }
    // Must be set before the joins, as the readers loop until they see it.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(badEntries, 0);
    EXPECT_TRUE(manager.getSecondaryVaults().empty());
}

TEST_F(VaultRegistry, TheKeptRawKeyUnlocksTheSetAndCachesRefreshForOpenVaults)
{
    auto primary = createPrimary();
    ASSERT_TRUE(createSecondary(uuidN(0xa), "a"));
    ASSERT_TRUE(createSecondary(uuidN(0xb), "b"));
    std::unique_ptr<SecureMemory::ByteArray> key;
    {
        auto guard = primary->lock();
        // The primary vault keeps its own raw key under its own name, next to those of the
        // secondary vaults.
        key = primary->getVaultInfoKey("primary");
    }
    ASSERT_TRUE(key);
    primary.reset();
    restart();
    // No password is given. The raw key opens the primary vault, and the credentials stored there
    // open the other two.
    EXPECT_EQ(manager.unlockPrimaryVaultWithKey(*key), OpenResult::Ready);
    EXPECT_EQ(manager.getOpenVaultUuids(), (std::vector<std::string>{"primary", uuidN(0xa), uuidN(0xb)}));

    auto b = manager.getVault(uuidN(0xb));
    {
        auto guard = b->lock();
        b->close();
    }
    manager.refreshCachesOfOpenVaults();
    EXPECT_EQ(manager.getPrimaryVault()->loginCache()->refreshCount(), 1);
    EXPECT_EQ(manager.getVault(uuidN(0xa))->loginCache()->refreshCount(), 1);
    // Vault b is registered but closed, so it must be passed over, while the two open vaults are
    // refreshed once each.
    EXPECT_EQ(b->loginCache()->refreshCount(), 0);
}
