/*
 * Checks the settings commands that list and remove paired and rejected browsers, and how a switch
 * reads when its stored text is not a number. Rows and values are written directly through
 * SecureSettings to create states the commands then have to cope with. The settings are shared by
 * the tests, so the browser tests remove the rows that would upset a later listing.
 */
#include "ProcessorFixture.h"

#include "db/Statement.h"
#include "settings/SecureSettings.h"

#include <vector>

using ProcTest::run;

namespace {

// The tables must exist already, so a listing command has to run first. Of the two browser rows
// the one with status -2 counts as rejected, while the one with status 1 must not be listed.
void addBrowserRows()
{
    ASSERT_TRUE(Kelvra::SecureSettings::instance().withConnection([](sqlite3* db) {
        for (const char* sql :
             {"INSERT INTO srpauth_new(username,salt,verifier,info) VALUES('ext-1','AB','CD','{\"name\":\"firefox\"}')",
              "INSERT INTO srpauth_new(username,salt,verifier,info) VALUES('ext-2','AB','CD','{\"name\":\"chrome\"}')",
              "INSERT INTO browser(path,info,status) VALUES('/usr/bin/evil','{\"path\":\"/usr/bin/evil\"}',-2)",
              "INSERT INTO browser(path,info,status) VALUES('/usr/bin/good','{\"path\":\"/usr/bin/good\"}',1)"}) {
            Kelvra::db::Statement s(db, sql);
            // The first statement that can't be prepared or run ends the callback with false,
            // which the ASSERT around it reports.
            if (!s || !s.run())
                return false;
        }
        return true;
    }));
}

} // namespace

TEST(SecuritySettingsBrowsers, ListsAndRemovesTheNamedBrowsers)
{
    // The listing makes the tables on first use in a settings database that predates them.
    EXPECT_EQ(run("settings", "get_authorized_browsers"),
              (nlohmann::json{{"paired", nlohmann::json::array()}, {"success", true}}));
    addBrowserRows();
    // The stored info text comes back as a JSON object. The comparison is exact, so it also proves
    // that salt and verifier are not part of the reply.
    EXPECT_EQ(run("settings", "get_authorized_browsers")["paired"],
              nlohmann::json::parse(R"([{"info":{"name":"firefox"},"username":"ext-1"},
                                         {"info":{"name":"chrome"},"username":"ext-2"}])"));
    EXPECT_EQ(run("settings", "get_rejected_browsers")["rejected"],
              nlohmann::json::parse(R"([{"info":{"path":"/usr/bin/evil"},"status":-2}])"));

    // The live sessions these end are checked over real connections (ExtensionChannelTest).
    EXPECT_TRUE(run("settings", "delete_paired_browser", {{"username", "ext-1"}})["success"].get<bool>());
    EXPECT_TRUE(run("settings", "delete_failed_browser", {{"path", "/usr/bin/evil"}})["success"].get<bool>());
    // Removing one pairing by its username leaves the other, "ext-2", in place.
    EXPECT_EQ(run("settings", "get_authorized_browsers")["paired"].size(), 1u);
    EXPECT_TRUE(run("settings", "get_rejected_browsers")["rejected"].empty());

    EXPECT_TRUE(run("settings", "delete_all_paired_browser")["success"].get<bool>());
    EXPECT_TRUE(run("settings", "get_authorized_browsers")["paired"].empty());
}

TEST(SecuritySettingsBrowsers, BrowserInfoThatIsNotJsonFailsTheListing)
{
    ASSERT_TRUE(Kelvra::SecureSettings::instance().withConnection([](sqlite3* db) {
        // Creates the table if needed, so this test also works when it runs alone or before the
        // listing test.
        Kelvra::db::Statement create(db, "CREATE TABLE IF NOT EXISTS browser (ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                         "path TEXT UNIQUE NOT NULL,info TEXT,status INTEGER,UNIQUE(path) ON "
                                         "CONFLICT REPLACE);");
        if (!create.run())
            return false;
        Kelvra::db::Statement s(db, "INSERT INTO browser(path,info,status) VALUES('/opt/x','not json',-1)");
        return s && s.run();
    }));
    const auto reply = run("settings", "get_rejected_browsers");
    // One row whose info can't be parsed fails the whole listing; it is not skipped.
    EXPECT_EQ(reply["error_code"], -990);
    // Deletion goes by path and doesn't need readable info, so the row can still be removed, and
    // the listing works again afterwards.
    EXPECT_TRUE(run("settings", "delete_failed_browser", {{"path", "/opt/x"}})["success"].get<bool>());
    EXPECT_TRUE(run("settings", "get_rejected_browsers")["success"].get<bool>());
}

TEST(SecuritySettingsFavicons, AValueWithoutANumberLeavesLaterReadersWorking)
{
    // Stored directly, without the settings command, so the readers meet text that holds no number
    // at all.
    ASSERT_TRUE(Kelvra::SecureSettings::instance().setStringForKey("SP_USE_FAV_URL_ICONS_NEW", std::string("garbage"),
                                                                   "primary"));
    // Readers of the switch take the default instead of failing.
    EXPECT_EQ(run("settings", "int_for_key", {{"key", "SP_USE_FAV_URL_ICONS_NEW"}}),
              (nlohmann::json{{"success", true}, {"value", 0}}));
    EXPECT_EQ(run("settings", "set_string_for_key", {{"key", "SP_USE_FAV_URL_ICONS_NEW"}, {"value", "yes"}}),
              (nlohmann::json{{"success", true}}));
    // The command accepts "yes" and reports success, but the switch still reads as 0.
    EXPECT_EQ(Kelvra::SecureSettings::instance().intForKey("SP_USE_FAV_URL_ICONS_NEW", 0, "primary"), 0);
    EXPECT_EQ(run("settings", "set_string_for_key", {{"key", "SP_USE_FAV_URL_ICONS_NEW"}, {"value", "12abc"}}),
              (nlohmann::json{{"success", true}}));
    // Text that begins with a number reads as 1 here, neither 12 nor the default 0 passed in the
    // call.
    EXPECT_EQ(Kelvra::SecureSettings::instance().intForKey("SP_USE_FAV_URL_ICONS_NEW", 0, "primary"), 1);
}
