// The vault object: its meta file, dirty mask, item operations with their
// cache and dirty marks, and the filtered lists and search of one vault.
#include "../support/NumberedUuid.h"
#include "VaultTestSupport.h"
#include "cmd/VaultSearch.h"

#include "db/Statement.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "vault/ItemListFilter.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/OpenResult.h"
#include "vault/Vault.h"
#include "vault/VaultSettings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace Kelvra;
using namespace VaultTest;

namespace {

using TestSupport::uuidN;

// Binary mode keeps the CR LF line ends that the meta file test counts.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Sorted, so the tests compare which items were found and not the order in which the list returns
// them.
std::vector<std::string> uuidsOf(const std::vector<std::unique_ptr<ItemMeta>>& records)
{
    std::vector<std::string> uuids;
    for (const auto& r : records)
        uuids.push_back(r->uuid);
    std::sort(uuids.begin(), uuids.end());
    return uuids;
}

// Every test gets a new open vault and its meta file in a temporary folder. Tests change rows
// directly through exec where the vault's own methods would also touch the cache or the dirty
// mask.
class VaultObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        openSecureSettings(dir.path());
        vault = std::make_unique<Vault>(dir.path(), "vault", "primary");
        ASSERT_TRUE(vault->create("Main", "vault/v2", *secure("pw"), "", nullptr, 100000, "aes-256-cbc", "pbkdf2"));
    }
    void TearDown() override
    {
        vault.reset();
        closeSecureSettings();
    }
    void exec(const std::string& sql) { ASSERT_TRUE(db::exec(vault->connection(), sql)) << sql; }
    // Parsed from disk on each call, so it shows what was really written and not what the object
    // holds in memory.
    nlohmann::json meta() { return nlohmann::json::parse(readFile(vault->getMetaFilePath())); }
    // The mask lives in the database, so this can only be called while the vault is ready.
    int32_t storedDirty() { return vault->vaultSettings()->getPreferenceInt("dirty", "primary"); }
    void addLogin(int n, const std::string& title)
    {
        ASSERT_TRUE(vault->addItem(makeLogin(uuidN(n), title, "user", "pw" + std::to_string(n))));
    }

    TempDir dir;
    std::unique_ptr<Vault> vault;
};

} // namespace

TEST_F(VaultObject, MetaFileHasItsKeysInByteOrderWithCrLfLines)
{
    const std::string text = readFile(vault->getMetaFilePath());
    size_t lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
            // The test for i > 0 comes first because a line feed at the very start would otherwise
            // read before the text.
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line " << lines;
        }
    }
    // Thirteen entries on a line each plus the two braces, with the closing brace ended by a line
    // break too.
    EXPECT_EQ(lines, 15u);
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json.size(), 13u); // written by create, before the database opened
    EXPECT_EQ(json["version"], 6);
    EXPECT_EQ(json["encryption_algo"], "aes-256-cbc");
    EXPECT_EQ(json["kdf_algo"], "pbkdf2");
    EXPECT_EQ(json["kdf_iter"], 100000);
    EXPECT_EQ(json["have_keyfile"], 0);
    EXPECT_EQ(json["vault_icon"], "vault/v2");
    EXPECT_EQ(json["vault_uuid"], "primary");
    EXPECT_EQ(json["creating_device"], Config::getInstance().getDeviceName());

    addLogin(1, "one");
    ASSERT_TRUE(vault->saveMetaFile());
    // An open vault can count its items and attachments, which adds two entries to the thirteen.
    // Once closed it cannot, and the next save drops them again.
    EXPECT_EQ(meta().size(), 15u);
    EXPECT_EQ(meta()["vault_items_count"], 1);
    EXPECT_EQ(meta()["vault_att_count"], 0);
    vault->close();
    ASSERT_TRUE(vault->saveMetaFile());
    EXPECT_EQ(meta().size(), 13u);
}

TEST_F(VaultObject, MetaFileIsReadBackAndDefaultsWithoutOne)
{
    vault->close();
    // The constructor reads the meta file, so name, icon and count are known before the database
    // is unlocked.
    auto again = std::make_unique<Vault>(dir.path(), "vault", "primary");
    EXPECT_TRUE(again->metaError().empty());
    EXPECT_EQ(again->kdfIterations(), 100000);
    EXPECT_EQ(again->vaultName(), "Main");
    EXPECT_EQ(again->vaultIcon(), "vault/v2");
    EXPECT_EQ(again->unlock(*secure("pw"), nullptr, -1), OpenResult::Ready);
    again.reset();

    // Without a meta file the vault is not in error but takes defaults. The icon makes this
    // visible, since vault/v3 differs from the vault/v2 that was stored before.
    std::remove(vault->getMetaFilePath().c_str());
    auto defaults = std::make_unique<Vault>(dir.path(), "vault", "primary");
    EXPECT_EQ(defaults->kdfIterations(), 100000);
    EXPECT_EQ(defaults->version(), 6);
    EXPECT_EQ(defaults->vaultIcon(), "vault/v3");
}

TEST_F(VaultObject, MalformedMetaFileIsAnErrorOfThatVaultOnly)
{
    vault->close();
    // A valid meta document from which most of the cases are made by changing a single entry, so
    // that each result can be traced to that entry.
    const nlohmann::json good = vault->getMetaJson();
    struct Case {
        const char* name;
        std::string text;
        // Tells whether metaError has to stay empty. An unreadable file is expected to leave both
        // numbers below at 0.
        bool readable;
        int32_t iterations;
        int32_t keyfile;
    } cases[] = {
        {"not JSON", "{ this is not json", false, 0, 0},
        {"an array", "[1,2,3]", false, 0, 0},
        {"kdf_iter missing",
         [&] {
             auto j = good;
             j.erase("kdf_iter");
             return j.dump();
         }(),
         false, 0, 0},
        {"kdf_iter a text",
         [&] {
             // A number given as text is not converted but makes the whole file unreadable.
             auto j = good;
             j["kdf_iter"] = "2";
             return j.dump();
         }(),
         false, 0, 0},
        {"name a number",
         [&] {
             auto j = good;
             j["vault_name"] = 5;
             return j.dump();
         }(),
         false, 0, 0},
        {"device null",
         [&] {
             auto j = good;
             j["creating_device"] = nullptr;
             return j.dump();
         }(),
         false, 0, 0},
        {"fractional count",
         [&] {
             auto j = good;
             // A fraction is accepted and cut off, not rounded: 100000.9 becomes 100000.
             j["kdf_iter"] = 100000.9;
             return j.dump();
         }(),
         true, 100000, 0},
        {"former key file key",
         [&] {
             auto j = good;
             // When have_keyfile is absent, the value is taken from haveKeyFile instead.
             j.erase("have_keyfile");
             j["haveKeyFile"] = 1;
             return j.dump();
         }(),
         true, 100000, 1},
        {"key file as boolean",
         [&] {
             auto j = good;
             // A boolean is accepted as well and read as 1.
             j["have_keyfile"] = true;
             return j.dump();
         }(),
         true, 100000, 1},
        {"no icon",
         [&] {
             auto j = good;
             // The icon may be missing, unlike kdf_iter, whose absence makes the file unreadable.
             j.erase("vault_icon");
             return j.dump();
         }(),
         true, 100000, 0},
    };
    for (const auto& c : cases) {
        writeFile(vault->getMetaFilePath(), c.text);
        std::unique_ptr<Vault> loaded;
        // A broken file must not throw from the constructor. The vault object still comes into
        // being and reports the problem through metaError.
        ASSERT_NO_THROW(loaded = std::make_unique<Vault>(dir.path(), "vault", "primary")) << c.name;
        EXPECT_EQ(loaded->metaError().empty(), c.readable) << c.name << ": " << loaded->metaError();
        EXPECT_EQ(loaded->kdfIterations(), c.iterations) << c.name;
        EXPECT_EQ(loaded->haveKeyfile(), c.keyfile) << c.name;
        if (!c.readable) {
            // Nothing half read: no iteration count, so no unlock.
            EXPECT_EQ(loaded->vaultName(), "") << c.name;
            // The password is right, but without a usable iteration count no key can be derived.
            EXPECT_EQ(loaded->unlock(*secure("pw"), nullptr, -1), OpenResult::Failed) << c.name;
        }
    }
}

TEST_F(VaultObject, DirtyMaskIsStoredAndTouchRewritesTheMetaFile)
{
    // Bits add up across calls: 1 and then 6 give 7, and 64 later gives 71. The value 1 is the
    // exception, since it replaces the whole mask, as the call after 71 shows.
    vault->markDirty(1, false);
    vault->markDirty(6, false);
    ASSERT_EQ(storedDirty(), 7);
    const auto before = meta()["last_modified_time"].get<int64_t>();
    nlohmann::json stale = meta();
    // Moves the time 100 back in the file, so a rewrite can be recognised without waiting for the
    // clock to advance.
    stale["last_modified_time"] = before - 100;
    writeFile(vault->getMetaFilePath(), stale.dump());

    vault->markDirty(64, true);
    EXPECT_EQ(storedDirty(), 71);
    // The rewritten time may equal the earlier one, because both can fall within the same second.
    EXPECT_GE(meta()["last_modified_time"].get<int64_t>(), before);
    vault->markDirty(1, false);
    EXPECT_EQ(storedDirty(), 1);

    vault->close();
    // On a closed vault the call with touch leaves the file alone, so the time put back by hand is
    // still there.
    writeFile(vault->getMetaFilePath(), stale.dump());
    vault->markDirty(64, true);
    EXPECT_EQ(meta()["last_modified_time"].get<int64_t>(), before - 100);
}

TEST_F(VaultObject, NameAndIconChangesRewriteOnlyWhenTheyChange)
{
    nlohmann::json marked = meta();
    // A value that exists only in the file. Its survival is taken as the sign that setting an
    // unchanged name and icon did not write the file again.
    marked["creating_device"] = "marker";
    writeFile(vault->getMetaFilePath(), marked.dump());
    vault->setVaultName("Main");
    vault->setVaultIcon("vault/v2");
    EXPECT_EQ(meta()["creating_device"], "marker");
    vault->setVaultName("Renamed");
    EXPECT_EQ(meta()["vault_name"], "Renamed");
    // Here have_keyfile is a real boolean, while the meta file holds the number 0. The JSON
    // comparison tells the two apart.
    EXPECT_EQ(vault->getInfo(),
              (nlohmann::json{
                  {"vault_name", "Renamed"}, {"vault_uuid", "primary"}, {"have_keyfile", false}, {"open", true}}));
}

TEST_F(VaultObject, ItemWritesReachTheCacheAndTheDirtyMaskEvenWhenTheyFail)
{
    // The cache tables have to exist before the first item is added, or its password hashes would
    // have nowhere to go.
    ASSERT_TRUE(vault->loginCache()->createTables());
    // Brings the mask back to 1, so that a 7 afterwards can only come from the item write.
    vault->markDirty(1, false);
    addLogin(1, "one");
    EXPECT_EQ(storedDirty(), 7);
    EXPECT_NE(vault->loginCache()->getCacheItemDataByColumn(uuidN(1), "password_hashes"), "[]");

    vault->markDirty(1, false);
    // A second item with the same uuid fails on the unique constraint.
    EXPECT_FALSE(vault->addItem(makeLogin(uuidN(1), "again", "u", "p")));
    // The mask is marked although nothing was stored: a write counts as a change once it has been
    // tried. The item count stays at 1.
    EXPECT_EQ(storedDirty(), 7);
    EXPECT_EQ(vault->getItemsCount(), 1);
}

TEST_F(VaultObject, FilteredListsNarrowTheSearch)
{
    for (int n = 1; n <= 6; ++n)
        addLogin(n, "shop " + std::to_string(n));
    // Each item gets its own role: 1 and 2 are favorites, 3 and 4 have special categories, 5 is
    // trashed and 6 archived. Item 2 is in both folders, so it also shows that no item is listed
    // twice.
    exec("update item set favorite=1 where uuid in ('" + uuidN(1) + "','" + uuidN(2) + "')");
    exec("update item set category='cards' where uuid='" + uuidN(3) + "'");
    exec("update item set category='ids' where uuid='" + uuidN(4) + "'");
    exec("update item set trashed=1 where uuid='" + uuidN(5) + "'");
    exec("update item set archived=1 where uuid='" + uuidN(6) + "'");
    exec("insert into folder_items(folder_uuid,item_uuid,deleted) values('f1','" + uuidN(1) + "',0),('f1','" +
         uuidN(2) + "',0),('f2','" + uuidN(2) + "',0)");

    // The uuid entry may hold several values separated by commas, repeated ones included. Trashed
    // and archived items appear only under their own filter, which is why not_in_folder for f1
    // gives 3 and 4 but not 5 and 6. An unknown filter name lists all active items.
    struct Case {
        const char* filter;
        nlohmann::json data;
        std::vector<std::string> expected;
    } cases[] = {
        {"favorites", {}, {uuidN(1), uuidN(2)}},
        {"category", {{"uuid", "cards,ids"}}, {uuidN(3), uuidN(4)}},
        {"folder", {{"uuid", "f1,f2,f1"}}, {uuidN(1), uuidN(2)}},
        {"not_in_folder", {{"uuid", "f1"}}, {uuidN(3), uuidN(4)}},
        {"trash", {}, {uuidN(5)}},
        {"archived", {}, {uuidN(6)}},
        {"attachment", {}, {}},
        {"some other name", {}, {uuidN(1), uuidN(2), uuidN(3), uuidN(4)}},
    };
    for (const auto& c : cases) {
        // The titles are in lower case, so the search ignores case. A case written with empty
        // braces holds a JSON null, which is turned into an object before it is passed on.
        ItemListFilter filter{c.filter, "SHOP", 0, c.data.is_null() ? nlohmann::json::object() : c.data};
        EXPECT_EQ(uuidsOf(vault->getItemsForFilter(filter)), c.expected) << c.filter;
        filter.searchText = "";
        EXPECT_TRUE(vault->getItemsForFilter(filter).empty()) << c.filter;
    }

    struct Missing {
        const char* filter;
        const char* message;
    } missing[] = {
        {"category", "category uuid not found in data."},    {"folder", "folder uuid not found in data."},
        {"not_in_folder", "folder uuid not found in data."}, {"olderthan", "-timestamp- not found in data."},
        {"expiring", "-expiryuuid- not found in data."},
    };
    for (const auto& m : missing) {
        try {
            // The search text is valid, so the only thing that can fail is the entry the filter
            // needs. The missing entry is reported by an exception and not by an empty list.
            vault->getItemsForFilter(ItemListFilter{m.filter, "shop", 0, nlohmann::json::object()});
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // filters run.
            ADD_FAILURE() << m.filter << " gave no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), m.message);
        }
    }
}

TEST_F(VaultObject, DuplicateGroupsCarryTheirKey)
{
    auto login = [&](int n, const std::string& title, const std::string& password) {
        ASSERT_TRUE(vault->addItem(makeLogin(uuidN(n), title, "u", password)));
    };
    // Items 1 and 2 share a password, 3 and 4 share another, and 5 stands alone and belongs to no
    // group.
    login(1, "bank one", "samesame");
    login(2, "bank two", "samesame");
    login(3, "mail one", "otherpass");
    login(4, "bank four", "otherpass");
    login(5, "single", "unique");

    const auto records = vault->getItemsForFilter(ItemListFilter{"duplicate", "bank", 0, nlohmann::json::object()});
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& r : records)
        got.emplace_back(r->duplicateGroup, r->uuid);
    std::sort(got.begin(), got.end());
    // The group key is the first two characters of the shared password, "sa" and "ot". Item 4 is
    // kept although its partner, titled "mail one", does not match "bank": groups are formed over
    // all items and the search only narrows what is shown.
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, std::string>>{{"ot", uuidN(4)}, {"sa", uuidN(1)}, {"sa", uuidN(2)}}));
}

TEST_F(VaultObject, SearchCommandRepliesWithItemObjects)
{
    auto item = makeLogin(uuidN(1), "Example login", "alice", "pw");
    addField(*item, 4, "totp", "JBSWY3DPEHPK3PXP", 4);
    ASSERT_TRUE(vault->addItem(std::move(item)));
    addLogin(2, "Another example");
    exec("insert into attachment(uuid,item_uuid,name,deleted) values('a','" + uuidN(1) + "','x.txt',0)");

    const auto all = searchVaultItems(*vault, {{"search_text", "example"}, {"options", 0}});
    ASSERT_TRUE(all.is_array());
    EXPECT_EQ(all.size(), 2u);
    // The extra entries are left out unless the request names them.
    EXPECT_FALSE(all[0].contains("url"));

    // Only the presence of url, totp and attachment counts, not their value: false, 0 and "yes"
    // all switch the entry on.
    const auto withExtras = searchVaultItems(
        *vault, {{"search_text", "login"}, {"options", 0}, {"url", false}, {"totp", 0}, {"attachment", "yes"}});
    ASSERT_EQ(withExtras.size(), 1u);
    EXPECT_EQ(withExtras[0]["uuid"], uuidN(1));
    EXPECT_EQ(withExtras[0]["url"], "https://example.com/login");
    EXPECT_EQ(withExtras[0]["totp"], "JBSWY3DPEHPK3PXP");
    EXPECT_EQ(withExtras[0]["att_count"], 1);
    EXPECT_EQ(withExtras[0]["title"], "Example login");

    // Bad requests are answered with an error object instead of an exception. A missing and a null
    // search text get the same message, while a wrong type, such as options given as text, is
    // reported as malformed data. The last two filters are valid but match nothing, since neither
    // item is marked as pwned and the passwords "pw" and "pw2" differ, so they give an empty
    // array.
    struct Case {
        nlohmann::json data;
        nlohmann::json expected;
    } cases[] = {
        {{{"options", 0}}, {{"error", "Search text not found in data."}, {"error_code", -1}, {"success", false}}},
        {{{"search_text", nullptr}, {"options", 0}},
         {{"error", "Search text not found in data."}, {"error_code", -1}, {"success", false}}},
        {{{"search_text", 5}, {"options", 0}},
         {{"error", "Unknown error or data malformed."}, {"error_code", -1}, {"success", false}}},
        {{{"search_text", "x"}, {"options", "0"}},
         {{"error", "Unknown error or data malformed."}, {"error_code", -1}, {"success", false}}},
        {{{"search_text", "x"}, {"options", 0}, {"filter", "not_in_folder"}},
         {{"error", "Folder uuid not found in data."}, {"error_code", -1}, {"success", false}}},
        {{{"search_text", "example"}, {"options", 0}, {"filter", "pwned"}}, nlohmann::json::array()},
        {{{"search_text", "example"}, {"options", 0}, {"filter", "duplicate"}}, nlohmann::json::array()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchVaultItems(*vault, c.data), c.expected) << c.data.dump();
}

// A search within the Expired group finds what the group lists: expired cards too.
TEST_F(VaultObject, SearchWithinExpiredFindsExpiredCards)
{
    auto card = makeLogin(uuidN(1), "Example card", "alice", "pw");
    // Turns the login into something with an expiry date that has passed on any current clock.
    addField(*card, 5, "ccExpiry", "01/2020", 5);
    ASSERT_TRUE(vault->addItem(std::move(card)));
    // This item matches the search text too but has no expiry date, so only the filter keeps it
    // out of the result.
    addLogin(2, "Example current");

    const auto found = searchVaultItems(*vault, {{"search_text", "example"}, {"options", 0}, {"filter", "expired"}});
    ASSERT_TRUE(found.is_array()) << found.dump();
    ASSERT_EQ(found.size(), 1u) << found.dump();
    EXPECT_EQ(found[0]["uuid"], uuidN(1));
}
