// The extension command processor over a configured core with a real vault: the autofill
// caches as items change, the launched fill, the assistant's answers, and the independent
// Python client filling a stored login and saving a new one through a listener on 127.0.0.1.
#include "../extension/ChannelTestSupport.h"
#include "../support/CoreConfig.h"
#include "cmd/CommandProcessor.h"
#include "db/Statement.h"
#include "extension/BrowserSRPStore.h"
#include "extension/ExtensionClient.h"
#include "extension/ExtensionCommandProcessor.h"
#include "extension/ExtensionServer.h"
#include "extension/IExtensionListener.h"
#include "extension/LaunchedAutofiller.h"
#include "extension/PairingThrottle.h"
#include "extension/PeerInfo.h"
#include "notify/NotificationManager.h"
#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "settings/SecureSettings.h"
#include "utils/AppExiting.h"
#include "utils/Base64.h"
#include "utils/MemoryCipher.h"
#include "utils/Url.h"
#include "vault/AutoFillPkgCacheMgr.h"
#include "vault/ItemManager.h"
#include "vault/LoginCacheManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

using namespace Kelvra;
using json = nlohmann::json;

namespace {

constexpr const char* kAlice = "0a000000-0000-4000-8000-000000000001";
constexpr const char* kCarol = "0a000000-0000-4000-8000-000000000002";
// ScriptedAssistant types this PIN and runClientScenario passes it to the Python client, so both
// sides of the pairing get the same one.
constexpr const char* kPin = "4711";

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    // QCoreApplication takes argc by reference and keeps using argv, so both must live as long as
    // the application. As members declared before app_ they are destroyed after it.
    int argc_ = 1;
    char name_[16] = "extcmds-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// Polls the condition while Qt events are handled. processEvents returns at once when nothing is
// pending, so this loop is busy until the condition holds or the time is up.
bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asks once more, so a condition that became true in the last round counts even though the
    // time has run out. The condition must therefore bear being called repeatedly.
    return done();
}

// A connection that is never written to: the commands below answer only the assistant.
class SilentListener : public IExtensionListener {
public:
    void setServer(IExternalServer*) override {}
    void closeConnection(const std::string&) override {}
    bool sendMessage(const std::string&, const std::string&) override
    {
        // Counts what would have gone to the browser; the test on captured logins expects this to
        // be 0 at its end.
        ++sent;
        return true;
    }
    void startListening(int32_t, int32_t, const std::string&, StartedCallback, const std::string&) override {}
    bool stopListening() override { return true; }
    int32_t getPort() const override { return 0; }
    bool post(Task) override { return false; }
    int sent = 0;
};

// The order of the fields matters, because makeItem derives each uid from the position in this
// list.
struct Login {
    std::string uuid;
    std::string title;
    std::vector<std::pair<std::string, std::string>> fields; // type, value
};

std::unique_ptr<Item> makeItem(const Login& login)
{
    auto item = std::make_unique<Item>(login.uuid, "primary", 100, 200, 300, login.title, "", makeSecureString(""),
                                       Icon(), 0, 0, 0, 1, "login", "login.default", 0, 0, 0);
    // Uids count from 1 in list order, so the login stored by SetUp has username 1, password 2 and
    // url 3. Several tests use such numbers directly, and reordering the fields of a login changes
    // them.
    int32_t uid = 1;
    for (const auto& field : login.fields) {
        auto made = std::make_unique<ItemField>(item->uuid, uid, field.first, field.first,
                                                makeSecureString(field.second.c_str()), 0, field.first == "password", 1,
                                                1000, 1000, uid, 0, 0, 0);
        made->changed = true;
        item->fields.push_back(std::move(made));
        ++uid;
    }
    return item;
}

std::vector<std::string> uuidsOf(const json& metas)
{
    // A meta without a uuid becomes an empty string instead of being skipped, so a comparison with
    // the expected list fails visibly.
    std::vector<std::string> uuids;
    for (const auto& meta : metas)
        uuids.push_back(meta.value("uuid", ""));
    return uuids;
}

class ExtensionCommands : public ::testing::Test {
protected:
    // One configured core and one vault serve the whole suite. SetUp then empties the tables and
    // caches before each test instead of building a new vault.
    static void SetUpTestSuite()
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/kelvra-extcmds-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = new std::string(std::string(pattern) + "/");
        auto& core = CommandProcessor::instance();
        // The config command hands the temporary directory to the core and comes first; the create
        // command below then makes the vault named "primary".
        ASSERT_TRUE(
            json::parse(core.process(
                            json{{"type", "master"}, {"action", "config"}, {"data", TestSupport::coreConfigData(*root)}}
                                .dump()))
                .value("success", false));
        // The master password travels as a separate SecureString and not inside the JSON command.
        ASSERT_TRUE(json::parse(core.processWithSecret(json{{"type", "master"},
                                                            {"action", "create"},
                                                            {"data", {{"vault_name", "primary"}}},
                                                            {"vault_uuid", "primary"}}
                                                           .dump(),
                                                       SecureString("pw")))
                        .value("success", false));
        // An unset or empty variable falls back to "data", relative to the working directory. The
        // templates are then looked up three levels above that; tests that ask for "login.default"
        // need them loaded.
        const char* data = std::getenv("KELVRA_TEST_DATA");
        const std::string base = data && *data ? data : "data";
        ASSERT_TRUE(TemplateCatalog::instance().load(base + "/../../../resources/templates_en.json"));
    }
    static void TearDownTestSuite()
    {
        // This overload reports errors through ec instead of throwing, so a directory that cannot
        // be removed does not fail the suite.
        std::error_code ec;
        std::filesystem::remove_all(*root, ec);
        delete root;
    }
    void SetUp() override
    {
        auto v = vault();
        {
            // The rows are deleted by plain SQL, past the vault's own methods, so the login cache
            // has to be cleared separately below. The lock ends with this block, before the wait,
            // because a refresh that needed it could not finish while it was held.
            auto lock = v->lock();
            ASSERT_TRUE(db::exec(v->connection(), "DELETE FROM item; DELETE FROM itemfield;"));
        }
        // A refresh still running from the previous test could put rows back after the clearing,
        // so it has to end first.
        v->loginCache()->waitForRefreshes();
        ASSERT_TRUE(v->loginCache()->createTables());
        v->loginCache()->clearVaultRows();
        // Tests in this suite change all three settings; deleting them here gives the next test
        // the defaults again.
        for (const char* key : {"SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL", "SP_BROWSER_KEY_NO_PROMPT_SINGLE_AUTOFILL",
                                "SP_BROWSER_KEY_AUTOSAVE_EXCLUTION_LIST"})
            SecureSettings::instance().deleteKey(key, "primary");
        ChannelTest::AssistantRecorder::instance().reset();
        // The login that every test starts with. It goes in through the vault after the clearing,
        // so the cache learns of it the way it learns of any new item.
        add({kAlice, "Example", {{"username", "alice"}, {"password", "s3cret"}, {"url", "https://example.com/login"}}});
    }
    void TearDown() override { ChannelTest::AssistantRecorder::instance().reset(); }

    static std::shared_ptr<Vault> vault() { return VaultManager::instance().getVault("primary"); }
    // A failed ASSERT leaves only this helper and not the test that called it; the test is still
    // marked as failed.
    static void add(const Login& login) { ASSERT_TRUE(vault()->addItem(makeItem(login))); }
    // The item's first field of the type takes the value, stored as an edit from the editor would.
    static void edit(const std::string& uuid, const std::string& type, const std::string& value)
    {
        auto v = vault();
        // Held from loading to storing, so no other holder of the lock can change the item in
        // between.
        auto lock = v->lock();
        auto item = v->itemManager()->getItem(uuid);
        ASSERT_TRUE(item);
        ItemField& field = item->firstFieldOfType(type);
        ASSERT_TRUE(field.isValid());
        field.setValue(value.c_str());
        field.changed = true;
        ASSERT_TRUE(v->updateItem(std::move(item)));
    }
    static json run(const json& command) { return json::parse(CommandProcessor::instance().process(command.dump())); }
    // An empty user name means no filter by user; any other value narrows the result to logins
    // with that name.
    static json matches(const std::string& host, const std::string& user = "")
    {
        return ExtensionCommandProcessor::getInstance().get_matching_item_metas(host, *makeSecureString(user.c_str()),
                                                                                false);
    }
    // Picks the recorded notes of one name and keeps their order, so index 0 is the earliest since
    // the last reset.
    static std::vector<ChannelTest::HelperNote> notes(const std::string& name)
    {
        std::vector<ChannelTest::HelperNote> found;
        for (auto& note : ChannelTest::AssistantRecorder::instance().notes())
            if (note.name == name)
                found.push_back(note);
        return found;
    }

    static std::string* root;
};

std::string* ExtensionCommands::root = nullptr;

TEST_F(ExtensionCommands, LoginsAreOfferedOnlyForTheirSiteAndFollowEveryChange)
{
    add({kCarol,
         "Shop",
         {{"email", "carol@example.org"}, {"password", "pw-carol"}, {"url", "https://www.shop.test/"}}});
    // Registrable domain of the page, and the "www." form of a stored host.
    EXPECT_EQ(uuidsOf(matches("example.com")), std::vector<std::string>{kAlice});
    EXPECT_EQ(uuidsOf(matches("shop.test")), std::vector<std::string>{kCarol});
    EXPECT_EQ(uuidsOf(matches("www.shop.test")), std::vector<std::string>{kCarol});
    // This is the domain of Carol's email address, not of a stored url, so it must not lead to her
    // login.
    EXPECT_TRUE(matches("example.org").empty());
    // "ample.com" is a mere text ending of "example.com"; hosts must match on whole labels.
    EXPECT_TRUE(matches("ample.com").empty());
    EXPECT_EQ(uuidsOf(matches("example.com", "alice")), std::vector<std::string>{kAlice});
    EXPECT_TRUE(matches("example.com", "mallory").empty());

    // An edited address: the login leaves its old site at once.
    edit(kAlice, "url", "https://example.net/");
    EXPECT_TRUE(matches("example.com").empty());
    EXPECT_EQ(uuidsOf(matches("example.net")), std::vector<std::string>{kAlice});
    auto* cache = vault()->loginCache();
    EXPECT_EQ(cache->getDomainItems("example.com"), "[]");
    // The result is 2 when the user name and password are both stored for the domain. It drops to
    // 1 below, once the password has changed and only the user name still fits.
    EXPECT_EQ(cache->checkCredentials("example.net", *makeSecureString("alice"), *makeSecureString("s3cret")), 2);
    // A changed password: the old one is no longer "already saved".
    edit(kAlice, "password", "n3w");
    EXPECT_EQ(cache->checkCredentials("example.net", *makeSecureString("alice"), *makeSecureString("s3cret")), 1);
    EXPECT_TRUE(cache->hasPassword("example.net", *makeSecureString("n3w")));

    // Trash leaves the cache; a restore brings the login back.
    const json list = {{"item_meta_list", {{{"uuid", kAlice}, {"vault_uuid", "primary"}}}}};
    // Trashing and restoring go through the command interface, so the cache has to follow changes
    // made there as well as direct vault updates.
    ASSERT_TRUE(run({{"type", "item"}, {"action", "move_trash"}, {"data", list}, {"vault_uuid", "primary"}})
                    .value("success", false));
    EXPECT_TRUE(matches("example.net").empty());
    EXPECT_EQ(cache->getDomainItems("example.net"), "[]");
    ASSERT_TRUE(run({{"type", "item"}, {"action", "restore_from_trash"}, {"data", list}, {"vault_uuid", "primary"}})
                    .value("success", false));
    EXPECT_EQ(uuidsOf(matches("example.net")), std::vector<std::string>{kAlice});

    // A row that no longer matches the item's addresses is not offered, whatever the cache says.
    ASSERT_TRUE(cache->addOrUpdateDomainItems("stale.test", json::array({kAlice}).dump()));
    EXPECT_TRUE(matches("stale.test").empty());
}

TEST_F(ExtensionCommands, AnEditedLoginLeavesASharedSiteListAndTheOthersStay)
{
    // A uuid that JSON writes escaped is found in the stored lists as well.
    const std::string odd = "odd\"uuid\\1";
    add({kCarol, "Second", {{"username", "carol"}, {"password", "pw-c"}, {"url", "https://example.com/"}}});
    add({odd, "Odd", {{"username", "odd"}, {"url", "https://example.com/x"}}});
    // The order in which matches come back is not part of the check, so both sides are sorted
    // before they are compared.
    auto sorted = [](std::vector<std::string> uuids) {
        std::sort(uuids.begin(), uuids.end());
        return uuids;
    };
    ASSERT_EQ(sorted(uuidsOf(matches("example.com"))), sorted({kAlice, kCarol, odd}));
    edit(kAlice, "url", "https://example.net/");
    EXPECT_EQ(sorted(uuidsOf(matches("example.com"))), sorted({kCarol, odd}));
    edit(odd, "url", "https://example.net/");
    auto* cache = vault()->loginCache();
    // After Alice and the odd uuid have left, the stored row is exactly Carol's list. The text is
    // compared, so leftovers of the escaped uuid would show.
    EXPECT_EQ(cache->getDomainItems("example.com"), json::array({kCarol}).dump());
    EXPECT_EQ(sorted(uuidsOf(matches("example.net"))), sorted({kAlice, odd}));
}

TEST_F(ExtensionCommands, TheBackgroundRefreshRebuildsFromTheVaultAndKeepsItsThreshold)
{
    auto* cache = vault()->loginCache();
    // Only the cache rows go; the item stays in the vault. A later match can therefore only come
    // from the rebuild.
    cache->clearVaultRows();
    ASSERT_TRUE(matches("example.com").empty());
    SecureSettings::instance().deleteKey(LoginCacheManager::kLastUpdatedKey, "primary");
    cache->startBackgroundRefresh();
    cache->waitForRefreshes();
    // The threshold was deleted above and reads as 0 until the refresh has recorded its time. It
    // is polled while events run, for at most five seconds.
    ASSERT_TRUE(spinUntil([&] { return cache->lastUpdatedAt() != 0; }, 5000));
    EXPECT_EQ(uuidsOf(matches("example.com")), std::vector<std::string>{kAlice});
    // The package cache keeps its own time under its own key, and a refresh of the login cache
    // must not move it.
    EXPECT_EQ(SecureSettings::instance().int64ForKey(AutoFillPkgCacheMgr::kLastUpdatedKey, 0, "primary"), 0);

    // The host rule changes through the settings command: every key is derived anew.
    ASSERT_TRUE(run({{"type", "settings"},
                     {"action", "set_int_for_key"},
                     {"data", {{"key", "SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL"}, {"value", 1}}}})
                    .value("success", false));
    cache->waitForRefreshes();
    // The stored address has the plain host example.com, so its key is the same under both host
    // rules.
    EXPECT_EQ(cache->getDomainItems("example.com"), json::array({kAlice}).dump());
    add({kCarol, "Port", {{"username", "carol"}, {"password", "p"}, {"url", "https://a.example.com:8443/x"}}});
    EXPECT_EQ(uuidsOf(matches("a.example.com:8443")), std::vector<std::string>{kCarol});
    EXPECT_TRUE(matches("example.com:8443").empty());
}

// The exit waits for a running refresh, so an exiting program stops it; what it had done is
// dropped, the cache keeps its former rows and threshold, and the next refresh does it all.
TEST_F(ExtensionCommands, AnExitingProgramStopsTheRefreshAndTheNextOneDoesItsWork)
{
    auto* cache = vault()->loginCache();
    cache->clearVaultRows();
    // No item has this address, so the row works as a marker: it survives a stopped refresh and
    // disappears in one that runs to its end.
    ASSERT_TRUE(cache->addOrUpdateDomainItems("former.test", json::array({kAlice}).dump()));
    cache->setThreshold(0);
    {
        // The destructor clears the flag on every way out of the block. The flag is global, and
        // left at 1 it would stop the refreshes of later tests too.
        struct Exiting {
            Exiting() { appExitingFlag().store(1); }
            ~Exiting() { appExitingFlag().store(0); }
        } exiting;
        // The call returns "ERROR" when it was stopped and an empty string when it completed, as
        // the second call below shows.
        EXPECT_EQ(cache->fillCacheFromDB(), "ERROR");
    }
    EXPECT_EQ(cache->getDomainItems("former.test"), json::array({kAlice}).dump()) << "the stopped refresh wrote";
    // The rows were cleared at the start, so an empty list here means that the stopped run left
    // nothing half done.
    EXPECT_EQ(cache->getDomainItems("example.com"), "[]");
    EXPECT_EQ(cache->fillCacheFromDB(), "");
    EXPECT_EQ(cache->getDomainItems("former.test"), "[]");
    EXPECT_EQ(cache->getDomainItems("example.com"), json::array({kAlice}).dump());
}

TEST_F(ExtensionCommands, AppLoginsAreMatchedThroughTheFilledPackageCache)
{
    // The field type ".Android#" holds the package name, which plays the part that the url has for
    // web logins.
    add({kCarol, "App", {{"username", "carol"}, {"password", "pkg-Pass1"}, {".Android#", "com.example.app"}}});
    auto& cipher = MemoryCipher::instance();
    // The user name and password are encrypted with MemoryCipher before they go into the command,
    // which does not take them as plain text.
    auto match = [&](const std::string& user, const std::string& password) {
        return run({{"type", "item"},
                    {"action", "match_item_pkg_sha_username_password"},
                    {"data",
                     {{"vault_uuid", "all"},
                      {"autofill_info", "com.example.app"},
                      {"android_package_name", "com.example.app"},
                      {"android_user_name", cipher.encrypt(user)},
                      {"android_user_password", cipher.encrypt(password)}}}});
    };
    json reply = match("carol", "pkg-Pass1");
    EXPECT_TRUE(reply.value("found", false));
    // username_found stays false on a full match. It is true only when the user name fits but the
    // password does not, as in the next call.
    EXPECT_FALSE(reply.value("username_found", true));
    ASSERT_EQ(reply["matched_items"].size(), 1u);
    EXPECT_EQ(reply["matched_items"][0]["uuid"], kCarol);
    reply = match("carol", "other");
    EXPECT_FALSE(reply.value("found", true));
    EXPECT_TRUE(reply.value("username_found", false));
    // Without a stored user name every login of the package is offered for a choice.
    reply = match("nobody", "other");
    EXPECT_FALSE(reply.value("found", true));
    EXPECT_FALSE(reply.value("username_found", true));
    EXPECT_EQ(reply["matched_items"].size(), 1u);
}

TEST_F(ExtensionCommands, ALaunchedLoginIsClaimedOnceWithTheUuidOfItsAddress)
{
    auto& launcher = LaunchedAutofiller::instance();
    // The field uid -1 asks for no particular address. The item has one url, and that one is
    // opened.
    launcher.launchItem(kAlice, "primary", -1);
    const auto opened = notes("open_url");
    ASSERT_EQ(opened.size(), 1u);
    // The request to open an address is not tied to a browser connection, so it carries no client
    // uuid.
    EXPECT_TRUE(opened[0].clientUuid.empty());
    Url address(json::parse(opened[0].data)["url"].get<std::string>());
    EXPECT_EQ(address.host(), "example.com");
    const std::string encoded = address.queryValue(LaunchedAutofiller::kQueryKey);
    // The buffer is sized from the encoded text before decoding, because base64Decode writes into
    // memory supplied by the caller.
    std::vector<unsigned char> decoded(base64DecodedSize(encoded.data(), encoded.size()));
    ASSERT_TRUE(base64Decode(encoded.data(), encoded.size(), decoded.data(), decoded.size()));
    const json claim = json::parse(std::string(decoded.begin(), decoded.end()));
    const json inner = claim["autofillFromApp"];
    // One generated uuid stands in both places. It is only a ticket for the claim below and names
    // neither the item nor the vault.
    EXPECT_EQ(inner["selectedCardUUID"], inner["selectedVaultUUID"]);
    // The url is the third field of the login that SetUp stores, so makeItem gave it uid 3.
    EXPECT_EQ(inner["selectedCardFieldUID"], 3);
    // The address passes through the browser, so the item's real uuid must not appear in it.
    EXPECT_NE(inner["selectedCardUUID"], kAlice);
    const json request = {{"selectedCardUUID", inner["selectedCardUUID"]}};
    EXPECT_EQ(launcher.processLaunchRequest(request), json({{"uuid", kAlice}, {"vault_uuid", "primary"}}));
    // The first claim used the ticket up, so repeating the same request gives an empty object.
    EXPECT_EQ(launcher.processLaunchRequest(request), json::object());

    // Only web addresses are opened; an item without one launches nothing.
    add({kCarol, "File", {{"username", "c"}, {"url", "file:///etc/passwd"}}});
    launcher.launchItem(kCarol, "primary", -1);
    // The item has no field with uid 77, so nothing is opened. The count below stays at 1, the
    // launch from the start of the test.
    launcher.launchItem(kAlice, "primary", 77);
    EXPECT_EQ(notes("open_url").size(), 1u);
}

TEST_F(ExtensionCommands, TheLoginFillPayloadNamesEveryAddressAndTheFormValues)
{
    // The uids follow the list: email 1, username 2, password 3 and the two urls 4 and 5. The form
    // data and the last payload below refer to these numbers.
    add({kCarol,
         "Two",
         {{"email", "c@example.org"},
          {"username", "carol"},
          {"password", "pw"},
          {"url", "https://one.test/"},
          {"url", "two.test/login"}}});
    {
        auto v = vault();
        auto lock = v->lock();
        // Two stored forms: the first refers to field 2, the second to fields 3 and 99, of which
        // the item has only the 3.
        ASSERT_TRUE(v->itemManager()->updateItemFormData(
            R"([{"fields":[{"item_field_uid":2}]},{"fields":[{"item_field_uid":3},{"item_field_uid":99}]}])", kCarol));
    }
    // With -1 the payload covers the whole item: "url" is its first address, while "domain" lists
    // the hosts of all of them.
    const json fill = LaunchedAutofiller::getPayloadDataForLoginUUID(kCarol, "primary", -1);
    EXPECT_EQ(fill["type"], "login");
    EXPECT_EQ(fill["url"], "https://one.test/");
    EXPECT_EQ(fill["domain"], json::array({"one.test", "two.test"}));
    // The login name is the username or email field with the lowest order.
    EXPECT_EQ(fill["secure_data"]["username"], "c@example.org");
    EXPECT_EQ(fill["secure_data"]["user_name"], "carol");
    EXPECT_EQ(fill["secure_data"]["password"], "pw");
    EXPECT_EQ(fill["secure_data"]["autoSubmit"], true);
    EXPECT_FALSE(fill["secure_data"].contains("totp_1"));
    EXPECT_EQ(fill["webform"][0]["valueMap"], json({{"2", "carol"}}));
    // The value map grows from form to form: after the first it is {"2"}, after the second {"2",
    // "3"}, although the second form does not name field 2. Uid 99 has no value to give and is
    // left out.
    EXPECT_EQ(fill["webform"][1]["valueMap"], json({{"2", "carol"}, {"3", "pw"}}));
    const json one = LaunchedAutofiller::getPayloadDataForLoginUUID(kCarol, "primary", 5);
    EXPECT_EQ(one["url"], "https://two.test/login");
    EXPECT_EQ(one["domain"], json::array({"two.test"}));
    // An unknown item gives a JSON null, which callers can tell from an empty payload.
    EXPECT_TRUE(LaunchedAutofiller::getPayloadDataForLoginUUID("no-such-item", "primary", -1).is_null());
}

TEST_F(ExtensionCommands, CardExpiriesAndCapturedFormsAreReadAsTheyWereMeant)
{
    // A slash splits the text as it stands, so "12 / 27" keeps its spaces. Four digits are cut 2 +
    // 2 and six are cut 2 + 4, while a date such as 2027-12-31 gives month 12 and year 2027 and
    // loses its day. Empty or unreadable text gives two empty parts.
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> expiries = {
        {"12/2027", {"12", "2027"}}, {"12 / 27", {"12 ", " 27"}},    {"1227", {"12", "27"}},
        {"122027", {"12", "2027"}},  {"2027-12-31", {"12", "2027"}}, {"", {"", ""}},
        {"soon", {"", ""}}};
    for (const auto& c : expiries)
        EXPECT_EQ(ExtensionCommandProcessor::splitExpiry(c.first), c.second) << c.first;

    const auto shape = TemplateCatalog::instance().getTemplate("login.default");
    ASSERT_TRUE(shape);
    Item item(*shape, "0a000000-0000-4000-8000-0000000000ff", "primary");
    json form = {{"location", "https://example.com/login"},
                 {"fields",
                  {{{"kelvraType", "username"}, {"htmlValue", "typed"}},
                   {{"kelvraType", "password"}, {"htmlValue", "ignored"}},
                   {{"kelvraType", "text"}, {"htmlValue", "pet"}, {"htmlLabel", "Pet"}}}}};
    // Both the form and the item are changed in place, so the checks below read the results from
    // the same two objects.
    ExtensionCommandProcessor::applyCapturedWebform(form, {{"user_name", "given"}, {"password", "pw1"}}, item);
    // The typed user name stays; the password is the captured one; a text field becomes a new field.
    EXPECT_EQ(std::string(item.getFirstFieldValueOfType("username").c_str()), "typed");
    EXPECT_EQ(std::string(item.getFirstFieldValueOfType("password").c_str()), "pw1");
    EXPECT_EQ(std::string(item.getFirstFieldValueOfType("text").c_str()), "pet");
    // Each captured field now points to an item field by uid and no longer holds what was typed. A
    // later fill looks the values up through these uids, so the stored form needs no copy of them.
    for (const auto& field : form["fields"]) {
        EXPECT_TRUE(field.contains("item_field_uid")) << field.dump();
        EXPECT_FALSE(field.contains("htmlValue")) << field.dump();
    }
}

TEST_F(ExtensionCommands, TheAssistantsPasswordChangeIsStoredOrReportedAsRefused)
{
    auto& processor = ExtensionCommandProcessor::getInstance();
    const json selected = {{"uuid", kAlice}, {"vault_uuid", "primary"}};
    // Plays the answer of the assistant after the user has picked Alice's login. The client uuid
    // passed last is the one a refusal has to be reported to.
    auto change = [&](const std::string& password, const std::string& newPassword) {
        processor.handleHelperNotification(
            "update_item_selected",
            json{{"selectedItem", selected},
                 {"payload", {{"secure_data", {{"password", password}, {"newPassword", newPassword}}}}}}
                .dump(),
            "client-1");
    };
    // An empty new password is refused: one failure is noted for the client, and the stored
    // password stays as it was.
    change("s3cret", "");
    ASSERT_EQ(notes("save_update_failed").size(), 1u);
    EXPECT_EQ(notes("save_update_failed")[0].clientUuid, "client-1");
    auto* cache = vault()->loginCache();
    EXPECT_TRUE(cache->hasPassword("example.com", *makeSecureString("s3cret")));

    change("s3cret", "Changed-1");
    // Still 1, the refusal from before: a change that was stored adds no note.
    EXPECT_EQ(notes("save_update_failed").size(), 1u);
    EXPECT_TRUE(cache->hasPassword("example.com", *makeSecureString("Changed-1")));
    EXPECT_FALSE(cache->hasPassword("example.com", *makeSecureString("s3cret")));

    // An item that is gone: the update is reported as refused, and a malformed answer does nothing.
    processor.handleHelperNotification(
        "save_update_item_selected",
        json{{"selectedItem", {{"uuid", "0a000000-0000-4000-8000-00000000dead"}}}, {"payload", json::object()}}.dump(),
        "client-1");
    EXPECT_EQ(notes("save_update_failed").size(), 2u);
    // Text that is not JSON and a selection that is not an object must neither throw nor add a
    // failure note, so the count stays at 2.
    processor.handleHelperNotification("update_item_selected", "{not json", "client-1");
    processor.handleHelperNotification("autofill_cc", R"({"selectedItem": 5})", "client-1");
    EXPECT_EQ(notes("save_update_failed").size(), 2u);
}

TEST_F(ExtensionCommands, CapturedLoginsAreOfferedUnlessStoredOrExcluded)
{
    // Declared before the client, which is given a pointer to it, so the listener is destroyed
    // after the client.
    SilentListener listener;
    ExtensionClient client("client-9", &listener, std::make_shared<PeerInfo>());
    auto& processor = ExtensionCommandProcessor::getInstance();
    // The recorder is reset before each capture, so the notes read afterwards belong to that
    // capture alone.
    auto capture = [&](const std::string& user, const std::string& password, const std::string& url) {
        ChannelTest::AssistantRecorder::instance().reset();
        processor.processCommand(
            client, "save_item",
            {{"type", "update_login"}, {"url", url}, {"secure_data", {{"username", user}, {"password", password}}}});
    };
    capture("alice", "s3cret", "https://www.example.com/login");
    EXPECT_TRUE(notes("save_item").empty());
    EXPECT_TRUE(notes("save_update_item").empty());

    // A new password for a stored user name: an update is offered, the same site's title numbered.
    capture("alice", "other", "https://www.example.com/login");
    auto offers = notes("save_update_item");
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].clientUuid, "client-9");
    json offer = json::parse(offers[0].data);
    // The offer lists the stored login that an update would change; a capture with an unknown user
    // name carries no such list.
    EXPECT_EQ(uuidsOf(offer["match_items"]), std::vector<std::string>{kAlice});
    EXPECT_EQ(offer["domain"], "example.com");
    EXPECT_EQ(offer["item"]["title"], "Example (1)");
    EXPECT_EQ(offer["payload"]["url"], "https://www.example.com/login");

    // No login for this site has the user name "bob", so a new item is offered and not an update
    // of Alice's.
    capture("bob", "pw-b", "https://example.com/signup");
    ASSERT_EQ(notes("save_item").size(), 1u);
    offer = json::parse(notes("save_item")[0].data);
    EXPECT_FALSE(offer.contains("match_items"));
    // Without a web form the offered item keeps what was typed, not only the password.
    auto offered = [](const json& item, const std::string& type) {
        // Values in the offer are encrypted. Text that MemoryCipher cannot decrypt is reported as
        // "(not protected)", so a value sent in the clear fails the comparison even when its
        // content is right.
        for (const auto& field : item["fields"])
            if (field.value("type", "") == type) {
                auto plain = MemoryCipher::instance().decrypt(field.value("value", ""));
                return plain ? std::string(plain->c_str()) : std::string("(not protected)");
            }
        return std::string("(no field)");
    };
    EXPECT_EQ(offered(offer["item"], "username"), "bob");
    EXPECT_EQ(offered(offer["item"], "password"), "pw-b");
    // Reset by hand, because this capture sends a user name and an email together, which the
    // helper above has no parameters for.
    ChannelTest::AssistantRecorder::instance().reset();
    processor.processCommand(
        client, "save_item",
        {{"type", "update_login"},
         {"url", "https://mail.example.net/"},
         {"secure_data", {{"user_name", "dora"}, {"email", "d@example.net"}, {"password", "pw-d"}}}});
    ASSERT_EQ(notes("save_item").size(), 1u);
    offer = json::parse(notes("save_item")[0].data);
    EXPECT_EQ(offered(offer["item"], "username"), "dora");
    EXPECT_EQ(offered(offer["item"], "email"), "d@example.net");
    EXPECT_EQ(offered(offer["item"], "password"), "pw-d");

    // Never on this site: the registrable domain goes on the list, and every page of it is left alone.
    processor.processCommand(client, "never_save_url", {{"url", "https://login.example.com/x"}});
    // The host login.example.com is cut down to example.com, and an entry is stored with a comma
    // in front, even when it is the first.
    EXPECT_EQ(SecureSettings::instance().stringForKey("SP_BROWSER_KEY_AUTOSAVE_EXCLUTION_LIST", "primary"),
              ",example.com");
    EXPECT_TRUE(processor.check_if_domain_excluded("example.com", false));
    // A different host of the excluded domain, with a user name that is not stored. Without the
    // exclusion this capture would be offered like bob's.
    capture("carol", "pw-c", "https://shop.example.com/");
    EXPECT_TRUE(notes("save_item").empty());
    // Everything in this test went to the assistant; nothing was written to the browser
    // connection.
    EXPECT_EQ(listener.sent, 0);
}

// The user in the assistant, answering a moment later from another thread: types the PIN, allows
// the browser, picks the stored login, stores an offered one, and locks and unlocks on request.
class ScriptedAssistant {
public:
    // Each note is answered on a thread of its own, so the code that raised it can go on before
    // the answer arrives. The mutex guards the thread list, because notes may come from several
    // threads, including those that are answering.
    explicit ScriptedAssistant(std::atomic<int>& saved) : saved_(saved)
    {
        ChannelTest::AssistantRecorder::instance().reset([this](const ChannelTest::HelperNote& note) {
            std::lock_guard<std::mutex> lock(mutex_);
            answers_.emplace_back([this, note] { answer(note); });
        });
    }
    ~ScriptedAssistant()
    {
        // No new answers; the running ones may still note something while they end.
        ChannelTest::AssistantRecorder::instance().reset();
        // The threads are swapped out and joined without holding the mutex, because a handler
        // called by one of them needs it to add another thread. The loop ends when a pass finds
        // the list empty, so no answer still uses this object once it is gone.
        while (true) {
            std::vector<std::thread> running;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                running.swap(answers_);
            }
            if (running.empty())
                break;
            for (auto& t : running)
                t.join();
        }
    }

private:
    static json run(const json& command) { return json::parse(CommandProcessor::instance().process(command.dump())); }
    void answer(const ChannelTest::HelperNote& note)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto& server = ExtensionServer::getInstance();
        // This runs for every note, whether it is answered or not, so each note's data has to be
        // JSON. An exception that left the thread function would end the program.
        const json data = json::parse(note.data);
        if (note.name == "ask_pin_user") {
            server.handlePin(note.clientUuid, *makeSecureString(kPin));
        } else if (note.name == "ask_browser_verification") {
            // The permission for the browser is stored first; only then is the server told that
            // the question has been answered.
            BrowserSRPStore::instance().addAllowBrowserResponse(note.data, data["path"]);
            server.browserVerified(note.clientUuid);
        } else if (note.name == "show_logins" && data.value("url", "") == "https://lock.test/") {
            // This address is a signal from the test to lock the program. Its branch has to stand
            // before the general one for "show_logins", which would otherwise take the note.
            run({{"type", "master"}, {"action", "lock_opened"}, {"data", json::object()}});
        } else if (note.name == "show_logins") {
            // Alice's login is picked whatever was shown. The note's own data goes back as the
            // payload, so the fill can be tied to the request that caused it.
            NotificationManager::instance().notifyHelper(
                "autofill_login",
                json{{"selectedItem", {{"uuid", kAlice}, {"vault_uuid", "primary"}}}, {"payload", data}}.dump(),
                note.clientUuid);
        } else if (note.name == "request_first_unlock" && data.value("reason", "") == "unlock_for_save_update") {
            // The vault is unlocked before the waiting client is told, so that the save which was
            // held back finds it open.
            run({{"type", "master"}, {"action", "unlock_opened"}, {"data", json::object()}});
            NotificationManager::instance().notifyHelper("handle_unlock", R"({"unlocked":true})", note.clientUuid);
        } else if (note.name == "save_item") {
            const json reply = run(
                {{"type", "item"}, {"action", "add"}, {"data", {{"item", data["item"]}}}, {"vault_uuid", "primary"}});
            // Only an item that was really stored is counted, so the tests can check for exactly
            // one save.
            if (reply.value("success", false))
                ++saved_;
        }
    }

    // Belongs to the test and is raised on answering threads, hence atomic. Its final value is
    // settled once the assistant is destroyed, because that joins them all.
    std::atomic<int>& saved_;
    std::mutex mutex_;
    std::vector<std::thread> answers_;
};

// The first of five consecutive ports from 10950 on that no program on this machine
// listens on now; 0 when there is none.
int32_t freePortRange()
{
    // The ranges do not overlap: 10950 to 10954, then 10955 to 10959, and so on. The condition
    // keeps the last port of a range below 65536.
    for (int32_t first = 10950; first + 4 < 65536; first += 5) {
        bool free = true;
        for (int32_t port = first; free && port <= first + 4; ++port) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            const int one = 1;
            // Lets the bind succeed on a port that only has old connections winding down, while a
            // port with a live listener still refuses it.
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // A socket that could not be created counts as a port in use. The socket is closed
            // again right after the probe, so the port is not reserved for the caller.
            free = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0)
                close(fd);
        }
        if (free)
            return first;
    }
    return 0;
}

// One scenario of the Python client against a listener on 127.0.0.1; its last output line as JSON.
json runClientScenario(const std::string& scenario, std::atomic<int>& saved)
{
    // Clears what earlier scenarios left in the throttle, so that their pairings do not count
    // against this one.
    PairingThrottle::instance().reset();
    json seen;
    {
        // Lives in a block of its own, so its answers are joined before the function returns and
        // the count in saved is complete.
        ScriptedAssistant assistant(saved);
        auto& server = ExtensionServer::getInstance();
        // The start callback delivers the port that the listener got, which can be any of the
        // five, so the client is started only after it is known.
        std::promise<int32_t> bound;
        const int32_t first = freePortRange();
        if (first == 0)
            return nullptr;
        server.startServer(
            first, first + 4, "127.0.0.1", [&bound](int32_t p) { bound.set_value(p); }, "127.0.0.1");
        auto future = bound.get_future();
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return nullptr;
        // The script path is relative, so the tests must run from the directory that holds
        // "extension". The arguments are the port, the scenario, a client name made from the
        // scenario and the PIN.
        const std::string command = "/usr/bin/python3 extension/extension_client.py " + std::to_string(future.get()) +
                                    " " + scenario + " ext-" + scenario + " " + kPin;
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            // Reads until the client closes its output, so this blocks for the whole scenario
            // while the server and the assistant work on other threads.
            while (fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            const int status = pclose(pipe);
            // All collected output is parsed as one JSON text. A failed client leaves the result
            // null and broken output gives a discarded value; neither is an object, so the
            // caller's is_object check fails in both cases.
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                seen = json::parse(out, nullptr, false);
        }
        server.stopServer();
        // Listeners may still be closing when stopServer returns. The wait is at most 100 times 50
        // ms, five seconds, so that the next scenario starts without them.
        for (int i = 0; i < 100 && server.listenerCount() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return seen;
}

// The browser end to end: the Python client pairs, the user picks the stored login in the
// assistant, and a captured login is offered, stored by the assistant's save page and filled.
TEST_F(ExtensionCommands, APairedClientFillsAStoredLoginAndSavesANewOne)
{
    ASSERT_TRUE(SecureSettings::instance().setIntForKey("SP_BROWSER_KEY_NO_PROMPT_SINGLE_AUTOFILL", 1, "primary"));
    std::atomic<int> saved{0};
    const json seen = runClientScenario("autofill", saved);
    ASSERT_TRUE(seen.is_object());

    const json& fill = seen["fill"];
    EXPECT_EQ(fill["type"], "login");
    EXPECT_EQ(fill["url"], "https://example.com/login");
    // This uuid is not that of the stored item, which is kAlice.
    EXPECT_EQ(fill["uuid"], "q1");
    EXPECT_EQ(fill["tabID"], 3);
    EXPECT_EQ(fill["secure_data"]["username"], "alice");
    EXPECT_EQ(fill["secure_data"]["password"], "s3cret");
    // The status uses the numbers of checkCredentials: 2 means that user name and password are
    // both stored. The new login goes from 0 before it is saved to 2 afterwards.
    EXPECT_EQ(seen["stored"], json({{"auto_save", true}, {"excluded", false}, {"exists_status", 2}}));
    EXPECT_EQ(seen["before"]["exists_status"], 0);
    EXPECT_EQ(seen["after"]["exists_status"], 2);
    EXPECT_EQ(saved.load(), 1);
    // The second fill returns the login saved during this scenario and not Alice's, which shows
    // that it can be used straight away.
    EXPECT_EQ(seen["shortcut"]["secure_data"]["username"], "bob");
    EXPECT_EQ(seen["shortcut"]["secure_data"]["password"], "n3w-Secret");
    EXPECT_EQ(seen["shortcut"]["url"], "https://shop.example.org/signin");
    // The captured form was kept with the item and comes back with its values.
    ASSERT_TRUE(seen["shortcut"]["webform"].is_array());
    const json valueMap = seen["shortcut"]["webform"][0]["valueMap"];
    // The form came back with one value each for the user name and the password, found through the
    // field uids kept with it.
    EXPECT_EQ(valueMap.size(), 2u) << valueMap.dump();
    EXPECT_EQ(seen["shortcut"]["webform"][0]["fields"][0]["htmlID"], "user");
    // The new login is a stored item of the vault, titled after its site.
    const json found = matches("example.org");
    ASSERT_EQ(found.size(), 1u);
    // The title carries no number although Alice's item is also called "Example": hers belongs to
    // example.com, and titles are numbered within one site only.
    EXPECT_EQ(found[0]["title"], "Example");
}

// A login handed over while the program is locked is offered once the user has unlocked it.
TEST_F(ExtensionCommands, ALoginCapturedWhileLockedIsOfferedAfterTheUnlock)
{
    std::atomic<int> saved{0};
    const json seen = runClientScenario("heldsave", saved);
    ASSERT_TRUE(seen.is_object());
    // The default -1 makes a missing status fail the check instead of passing for a real one.
    EXPECT_EQ(seen.value("exists_status", -1), 2);
    EXPECT_EQ(saved.load(), 1);
    EXPECT_EQ(ExtensionServer::getInstance().applicationState(), 3);
    // Looking for the user name as well makes sure that it is the captured login which was stored
    // under this domain.
    EXPECT_EQ(uuidsOf(matches("example.org", "dave")).size(), 1u);
}

} // namespace
