/*
 * Tests how a vault keeps its side records: stored vault credentials, preferences, shared
 * passwords and the history of generated passwords. The tests write through the vault's own
 * objects and then look at the raw tables with SQL. For several sealed values the blob is also
 * handed to the separate peer script, which has to arrive at the same plain text. A second vault
 * with its own folder and password supplies the foreign cases, where a blob copied from one
 * database must not open in the other.
 */
#include "VaultTestSupport.h"

#include "db/Statement.h"
#include "settings/SecureSettings.h"
#include "utils/MemoryCipher.h"
#include "utils/Utility.h"
#include "vault/OpenResult.h"
#include "vault/PasswordGenerator.h"
#include "vault/Vault.h"
#include "vault/VaultSettings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Kelvra;
using namespace VaultTest;

namespace {

const std::string kSecondA = "a1a1a1a1-0000-4000-8000-00000000000a";
const std::string kSecondB = "b2b2b2b2-0000-4000-8000-00000000000b";

// Gives two lowercase digits per byte, the form in which the peer's output is compared: "pw"
// becomes "7077". The loop variable is unsigned, so a byte of 0x80 or more still gives an index
// from 8 to 15 for its high half.
std::string hexOf(const std::string& text)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class VaultRecords : public VaultFixture {
protected:
    // Lowercase hex also keeps the blob a single plain word, which matters because peer() puts its
    // arguments into a shell command unquoted.
    std::string infoHex() { return one("select lower(hex(Info)) from Identity"); }
    std::string syncUuid() { return one("select Sync_UUID from Identity"); }
    // A second ready vault in a folder of its own.
    std::unique_ptr<Vault> secondVault(const std::string& uuid)
    {
        // Both vaults use the name "vault", so the second needs another folder to keep its files
        // apart from the fixture's. The uuid doubles as the folder name.
        const std::string folder = dir.path() + uuid + "/";
        EXPECT_TRUE(Utility::createDirAtPath(folder, false));
        auto other = std::make_unique<Vault>(folder, "vault", uuid);
        EXPECT_TRUE(other->create("Second", "vault/v2", *secure("pw2"), "", nullptr, 2, "aes-256-cbc", "pbkdf2"));
        return other;
    }
};

} // namespace

TEST_F(VaultRecords, CredentialsAreSealedUnderTheRecordKey)
{
    const auto rawKey = vault->getVaultInfoKey("primary");
    ASSERT_TRUE(rawKey);
    ASSERT_EQ(rawKey->length, 99);
    const std::string sealed = one("select lower(hex(key)) from vault_info where vault_uuid='primary'");
    // The peer gets the sealed blob, the Identity row's Info and its Sync_UUID. A match shows that
    // these three are enough to recover the key, without help from the vault's own code.
    auto opened = peer("open " + sealed + " " + infoHex() + " " + syncUuid());
    ASSERT_EQ(opened.status, 0) << opened.out;
    // The length is passed explicitly because the key is raw bytes: a zero byte inside it would
    // otherwise cut the string short.
    EXPECT_EQ(trimmed(opened.out), hexOf(std::string(reinterpret_cast<const char*>(rawKey->data), 99)));
    // No where clause is needed here. The new vault has stored only its own credentials, and "pw"
    // is the password that SetUp created it with.
    auto password = peer("open " + one("select lower(hex(mp)) from vault_info") + " " + infoHex() + " " + syncUuid());
    EXPECT_EQ(trimmed(password.out), hexOf("pw"));
}

// The secondary vault refuses to store another vault's uuid or an empty one and accepts only the
// sync entry, while the primary vault stores credentials for the other vaults.
TEST_F(VaultRecords, WhoMayStoreWhichCredentials)
{
    auto secondary = secondVault(kSecondA);
    auto key = secondary->getVaultInfoKey(kSecondA);
    ASSERT_TRUE(key);
    EXPECT_FALSE(secondary->addVaultInfo(kSecondB, *secure("x"), *key, nullptr)) << "a third vault's uuid";
    EXPECT_FALSE(secondary->addVaultInfo("", *secure("x"), *key, nullptr));
    EXPECT_TRUE(secondary->addSyncVaultInfo(*secure("sync pw"), *key, nullptr));
    EXPECT_TRUE(secondary->getVaultInfoUuids().empty()) << "only the primary vault lists its vaults";
    EXPECT_FALSE(secondary->removeVaultInfo(kSecondA));
    EXPECT_TRUE(secondary->removeSyncVaultInfo());
    EXPECT_EQ(secondary->getVaultInfoPassword("sync"), nullptr);

    // Storing the same uuid twice must leave one row holding the later password, so the count
    // stays 1 and "second" is read back.
    ASSERT_TRUE(vault->addVaultInfo(kSecondA, *secure("first"), *key, nullptr));
    ASSERT_TRUE(vault->addVaultInfo(kSecondA, *secure("second"), *key, nullptr));
    // This entry deliberately holds the key of the kSecondA vault. Untouched, it would open that
    // vault, so the failure checked further down comes from the altered byte and not from a wrong
    // key.
    ASSERT_TRUE(vault->addVaultInfo(kSecondB, *secure("b"), *key, nullptr));
    EXPECT_EQ(one("select count(*) from vault_info where vault_uuid='" + kSecondA + "'"), "1");
    EXPECT_EQ(*vault->getVaultInfoPassword(kSecondA), "second");
    // The null keyfile is stored as an empty value, not as NULL: in SQLite length(NULL) is NULL,
    // while an empty value gives 0.
    EXPECT_EQ(one("select length(keyfile) from vault_info where vault_uuid='" + kSecondA + "'"), "0");
    EXPECT_EQ(vault->getVaultInfoKeyfile(kSecondA)->length, 0);
    // The vault's own "primary" row is in the same table but is left out of this list.
    EXPECT_EQ(vault->getVaultInfoUuids(), (std::vector<std::string>{kSecondA, kSecondB}));

    // The stored key opens the secondary vault without its password.
    auto stored = vault->getVaultInfoKey(kSecondA);
    ASSERT_TRUE(stored);
    // The vault is still open from its creation, so it is closed first to make the stored key do
    // the opening.
    ASSERT_TRUE(secondary->close());
    EXPECT_EQ(secondary->open(*stored), OpenResult::Ready);

    // An unknown uuid is reported in two ways: the password is a null pointer, but the key is an
    // object of length 0. Callers that read a key have to test its length, not just the pointer.
    EXPECT_EQ(vault->getVaultInfoPassword("unknown"), nullptr);
    auto unknownKey = vault->getVaultInfoKey("unknown");
    ASSERT_TRUE(unknownKey);
    EXPECT_EQ(unknownKey->length, 0);

    // The first byte always changes (setting it to 00 left one key in 256 as it was).
    ASSERT_TRUE(exec("update vault_info set key=(case when substr(key,1,1)=X'00' then X'01' else X'00' end) || "
                     "substr(key,2) where vault_uuid='" +
                     kSecondB + "'"));
    // A damaged entry still yields a non-null object, so the damage shows only when the result is
    // used to open the vault.
    auto tampered = vault->getVaultInfoKey(kSecondB);
    ASSERT_TRUE(tampered);
    EXPECT_NE(secondary->close() ? secondary->open(*tampered) : -1, OpenResult::Ready);

    EXPECT_TRUE(vault->removeVaultInfo(kSecondA));
    EXPECT_EQ(vault->getVaultInfoUuids(), std::vector<std::string>{kSecondB});
}

TEST_F(VaultRecords, PreferencesAreSealedAndScopedToTheirVault)
{
    VaultSettings* settings = vault->vaultSettings();
    ASSERT_TRUE(settings);
    // With an empty default a missing preference reads as null, and with a non-empty one the
    // default itself comes back.
    EXPECT_EQ(settings->getPreference("absent", "primary", "", false), nullptr);
    EXPECT_EQ(*settings->getPreference("absent", "primary", "fallback", false), "fallback");
    ASSERT_TRUE(settings->setPreference("pw_recipe", *secure("{\"length\":12}"), "primary"));
    // Vault and key together identify a preference, so the second write replaces the first: one
    // row remains, with length 20.
    ASSERT_TRUE(settings->setPreference("pw_recipe", *secure("{\"length\":20}"), "primary"));
    EXPECT_EQ(one("select count(*) from preferences where key='pw_recipe'"), "1");
    EXPECT_EQ(*settings->getPreference("pw_recipe", "primary", "", true), "{\"length\":20}");
    EXPECT_EQ(settings->getPreference("pw_recipe", kSecondA, "", false), nullptr) << "another scope";

    auto opened = peer("open " + one("select lower(hex(value)) from preferences where key='pw_recipe'") + " " +
                       infoHex() + " " + syncUuid());
    EXPECT_EQ(trimmed(opened.out), hexOf("{\"length\":20}"));

    struct Case {
        const char* text;
        int32_t value;
    } numbers[] = {{"42abc", 42}, {"  -7", -7}, {"abc", 0}, {"99999999999", 0}};
    for (const auto& c : numbers) {
        ASSERT_TRUE(settings->setPreference("n", *secure(c.text), "primary"));
        EXPECT_EQ(settings->getPreferenceInt("n", "primary"), c.value) << c.text;
    }
    // A preference that was never set also reads as 0, so the number alone does not tell the two
    // cases apart.
    EXPECT_EQ(settings->getPreferenceInt("never", "primary"), 0);
    // This value does not fit in 32 bits. It is kept as decimal text, which is why the plain text
    // getter returns the same digits.
    ASSERT_TRUE(settings->setPreferenceInt64("last_fav_domain_refresh", 1700000000123, "primary"));
    EXPECT_EQ(*settings->getPreference("last_fav_domain_refresh", "primary", "", false), "1700000000123");

    // A value copied into another vault's table does not open there: it reads as absent.
    auto other = secondVault(kSecondA);
    // The hex() output inside an X'...' literal copies the blob byte for byte. The scope stays
    // "primary", so the row looks like one of the second vault's own preferences.
    ASSERT_TRUE(db::exec(other->connection(), "insert into preferences(vault,key,value) values('primary','copied',X'" +
                                                  one("select hex(value) from preferences where key='pw_recipe'") +
                                                  "')"));
    EXPECT_EQ(other->vaultSettings()->getPreference("copied", "primary", "", false), nullptr);
}

// Marks are combined bit by bit: 6 and then 64 give 70. The mark 1 is different, as it replaces
// what was collected, and the stored value falls from 70 to 1.
TEST_F(VaultRecords, DirtyMaskIsKeptInThePreferences)
{
    vault->markDirty(6, false);
    // The tests delete vault.json and then look whether it is back, which shows if the mark in
    // between wrote it.
    const std::string meta = dir.path() + "vault.json";
    ASSERT_TRUE(Utility::deleteFileAtPath(meta));
    vault->markDirty(64, true);
    EXPECT_EQ(vault->vaultSettings()->getPreferenceInt("dirty", "primary"), 70);
    EXPECT_TRUE(Utility::isFile(meta)) << "touching rewrites vault.json";
    // The file is removed again so that its absence below can be put down to the clean mark alone.
    ASSERT_TRUE(Utility::deleteFileAtPath(meta));
    vault->markDirty(1, true);
    EXPECT_EQ(vault->vaultSettings()->getPreferenceInt("dirty", "primary"), 1);
    EXPECT_FALSE(Utility::isFile(meta)) << "a clean mark does not touch vault.json";
    ASSERT_TRUE(vault->close());
    vault->markDirty(2, true);
    EXPECT_FALSE(Utility::isFile(meta)) << "a closed vault changes nothing";
}

TEST_F(VaultRecords, SharedPasswordsNeverLeaveAsPlainText)
{
    VaultSettings* settings = vault->vaultSettings();
    ASSERT_TRUE(settings->addSharedPassword("Family", *secure("family secret")));
    // Moves the first entry back in time, so the newest-first order does not depend on both being
    // added at different clock readings.
    ASSERT_TRUE(exec("update share_info set updated_at=100"));
    ASSERT_TRUE(settings->addSharedPassword("Work", *secure("work secret")));
    const auto list = settings->getAllSharedPasswords();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].at("title"), "Work") << "newest first";
    // The listed value is encrypted with the process's MemoryCipher, and the same instance has to
    // decrypt it.
    const std::string sealed = list[0].at("value").get<std::string>();
    EXPECT_EQ(sealed.find("work"), std::string::npos);
    EXPECT_EQ(*MemoryCipher::instance().decrypt(sealed), "work secret");
    // Both passwords contain the word "secret", so one search through the whole list covers them
    // both.
    EXPECT_EQ(list.dump().find("secret"), std::string::npos);
    // This call does return plain text, in the same order as the list, so index 1 is the older
    // "Family" entry.
    const auto values = settings->getAllSharedPasswordValues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(*values[1], "family secret");

    // An empty selection counts as a failure and not as a successful removal of nothing.
    EXPECT_FALSE(settings->removeSharedPasswords({}));
    ASSERT_TRUE(settings->removeSharedPasswords({list[1].at("uuid").get<std::string>()}));
    EXPECT_EQ(settings->getAllSharedPasswords().size(), 1u);
    // Removal only sets the deleted flag: two rows remain and one of them is marked, while the
    // list above already shows one.
    EXPECT_EQ(one("select count(*),sum(deleted) from share_info"), "2|1");
}

TEST_F(VaultRecords, GeneratedPasswordHistory)
{
    PasswordGenerator* history = vault->passwordGenerator();
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->getPasswordHistory().empty());
    const std::string first = "e1e1e1e1-0000-4000-8000-000000000001";
    const std::string second = "e2e2e2e2-0000-4000-8000-000000000002";
    PasswordHistoryRecord record(secure("Gen-1!"), 100, "example.com", first, 0);
    ASSERT_TRUE(history->addPasswordHistory(record));
    PasswordHistoryRecord later(secure("Gen-2!"), 200, "example.org", second, 0);
    ASSERT_TRUE(history->addPasswordHistory(later));
    // Unlike credentials and preferences, where a repeated key replaces the old row, a repeated
    // history uuid is refused.
    EXPECT_FALSE(history->addPasswordHistory(record)) << "a uuid can be used once";

    auto list = history->getPasswordHistory();
    ASSERT_EQ(list.size(), 2u);
    // The entry created at 200 comes before the one created at 100.
    EXPECT_EQ(list[0]->uuid, second);
    EXPECT_EQ(*list[0]->password, "Gen-2!");
    EXPECT_EQ(list[1]->domain, "example.com");
    // The last argument is the entry's own uuid and not the vault's Sync_UUID, so a history
    // password is tied to its row.
    auto opened = peer("open " + one("select lower(hex(password)) from password_history where uuid='" + first + "'") +
                       " " + infoHex() + " " + first);
    EXPECT_EQ(trimmed(opened.out), hexOf("Gen-1!"));

    auto other = secondVault(kSecondA);
    // The row keeps its uuid in the copy, so the vault is the only thing that differs when opening
    // fails.
    ASSERT_TRUE(
        db::exec(other->connection(), "insert into password_history(uuid,password,created_at,domain,deleted,extra) "
                                      "values('" +
                                          first + "',X'" +
                                          one("select hex(password) from password_history where uuid='" + first + "'") +
                                          "',5,'example.com',0,'')"));
    auto foreign = other->passwordGenerator()->getPasswordHistory();
    // The entry stays in the list with an empty password, whereas a preference that does not open
    // reads as null.
    ASSERT_EQ(foreign.size(), 1u);
    EXPECT_EQ(*foreign[0]->password, "") << "an entry of another vault does not open";

    ASSERT_TRUE(history->clearPasswordHistory());
    EXPECT_TRUE(history->getPasswordHistory().empty());
    // Clearing keeps both rows but flags them and blanks their content: two rows, two deleted,
    // longest password 0 bytes, and an empty domain after the last bar.
    EXPECT_EQ(one("select count(*),sum(deleted),max(length(password)),max(domain) from password_history"), "2|2|0|");
}

// SQLite keeps the column part of a CREATE statement as it was written, so a changed space or
// letter case in a declaration fails here too.
TEST_F(VaultRecords, RecordTablesAreDeclaredAsTheFileFormatHasThem)
{
    struct Case {
        const char* table;
        const char* sql;
    } cases[] = {
        {"Identity", "CREATE TABLE Identity(ID INTEGER PRIMARY KEY AUTOINCREMENT CHECK (ID=1), Version INTEGER, "
                     "Signature TEXT, Sync_UUID TEXT, Hash TEXT, Info BLOB)"},
        {"vault_info", "CREATE TABLE vault_info(ID INTEGER PRIMARY KEY AUTOINCREMENT,vault_uuid TEXT UNIQUE NOT NULL,"
                       "mp BLOB,keyfile BLOB,key BLOB,UNIQUE(vault_uuid) ON CONFLICT REPLACE)"},
        {"preferences", "CREATE TABLE preferences(ID INTEGER PRIMARY KEY AUTOINCREMENT,vault TEXT,key TEXT,value BLOB,"
                        "UNIQUE(vault,key) ON CONFLICT REPLACE)"},
        {"share_info", "CREATE TABLE share_info(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT NULL,title "
                       "TEXT,value TEXT,updated_at INTEGER,deleted INTEGER)"},
        {"password_history", "CREATE TABLE password_history(ID INTEGER PRIMARY KEY AUTOINCREMENT,uuid TEXT UNIQUE NOT "
                             "NULL,password BLOB,created_at INTEGER,domain TEXT,deleted INTEGER,extra TEXT)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one(std::string("select sql from sqlite_master where name='") + c.table + "'"), c.sql) << c.table;
    EXPECT_EQ(one("select count(*) from Identity"), "1");
    // The CHECK (ID=1) constraint turns the second row away.
    EXPECT_FALSE(exec("insert into Identity(ID,Version) values(2,6)")) << "the table holds only row 1";
}

TEST_F(VaultRecords, RemovingStoredCredentialsClearsTheirIdenticalPasswords)
{
    auto key = vault->getVaultInfoKey("primary");
    ASSERT_TRUE(vault->addVaultInfo(kSecondA, *secure("a"), *key, nullptr));
    // Both rows share the hash "hash-1" but belong to different vaults, so the removal has to
    // select by vault and not by hash.
    ASSERT_TRUE(SecureSettings::instance().identical_fill_passwords(
        {{kSecondA, "item-1", 3, "hash-1", "ab"}, {"primary", "item-2", 3, "hash-1", "ab"}}));
    ASSERT_TRUE(vault->removeVaultInfo(kSecondA));
    // The rows are read by a separate process, so the removal must already have reached the
    // database file.
    EXPECT_EQ(settingsRows("select group_concat(vault_uuid) from identical_passwords;"), "primary");
    EXPECT_NE(SecureSettings::instance().stringForKey("LASTUPDATE:" + kSecondA, kSecondA), "");
}
