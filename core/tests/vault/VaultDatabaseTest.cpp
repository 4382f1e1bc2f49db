/*
 * Checks the encrypted vault database from both sides: files written by Vault are read with a
 * command-line tool under a separately derived key, and files made by that tool are opened through
 * Vault. Each test gets a temporary folder with its own secure settings, in which the database and
 * its meta file vault.json sit next to each other. Most tests create a vault, close it, then
 * inspect the file or reopen it in a new Vault object. Opening has graded results, so the tests
 * tell apart a missing file, a key that does not fit, a foreign or differently versioned identity,
 * and a ready vault.
 */
#include "VaultTestSupport.h"

#include "db/Statement.h"
#include "records/Item.h"
#include "utils/Utility.h"
#include "vault/ItemManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultIdentity.h"
#include "vault/VaultSettings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

using namespace Kelvra;
using namespace VaultTest;

namespace {

// Vault and the peer must be given the same count, because the derived key depends on it. Passing
// -1 to unlock instead makes the vault take the count from its meta file.
constexpr int kIterations = 100000;
const std::string kPassword = "correct horse";
// CHECK (ID=1) limits the table to a single row. The tests insert by position, so the column order
// here has to match their VALUES lists.
const std::string kIdentitySql = "CREATE TABLE Identity(ID INTEGER PRIMARY KEY AUTOINCREMENT CHECK (ID=1), Version "
                                 "INTEGER, Signature TEXT, Sync_UUID TEXT, Hash TEXT, Info BLOB);";

// Binary mode gives the exact bytes. A missing file yields an empty string rather than an error,
// so a before-and-after comparison means something only when the file is known to exist.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// SQLCipher keeps the salt of a database in its first 16 bytes, so for an encrypted file this is
// the salt as 32 lowercase hex digits. A shorter file gives a shorter string.
std::string hexOfFileHead(const std::string& path)
{
    const std::string head = readFile(path).substr(0, 16);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // The loop variable must be unsigned: a byte of 0x80 or more held in a signed char would give
    // a negative index. Byte 0xa7, for example, becomes 10 and 7, written "a7".
    for (unsigned char c : head) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

class VaultDatabase : public ::testing::Test {
protected:
    void SetUp() override { openSecureSettings(dir.path()); }
    void TearDown() override { closeSecureSettings(); }

    std::string folder() const { return dir.path(); }
    std::string dbPath() const { return dir.path() + "vault.kelvradb"; }

    // Returns the vault still open, so a test that looks at the file with the tool closes it
    // first. EXPECT is used because a fatal ASSERT cannot appear in a function that returns a
    // value; callers therefore check isReady themselves where it matters.
    std::unique_ptr<Vault> createVault(const std::string& uuid = "primary", int iterations = kIterations)
    {
        auto vault = std::make_unique<Vault>(folder(), "vault", uuid);
        auto key =
            vault->create("Main", "vault/v2", *secure(kPassword), "", nullptr, iterations, "aes-256-cbc", "pbkdf2");
        EXPECT_TRUE(key);
        return vault;
    }
    // The raw key computed by the independent peer from the file's own salt.
    std::string peerKey(const std::string& password = kPassword, int iterations = kIterations)
    {
        // The database must already exist, since its salt goes into the result. Quoting is needed
        // because the password contains a space and would otherwise arrive as two arguments.
        auto r = peer("rawkey " + quote(dbPath()) + " " + quote(password) + " " + std::to_string(iterations));
        EXPECT_EQ(r.status, 0) << r.out;
        return trimmed(r.out);
    }
    // A database made by the command-line tool alone, keyed with a peer-derived raw key.
    void makeWithTool(const std::string& sql)
    {
        // No database exists yet to take a salt from, so this peer command gets only the password
        // and the count. The tool then creates the file under the resulting key.
        auto key = peer("newkey " + quote(kPassword) + " " + std::to_string(kIterations));
        // A failed assertion leaves only this helper. The calling test is marked as failed but
        // carries on after the call.
        ASSERT_EQ(key.status, 0) << key.out;
        auto r = sqlcipher(dbPath(), trimmed(key.out), sql);
        ASSERT_EQ(r.status, 0) << r.out;
    }

    // As a fixture member it is destroyed after TearDown has run, so the secure settings are
    // closed while the folder object still exists.
    TempDir dir;
};

} // namespace

// Proves that the file format and the key derivation do not depend on the code under test: the
// peer derives the key from password, count and salt, and the tool reads the tables with it.
TEST_F(VaultDatabase, CreatedVaultOpensInTheCommandLineToolWithAnIndependentKey)
{
    auto vault = createVault();
    ASSERT_TRUE(vault->isReady());
    // Read while the vault is open, because the key is stored in the database itself. The copy
    // outlives the close and is compared with the peer's result below.
    auto ownKey = vault->getVaultInfoKey("primary");
    ASSERT_TRUE(ownKey);
    const std::string rawKey(reinterpret_cast<const char*>(ownKey->data), static_cast<size_t>(ownKey->length));
    ASSERT_TRUE(vault->close());

    const std::string key = peerKey();
    EXPECT_EQ(key, rawKey) << "the stored raw key is the one the peer derives";
    // A raw key is text of the form x'...': 2 opening characters, 64 hex digits of key, 32 of salt
    // and 1 closing quote, 99 in all. The salt therefore starts at position 2 + 64 = 66.
    ASSERT_EQ(key.size(), 99u);
    EXPECT_EQ(key.substr(66, 32), hexOfFileHead(dbPath())) << "the key carries the file's salt";

    auto identity =
        sqlcipher(dbPath(), key, "SELECT ID,Version,Signature,length(Sync_UUID),Hash,length(Info) FROM Identity;");
    EXPECT_EQ(identity.status, 0) << identity.out;
    // The tool separates columns with a bar. The two bars in a row are the empty Hash between the
    // 36 characters of the sync uuid and the 44 bytes of Info.
    EXPECT_EQ(trimmed(identity.out), "1|6|TarnovaDb|36||44");

    // The inner query sorts the names before they are joined. The NOT LIKE term drops SQLite's own
    // tables, such as the sqlite_sequence table that AUTOINCREMENT brings with it.
    auto tables = sqlcipher(dbPath(), key,
                            "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                            "WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name);");
    EXPECT_EQ(trimmed(tables.out), "Identity,attachment,category,custom_icon,folder,folder_items,item,itemfield,"
                                   "password_history,preferences,share_info,template,vault_info,versions");

    auto credentials =
        sqlcipher(dbPath(), key, "SELECT vault_uuid,length(mp),length(keyfile),length(key) FROM vault_info;");
    // Stored values are 16 bytes longer than the plain ones: the 13 characters of the password
    // take 29 bytes and the 99 of the raw key take 115. Without a key file that column stays at
    // length 0.
    EXPECT_EQ(trimmed(credentials.out), "primary|" + std::to_string(kPassword.size() + 16) + "|0|115");

    std::string wrong = key;
    // Position 10 lies among the 64 key digits, so the salt part stays correct and only the key
    // differs. The choice between '0' and '1' guarantees that the digit really changes.
    wrong[10] = wrong[10] == '0' ? '1' : '0';
    auto refused = sqlcipher(dbPath(), wrong, "SELECT count(*) FROM Identity;");
    EXPECT_NE(refused.out.find("not a database"), std::string::npos) << refused.out;
}

TEST_F(VaultDatabase, VaultMadeByTheCommandLineToolOpensInTheCode)
{
    makeWithTool(kIdentitySql + "INSERT INTO Identity VALUES(1,6,'TarnovaDb','0f8fad5b-d9cb-469f-a165-70867728950e','',"
                                "randomblob(44));");
    Vault vault(folder(), "vault", "primary");
    ASSERT_TRUE(vault.databaseExists());
    // The tool wrote only the database and no meta file, so the count is passed explicitly.
    EXPECT_EQ(vault.unlock(*secure(kPassword), nullptr, kIterations), OpenResult::Ready);
    ASSERT_TRUE(vault.isReady());
    EXPECT_EQ(vault.getSyncUuid(), "0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(vault.itemManager());
    EXPECT_TRUE(vault.itemManager()->getAllActiveItems().empty());
    // The vault is still open from the first unlock. A failed second attempt does not fall back to
    // that state but leaves the vault closed.
    EXPECT_EQ(vault.unlock(*secure("wrong"), nullptr, kIterations), OpenResult::Failed);
    EXPECT_FALSE(vault.isOpen());
}

// All these files decrypt with the right password; only the content of the Identity table decides
// the result. Version 6 is the accepted one, so 5 counts as older and 7 as newer, while a missing
// table, a missing row or another signature all mean that the file is not a vault.
TEST_F(VaultDatabase, OpenResultsFollowTheIdentityRow)
{
    struct Case {
        const char* name;
        std::string sql;
        int result;
    } cases[] = {
        {"older", kIdentitySql + "INSERT INTO Identity VALUES(1,5,'TarnovaDb','u','',randomblob(44));",
         OpenResult::OlderVersion},
        {"newer", kIdentitySql + "INSERT INTO Identity VALUES(1,7,'TarnovaDb','u','',randomblob(44));",
         OpenResult::NewerVersion},
        {"no identity", "CREATE TABLE other(x);", OpenResult::NotAVault},
        {"empty identity", kIdentitySql, OpenResult::NotAVault},
        {"other signature", kIdentitySql + "INSERT INTO Identity VALUES(1,6,'Tarnova','u','',randomblob(44));",
         OpenResult::NotAVault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round derives a new key for the tool, which could not open the file left by the
        // round before.
        Utility::deleteFileAtPath(dbPath());
        makeWithTool(c.sql);
        Vault vault(folder(), "vault", "primary");
        EXPECT_EQ(vault.unlock(*secure(kPassword), nullptr, kIterations), c.result);
        // Open but not ready: no table manager is handed out.
        EXPECT_TRUE(vault.isOpen());
        EXPECT_FALSE(vault.isReady());
        EXPECT_EQ(vault.itemManager(), nullptr);
        EXPECT_EQ(vault.vaultSettings(), nullptr);
        EXPECT_TRUE(vault.close());
    }
}

TEST_F(VaultDatabase, MissingOrTooShortFilesGiveNoDatabase)
{
    Vault none(folder(), "vault", "primary");
    EXPECT_FALSE(none.databaseExists());
    EXPECT_EQ(none.unlock(*secure(kPassword), nullptr, kIterations), OpenResult::NoDatabase);
    EXPECT_FALSE(Utility::isFile(dbPath())) << "unlocking never creates a file";

    // Sixteen bytes are just the length of a salt with no page behind it. The temporary stream is
    // destroyed at the end of the statement, so the bytes are on disk before the unlock looks at
    // them.
    std::ofstream(dbPath(), std::ios::binary) << std::string(16, 'x');
    Vault tiny(folder(), "vault", "primary");
    EXPECT_EQ(tiny.unlock(*secure(kPassword), nullptr, kIterations), OpenResult::NoDatabase);
}

// The identity row would be accepted in an encrypted file, so the refusal can only come from the
// file being unencrypted.
TEST_F(VaultDatabase, PlainSqliteFileWithForgedIdentityNeverOpens)
{
    auto plain = sqlcipher(dbPath(), "",
                           kIdentitySql + "INSERT INTO Identity VALUES(1,6,'TarnovaDb',"
                                          "'0f8fad5b-d9cb-469f-a165-70867728950e','',randomblob(44));");
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_TRUE(Utility::isPlainSQLiteFile(dbPath()));
    const std::string before = readFile(dbPath());

    Vault vault(folder(), "vault", "primary");
    EXPECT_EQ(vault.unlock(*secure(kPassword), nullptr, kIterations), OpenResult::Failed);
    EXPECT_FALSE(vault.isOpen());

    // No key of any shape gets past the key check, not even a well-formed one.
    std::unique_ptr<SecureMemory::ByteArray> keys[] = {
        std::make_unique<SecureMemory::ByteArray>(),
        std::make_unique<SecureMemory::ByteArray>(98, false),
        vault.prepare_key_for_cipher(*secure(kPassword), nullptr, kIterations),
    };
    // The keys are an empty array, one of 98 bytes, which is one short of a raw key, and one
    // derived from the right password by the vault itself. Vault::open and validateVaultFile have
    // to agree on each.
    for (auto& key : keys) {
        ASSERT_TRUE(key);
        EXPECT_EQ(vault.open(*key), OpenResult::Failed);
        EXPECT_FALSE(vault.isOpen());
        EXPECT_EQ(validateVaultFile(dbPath(), *key), OpenResult::Failed);
    }
    EXPECT_EQ(readFile(dbPath()), before) << "the file is left as it was";
}

TEST_F(VaultDatabase, FailedCreateLeavesNothingThatBlocksTheNextOne)
{
    {
        Vault vault(folder(), "vault", "primary");
        // Both refusals use the same object, so the second also shows that a refused create leaves
        // the object usable. The scope ends before the folder is searched for leftovers.
        EXPECT_FALSE(vault.create("Main", "vault/v2", *secure(""), "", nullptr, kIterations, "aes-256-cbc", "pbkdf2"));
        EXPECT_FALSE(vault.create("Main", "vault/v2", *secure(kPassword), "", nullptr, 0, "aes-256-cbc", "pbkdf2"));
        EXPECT_FALSE(vault.isOpen());
    }
    EXPECT_FALSE(Utility::isFile(dbPath()));
    EXPECT_FALSE(Utility::isFile(folder() + "vault.json"));

    // The folder does not exist and create does not make it, so it reports failure instead.
    Vault missingFolder(folder() + "absent/", "vault", "primary");
    EXPECT_FALSE(missingFolder.create("Main", "vault/v2", *secure(kPassword), "", nullptr, kIterations, "aes-256-cbc",
                                      "pbkdf2"));

    auto vault = createVault();
    EXPECT_TRUE(vault->isReady());
    ASSERT_TRUE(vault->close());

    // An existing database is never overwritten by a create.
    const std::string before = readFile(dbPath());
    Vault again(folder(), "vault", "primary");
    EXPECT_FALSE(again.create("Other", "vault/v2", *secure("x"), "", nullptr, kIterations, "aes-256-cbc", "pbkdf2"));
    EXPECT_EQ(readFile(dbPath()), before);
    // The object whose create was just refused can still open the existing database with the first
    // password.
    EXPECT_EQ(again.unlock(*secure(kPassword), nullptr, -1), OpenResult::Ready);
}

TEST_F(VaultDatabase, UnlockUsesTheIterationCountOfTheMetaFile)
{
    // The count differs from the one the other tests use, so a vault that ignored its meta file
    // would be noticed.
    createVault("primary", 150000)->close();
    const auto meta = nlohmann::json::parse(readFile(folder() + "vault.json"));
    EXPECT_EQ(meta.at("kdf_iter"), 150000);
    EXPECT_EQ(meta.at("version"), 6);
    EXPECT_EQ(meta.at("encryption_algo"), "aes-256-cbc");
    EXPECT_EQ(meta.at("kdf_algo"), "pbkdf2");
    EXPECT_EQ(meta.at("have_keyfile"), 0);
    EXPECT_EQ(meta.at("vault_icon"), "vault/v2");
    EXPECT_EQ(meta.at("vault_name"), "Main");

    Vault vault(folder(), "vault", "primary");
    EXPECT_EQ(vault.kdfIterations(), 150000);
    // An explicit count takes precedence over the stored 150000, so the right password yields the
    // wrong key. With -1 the stored count is used and the same password works.
    EXPECT_EQ(vault.unlock(*secure(kPassword), nullptr, kIterations), OpenResult::Failed);
    EXPECT_EQ(vault.unlock(*secure(kPassword), nullptr, -1), OpenResult::Ready);
}

TEST_F(VaultDatabase, KeyFileBytesJoinThePassword)
{
    const std::string keyFile = folder() + "key.bin";
    std::ofstream(keyFile, std::ios::binary) << std::string("\x01\x02key file\x00bytes", 16);
    auto keyData = Utility::readDataFromfilePath(keyFile);
    ASSERT_TRUE(keyData);
    {
        Vault vault(folder(), "vault", "primary");
        ASSERT_TRUE(vault.create("Main", "vault/v2", *secure(kPassword), keyFile, keyData.get(), kIterations,
                                 "aes-256-cbc", "pbkdf2"));
        EXPECT_EQ(vault.haveKeyfile(), 1);
        // The key file's content is kept with the credentials and comes back at its original
        // length.
        EXPECT_EQ(vault.getVaultInfoKeyfile("primary")->length, keyData->length);
    }
    // The peer gets the path of the key file as an extra argument and mixes its content in
    // independently, so the match shows that both sides combine password and key file alike.
    auto r = peer("rawkey " + quote(dbPath()) + " " + quote(kPassword) + " " + std::to_string(kIterations) + " " +
                  quote(keyFile));
    auto identity = sqlcipher(dbPath(), trimmed(r.out), "SELECT Version FROM Identity;");
    EXPECT_EQ(trimmed(identity.out), "6");

    Vault vault(folder(), "vault", "primary");
    // The need for a key file is known from the meta file before anything is decrypted.
    EXPECT_EQ(vault.haveKeyfile(), 1);
    EXPECT_EQ(vault.unlock(*secure(kPassword), nullptr, -1), OpenResult::Failed);
    EXPECT_EQ(vault.unlock(*secure(kPassword), keyData.get(), -1), OpenResult::Ready);
}

TEST_F(VaultDatabase, ChangePasswordKeepsTheSaltAndLocksOutTheOldPassword)
{
    auto vault = createVault();
    const std::string salt = hexOfFileHead(dbPath());
    const auto before = nlohmann::json::parse(readFile(folder() + "vault.json"));
    ASSERT_TRUE(vault->changePassword(*secure("battery staple"), "", nullptr, 120000));
    // Masks out one bit of the dirty value, because the password change may set others as well.
    EXPECT_EQ(vault->vaultSettings()->getPreferenceInt("dirty", "primary") & 512, 512);
    auto stored = vault->getVaultInfoPassword("primary");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, "battery staple");
    ASSERT_TRUE(vault->close());
    // The salt survives the change, so the file is still keyed with its first 16 bytes and only
    // password and count differ.
    EXPECT_EQ(hexOfFileHead(dbPath()), salt);

    const auto after = nlohmann::json::parse(readFile(folder() + "vault.json"));
    EXPECT_EQ(after.at("kdf_iter"), 120000);
    // Not strictly greater, because creation and change can fall within the same clock tick.
    EXPECT_GE(after.at("last_password_changed_time").get<int64_t>(),
              before.at("last_password_changed_time").get<int64_t>());

    EXPECT_EQ(trimmed(sqlcipher(dbPath(), peerKey("battery staple", 120000), "SELECT Version FROM Identity;").out),
              "6");
    Vault reopened(folder(), "vault", "primary");
    EXPECT_EQ(reopened.unlock(*secure(kPassword), nullptr, kIterations), OpenResult::Failed);
    EXPECT_EQ(reopened.unlock(*secure("battery staple"), nullptr, -1), OpenResult::Ready);
}

TEST_F(VaultDatabase, StoredRawKeyReopensWithoutDerivation)
{
    auto vault = createVault();
    auto rawKey = vault->getVaultInfoKey("primary");
    ASSERT_TRUE(rawKey);
    ASSERT_TRUE(vault->close());
    EXPECT_EQ(validateVaultFile(dbPath(), *rawKey), OpenResult::Ready);
    Vault reopened(folder(), "vault", "primary");
    EXPECT_EQ(reopened.open(*rawKey), OpenResult::Ready);
    EXPECT_TRUE(reopened.isReady());
    // A missing file counts as Failed here, whereas unlock reports NoDatabase for the same
    // situation.
    EXPECT_EQ(validateVaultFile(folder() + "absent.kelvradb", *rawKey), OpenResult::Failed);
    EXPECT_FALSE(Utility::isFile(folder() + "absent.kelvradb")) << "validation never creates a file";
}

TEST_F(VaultDatabase, UnlockRefreshesItsOwnCredentialsOnlyWhenTheyDiffer)
{
    createVault()->close();
    // Returns -1 when the vault has no row of its own. The statement is gone when the lambda
    // returns, so it does not stand in the way of the close that follows.
    auto idOfOwnRow = [&](Vault& v) {
        db::Statement s(v.connection(), "select ID from vault_info where vault_uuid='primary'");
        return s.step() == db::Statement::Step::Row ? s.integer(0) : -1;
    };
    {
        Vault vault(folder(), "vault", "primary");
        ASSERT_EQ(vault.unlock(*secure(kPassword), nullptr, -1), OpenResult::Ready);
        const int id = idOfOwnRow(vault);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(vault.close());
        ASSERT_EQ(vault.unlock(*secure(kPassword), nullptr, -1), OpenResult::Ready);
        // The same ID after a second unlock is taken as the sign that the row was left alone.
        EXPECT_EQ(idOfOwnRow(vault), id) << "unchanged credentials are not rewritten";
        // Removes the stored credentials behind the vault's back. The database itself still opens
        // with the password, and the next unlock has to put the row back.
        ASSERT_TRUE(db::exec(vault.connection(), "delete from vault_info"));
        ASSERT_TRUE(vault.close());
    }
    Vault vault(folder(), "vault", "primary");
    ASSERT_EQ(vault.unlock(*secure(kPassword), nullptr, -1), OpenResult::Ready);
    auto stored = vault.getVaultInfoPassword("primary");
    ASSERT_TRUE(stored) << "missing credentials are stored again";
    EXPECT_EQ(*stored, kPassword.c_str());
}
