/*
 * Drives Config through its public calls inside a scratch folder that is made for each test and
 * removed afterwards. The fixture builds one complete dictionary; tests patch entries of it, hand
 * it to init or update, and then look at the getters, the files on disk and the recorded side
 * effects. Those effects are caught by a log callback, a replacement starter for update checks,
 * and catalogue loaders that note what they could read at the moment they were called.
 * UpdateChecker, NetworkConfig and the log settings belong to the whole process, so their state
 * outlives a single test.
 */
#include "utils/Config.h"
#include "audit/AuditTower.h"
#include "cmd/CoreStartup.h"
#include "updatechecker/UpdateChecker.h"
#include "utils/Log.h"
#include "utils/NetworkConfig.h"
#include "utils/ZipArchive.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace Kelvra;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Lines logged since the last clear. It is a global because the callback is a plain function and
// cannot carry a pointer to the fixture.
std::vector<std::string> g_log;
void collectLog(const char* line) { g_log.emplace_back(line); }

// Matches any part of a line, so text the logger may put around the message does not matter.
bool logged(const std::string& text)
{
    for (const std::string& line : g_log)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

void writeFile(const fs::path& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// A file that cannot be opened gives an empty string and no error. The fixture's loaders build on
// this: a missing templates file is recorded as "templates:" with nothing after it.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Entries are (name in the archive, content).
void makeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
             const fs::path& work)
{
    // addFile takes a path on disk, so each content first goes to a numbered file such as entry0
    // in the work folder. The entry name is used inside the archive alone, which lets a test pack
    // "../escaped.txt" without this helper writing outside the folder.
    ZipArchive zip(path.string(), ZipArchive::Mode::Write);
    int n = 0;
    for (const auto& [name, content] : entries) {
        const fs::path source = work / ("entry" + std::to_string(n++));
        writeFile(source, content);
        zip.addFile(name, source.string());
    }
    // A failure here ends this helper but not the calling test, which runs on and is reported as
    // failed.
    ASSERT_TRUE(zip.close());
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the six X characters, so the pattern must be a
        // writable array.
        char pattern[] = "/tmp/kelvra-config-test-XXXXXX";
        base = ::mkdtemp(pattern);
        // The trailing slashes matter: expected paths are built by plain concatenation, such as
        // root + "Vaults/".
        root = (base / "data").string() + "/";
        assets = (base / "assets").string() + "/";
        temp = (base / "temp").string() + "/";
        // Assets and temp are deliberately left out here, so that tests can tell whether init
        // created them.
        fs::create_directories(root);
        fs::create_directories(base / "work");
        g_log.clear();
        setLogLevel(LogVerbose);
        setLogCallback(&collectLog);
        installCoreServices();
        // Records the request instead of starting a check, so a test sees how many were asked for
        // and whether each was manual.
        UpdateChecker::getInstance().setCheckStarter([this](bool manual) { checks.push_back(manual); });
        // Both loaders store the file's content and not its path. An entry such as "legacy:L"
        // therefore proves that the file was already in place when the loader ran.
        config.setCatalogueLoaders(
            [this](const std::string& path) {
                loads.push_back("legacy:" + readFile(path));
                return legacyLoads;
            },
            [this](const std::string& path) {
                loads.push_back("templates:" + readFile(path));
                return fs::exists(path);
            });
    }
    void TearDown() override
    {
        setLogCallback(nullptr);
        // The starter captures this fixture while UpdateChecker outlives it; left in place, it
        // would later write into a destroyed vector.
        UpdateChecker::getInstance().setCheckStarter(nullptr);
        // With an error code remove_all does not throw, so a failed cleanup does not turn into a
        // test failure.
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    // Holds what init insists on, plus names and versions that differ from the defaults. Tests
    // remove or replace entries to reach one condition at a time; the two nested configurations
    // may be empty but must be objects.
    json dictionary() const
    {
        return {{"root_path", root},
                {"asset_path", assets},
                {"temp_path", temp},
                {"device_name", "Desk"},
                {"app_version", "7.1.0"},
                {"os_name", "Linux"},
                {"logintemplate_path", assets + "logins.json"},
                {"template_path", assets + "templates.json"},
                {"legacyicon_path", assets + "legacy.json"},
                {"auditdata_path", assets + "audit.json"},
                {"net_config", json::object()},
                {"update_and_analytics_config", json::object()}};
    }

    fs::path base;
    std::string root, assets, temp;
    Config config;
    std::vector<bool> checks;
    std::vector<std::string> loads;
    // The answer of the legacy loader; a test sets it to false to act out a catalogue that does
    // not load.
    bool legacyLoads = true;
};

TEST_F(ConfigTest, InitReadsTheDictionary)
{
    struct Expected {
        std::string device, version, os;
        bool mobile, desktopOrChromebook;
        int scale;
    };
    struct Case {
        const char* name;
        json changes; // merged into the full dictionary; null removes a key
        Expected expected;
    };
    // A mobile device still counts as desktop or Chromebook when the Chromebook flag is set, and
    // the flag alone does not make it mobile. The mobile entry is accepted as a number or a
    // boolean. An absent scale factor reads as -1.
    const Case cases[] = {
        {"as given", json::object(), {"Desk", "7.1.0", "Linux", false, true, -1}},
        {"defaults",
         {{"device_name", nullptr}, {"app_version", nullptr}, {"os_name", nullptr}},
         {"Unkown Device", "6.0.0", "Unknown OS", false, true, -1}},
        {"mobile on a chromebook",
         {{"mobile", 1}, {"isRunningOnChromebook", true}},
         {"Desk", "7.1.0", "Linux", true, true, -1}},
        {"mobile", {{"mobile", 1}}, {"Desk", "7.1.0", "Linux", true, false, -1}},
        {"mobile as a boolean", {{"mobile", true}}, {"Desk", "7.1.0", "Linux", true, false, -1}},
        {"mobile zero", {{"mobile", 0}, {"isRunningOnChromebook", true}}, {"Desk", "7.1.0", "Linux", false, true, -1}},
        {"scale factor", {{"deviceScaleFactor", 2}}, {"Desk", "7.1.0", "Linux", false, true, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json d = dictionary();
        d.merge_patch(c.changes);
        // A new Config for each case keeps values of the previous one from hiding a missing
        // default. It has no catalogue loaders, and init still has to succeed.
        Config fresh;
        ASSERT_TRUE(fresh.init(d));
        EXPECT_TRUE(fresh.isConfigured());
        EXPECT_EQ(fresh.getDeviceName(), c.expected.device);
        EXPECT_EQ(fresh.getAppVersion(), c.expected.version);
        EXPECT_EQ(fresh.getOsName(), c.expected.os);
        EXPECT_EQ(fresh.isMobile(), c.expected.mobile);
        EXPECT_EQ(fresh.isDesktopOrChromebook(), c.expected.desktopOrChromebook);
        EXPECT_EQ(fresh.getDeviceScaleFactor(), c.expected.scale);
        EXPECT_EQ(fresh.getRootPath(), root);
        EXPECT_EQ(fresh.getAssetPath(), assets);
        EXPECT_EQ(fresh.getTempPath(), temp);
        EXPECT_EQ(fresh.getLoginTemplatePath(), assets + "logins.json");
    }
}

TEST_F(ConfigTest, FreshConfigIsEmpty)
{
    // Before init the texts are empty; defaults such as "Unknown OS" appear once a dictionary has
    // been read.
    Config fresh;
    EXPECT_FALSE(fresh.isConfigured());
    EXPECT_EQ(fresh.getRootPath(), "");
    EXPECT_EQ(fresh.getDeviceName(), "");
    EXPECT_FALSE(fresh.isMobile());
    EXPECT_EQ(fresh.getDeviceScaleFactor(), -1);
}

TEST_F(ConfigTest, MissingEntriesAreReportedInOrder)
{
    // One message covers both nested configurations, whether the entry is absent or, for
    // net_config, not an object.
    const std::string updateKeys = "all keys related check for update  not found in config dict++++++++++++++++++++";
    struct Case {
        json changes;
        std::string message;
    };
    // Cases that remove two entries fix the order of the checks: templates are reported before the
    // root path, and the root path before the temp path. An empty device name is refused here,
    // although an absent one is replaced by a default.
    const Case cases[] = {
        {{{"template_path", nullptr}, {"root_path", nullptr}},
         "templatesFilePath not found in config dict++++++++++++++++++++"},
        {{{"logintemplate_path", ""}}, "loginTemplatesFilePathJSON not found in config dict++++++++++++++++++++"},
        {{{"legacyicon_path", nullptr}}, "legacyIconsFilePathJSON not found in config dict++++++++++++++++++++"},
        {{{"root_path", nullptr}, {"temp_path", nullptr}},
         "COMMAND_DATA_ROOTPATH not found in config dict++++++++++++++++++++"},
        {{{"asset_path", ""}}, "COMMAND_DATA_ASSET_PATH not found in config dict++++++++++++++++++++"},
        {{{"temp_path", nullptr}}, "COMMAND_DATA_TEMP_PATH not found in config dict++++++++++++++++++++"},
        {{{"device_name", ""}}, "COMMAND_CURRENT_DEVICE_NAME not found in config dict++++++++++++++++++++"},
        {{{"net_config", nullptr}}, updateKeys},
        {{{"net_config", json::array()}}, updateKeys},
        {{{"update_and_analytics_config", nullptr}}, updateKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Without this, a message logged by an earlier case could satisfy the check for the
        // current one.
        g_log.clear();
        json d = dictionary();
        d.merge_patch(c.changes);
        Config fresh;
        EXPECT_FALSE(fresh.init(d));
        EXPECT_FALSE(fresh.isConfigured());
        EXPECT_TRUE(logged("[Config]  " + c.message + " ")) << c.message;
        // The paths are stored before the checks run, so even a refused dictionary leaves its
        // values in the getters. A removed entry reads as empty on both sides.
        EXPECT_EQ(fresh.getRootPath(), d.value("root_path", ""));
        EXPECT_EQ(fresh.getTempPath(), d.value("temp_path", ""));
        EXPECT_FALSE(fs::exists(temp)) << "nothing happens past a failed check";
    }
}

TEST_F(ConfigTest, FailedSecondInitLeavesTheCoreUnconfigured)
{
    // The first init has to succeed, so that the second one has a configured state to take away.
    // removeLocalData then refuses, although the first init had supplied a valid root.
    ASSERT_TRUE(config.init(dictionary()));
    json d = dictionary();
    d.erase("root_path");
    EXPECT_FALSE(config.init(d));
    EXPECT_FALSE(config.isConfigured());
    EXPECT_FALSE(config.removeLocalData());
}

TEST_F(ConfigTest, WrongJsonTypesThrow)
{
    // A wrong type is a different failure from a missing entry: it surfaces as an exception from
    // the JSON library and not as a logged message with a false result. Either way the Config
    // stays unconfigured.
    json wrongRoot = dictionary();
    wrongRoot["root_path"] = 5;
    json wrongFlag = dictionary();
    wrongFlag["isRunningOnChromebook"] = "yes";
    for (const json& d : {json::array({1}), json("text"), wrongRoot, wrongFlag}) {
        Config fresh;
        EXPECT_THROW(fresh.init(d), json::type_error) << d.dump();
        EXPECT_FALSE(fresh.isConfigured());
    }
    EXPECT_THROW(config.update(json::array(), 0), json::type_error);
}

TEST_F(ConfigTest, InitHandsSettingsToTheirOwners)
{
    json d = dictionary();
    // The port and certificate path are unusual values, so finding them in NetworkConfig shows
    // that init passed them on.
    d["net_config"] = {{"proxy_info_object", {{"proxy_type", 0}, {"proxy_port", 3129}}},
                       {"net_config_ca_cert_path", "/etc/test-ca.pem"}};
    d["update_and_analytics_config"] = {{"app_package_id", "pkg"},     {"os_name_version", "Linux 6"},
                                        {"app_version", "7.1.0"},      {"app_version_code", "710"},
                                        {"app_system_language", "de"}, {"server_url", "https://updates.invalid"},
                                        {"auth_token", "tok"},         {"update_auto_check_disabled", true}};
    ASSERT_TRUE(config.init(d));
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_TRUE(fs::is_directory(assets));
    EXPECT_EQ(NetworkConfig::getInstance().getProxyPort(), 3129);
    EXPECT_EQ(NetworkConfig::getInstance().getCaCertPath(), "/etc/test-ca.pem");
    EXPECT_EQ(AuditTower::getInstance().dataPath(), assets + "audit.json");
    const UpdateConfiguration u = UpdateChecker::getInstance().configuration();
    EXPECT_EQ(u.appPackageId, "pkg");
    EXPECT_EQ(u.osNameVersion, "Linux 6");
    EXPECT_EQ(u.appVersion, "7.1.0");
    EXPECT_EQ(u.appVersionCode, "710");
    EXPECT_EQ(u.systemLanguage, "de");
    EXPECT_EQ(u.serverUrl, "https://updates.invalid");
    EXPECT_EQ(u.authToken, "tok");
    // The flag is held as a number, so true in the dictionary arrives as 1.
    EXPECT_EQ(UpdateChecker::getInstance().autoCheckDisabled.load(), 1);
    EXPECT_TRUE(checks.empty()) << "configuring starts no update check";
    // NetworkConfig is shared by the process, so the test port and certificate path are replaced
    // before the next test runs.
    NetworkConfig::getInstance().setFromJson(
        {{"proxy_info_object", {{"proxy_port", 80}}}, {"net_config_ca_cert_path", ""}});
}

TEST_F(ConfigTest, AssetArchivesAreUnpackedBeforeTheCataloguesLoad)
{
    // The folder is made by hand because the archives must be there before init looks for them.
    fs::create_directories(assets);
    makeZip(assets + "assets.zip", {{"templates.json", "T"}, {"legacy.json", "L"}, {"icons/item/login.png", "png"}},
            base / "work");
    makeZip(assets + "wifi.zip", {{"wifi/network.png", "w"}}, base / "work");
    ASSERT_TRUE(config.init(dictionary()));
    // The templates and legacy files exist only inside assets.zip. Their contents in this list
    // show that unpacking came first, and the order shows legacy icons before templates.
    EXPECT_EQ(loads, (std::vector<std::string>{"legacy:L", "templates:T"}));
    // An archive is deleted once it has been unpacked.
    EXPECT_FALSE(fs::exists(assets + "assets.zip"));
    EXPECT_FALSE(fs::exists(assets + "wifi.zip"));
    EXPECT_EQ(readFile(config.getItemIconsPath() + "login.png"), "png");
    EXPECT_EQ(readFile(assets + "wifi/network.png"), "w");
}

TEST_F(ConfigTest, ArchivesThatCannotBeUnpackedAreKept)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries; // empty: not a zip at all
        std::string rawBytes;
        bool kept;
    };
    // The first archive mixes a harmless entry with one that climbs out of the folder, and one bad
    // entry is enough to fail the whole call. From the assets folder "../escaped.txt" would land
    // directly in base, which is where the check below looks.
    const Case cases[] = {
        {"entry leaving the folder", {{"templates.json", "T"}, {"../escaped.txt", "x"}}, "", true},
        {"absolute entry", {{"/tmp/kelvra-absolute-entry.txt", "x"}}, "", true},
        {"not a zip", {}, "this is not a zip archive", true},
        {"empty file", {}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Clears what the previous case may have unpacked; the work folder lies outside assets and
        // stays.
        fs::remove_all(assets, ec);
        fs::create_directories(assets);
        const std::string archive = assets + "assets.zip";
        if (c.entries.empty())
            writeFile(archive, c.rawBytes);
        else
            makeZip(archive, c.entries, base / "work");
        // Comparing the bytes catches an archive that was rewritten or truncated, which a check
        // for existence would miss.
        const std::string before = readFile(archive);
        EXPECT_FALSE(config.extractZipToDirectory(archive, assets));
        EXPECT_TRUE(fs::exists(archive));
        EXPECT_EQ(readFile(archive), before);
        EXPECT_FALSE(fs::exists(base / "escaped.txt"));
        EXPECT_FALSE(fs::exists("/tmp/kelvra-absolute-entry.txt"));
    }
    EXPECT_FALSE(config.extractZipToDirectory(assets + "missing.zip", assets));
}

TEST_F(ConfigTest, CatalogueLoading)
{
    struct Case {
        bool legacyLoads;
        bool result;
        std::vector<std::string> loads;
    };
    // The arguments are given as templates, then legacy, while the loaders run the other way
    // round.
    writeFile(base / "legacy.json", "L");
    writeFile(base / "templates.json", "T");
    const Case cases[] = {
        {true, true, {"legacy:L", "templates:T"}},
        {false, false, {"legacy:L"}}, // the templates only after the legacy icons
    };
    for (const Case& c : cases) {
        loads.clear();
        legacyLoads = c.legacyLoads;
        EXPECT_EQ(config.loadCatalogues((base / "templates.json").string(), (base / "legacy.json").string()), c.result);
        EXPECT_EQ(loads, c.loads);
    }
    // With no loaders set the call reports failure, even though both files exist.
    Config withoutReaders;
    EXPECT_FALSE(withoutReaders.loadCatalogues((base / "templates.json").string(), (base / "legacy.json").string()));
}

TEST_F(ConfigTest, DerivedPaths)
{
    ASSERT_TRUE(config.init(dictionary()));
    const std::string uuid = "0b7a1c3e-0000-4000-8000-000000000001";
    // Asking for a vault's sync path also creates the folder. The same holds for the vaults path
    // and for the folder around the settings file, but not for the settings file itself or the
    // icon folder.
    EXPECT_EQ(config.getSyncPathForVault(uuid), root + ".sync/" + uuid + "/");
    EXPECT_TRUE(fs::is_directory(root + ".sync/" + uuid));
    EXPECT_EQ(config.getSyncPathForVault("primary"), root + ".sync/primary/");
    EXPECT_EQ(config.getVaultsPath(), root + "Vaults/");
    EXPECT_TRUE(fs::is_directory(root + "Vaults"));
    EXPECT_EQ(config.getSyncRootPath(), root + ".sync/");
    EXPECT_EQ(config.getSecureSettingsPath(), root + ".settings/kelvrasettings.db");
    EXPECT_TRUE(fs::is_directory(root + ".settings"));
    EXPECT_FALSE(fs::exists(root + ".settings/kelvrasettings.db"));
    EXPECT_EQ(config.getItemIconsPath(), assets + "icons/item/");
    EXPECT_FALSE(fs::exists(assets + "icons"));

    // Each of these must give an empty path: a climb out of the folder, an upper-case identifier,
    // an empty one, and a valid name with a suffix. Joined to root + ".sync/", the first would
    // resolve to base / "escape".
    for (const std::string bad : {"../../escape", "0B7A1C3E-0000-4000-8000-000000000001", "", "primary/.."}) {
        EXPECT_EQ(config.getSyncPathForVault(bad), "") << bad;
    }
    EXPECT_FALSE(fs::exists(base / "escape"));

    // Paths are derived from the root at the time of the call, so a new root takes effect without
    // another init.
    config.setRootPath((base / "moved").string() + "/");
    fs::create_directories(base / "moved");
    EXPECT_EQ(config.getVaultsPath(), (base / "moved/Vaults/").string());
}

TEST_F(ConfigTest, RemoveLocalData)
{
    ASSERT_TRUE(config.init(dictionary()));
    const std::string uuid = "0b7a1c3e-0000-4000-8000-000000000002";
    // The getters create the folders that these writes need.
    writeFile(config.getVaultsPath() + "vault.kelvradb", "db");
    writeFile(config.getSyncPathForVault(uuid) + "vault.kelvradbsync", "sync");
    const std::string settings = config.getSecureSettingsPath();
    writeFile(settings, "settings");
    fs::create_directories(temp + "nested");
    writeFile(temp + "nested/scratch", "t");

    EXPECT_TRUE(config.removeLocalData());
    // The paths are spelled out because getVaultsPath would create the folder again and hide the
    // deletion.
    EXPECT_FALSE(fs::exists(root + "Vaults"));
    EXPECT_FALSE(fs::exists(root + ".sync"));
    // Temp is emptied, nested folders included, but the folder stays; the settings file is kept
    // with its content.
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(readFile(settings), "settings");
}

TEST_F(ConfigTest, UnconfiguredRemovalDeletesNothing)
{
    // With no root a relative "Vaults/" would name the working folder's.
    const fs::path before = fs::current_path();
    // The working folder belongs to the process. The checks below use EXPECT so that a failure
    // still reaches the line that restores it, before TearDown deletes base.
    fs::current_path(base);
    fs::create_directories(base / "Vaults");
    writeFile(base / "Vaults" / "keep", "k");
    Config fresh;
    EXPECT_FALSE(fresh.removeLocalData());
    EXPECT_TRUE(fs::exists(base / "Vaults" / "keep"));
    fs::current_path(before);
}

TEST_F(ConfigTest, Update)
{
    UpdateChecker& checker = UpdateChecker::getInstance();
    // Starts from an empty configuration, so that the first package id counts as a change whatever
    // earlier tests left behind.
    checker.setConfiguration({});
    writeFile(base / "templates.json", "T2");
    struct Case {
        const char* name;
        json dictionary;
        bool legacyLoads;
        bool result;
        std::vector<bool> checks;
        int autoCheckDisabled;
        std::vector<std::string> loads;
    };
    // The cases build on each other and their order matters: "same package id again" expects no
    // check because the case before it stored pkg.one. The false in the expected checks marks a
    // check as automatic.
    const Case cases[] = {
        {"empty dictionary", json::object(), true, true, {}, 0, {}},
        {"disable automatic checks", {{"update_auto_check_disabled", true}}, true, true, {}, 1, {}},
        {"new package id starts an automatic check", {{"app_package_id", "pkg.one"}}, true, true, {false}, 0, {}},
        {"same package id again", {{"app_package_id", "pkg.one"}}, true, true, {}, 0, {}},
        {"new token starts an automatic check", {{"auth_token", "t1"}}, true, true, {false}, 0, {}},
        {"reload templates",
         {{"template_path", (base / "templates.json").string()}},
         true,
         true,
         {},
         0,
         {"templates:T2"}},
        {"templates that do not load",
         {{"template_path", (base / "missing.json").string()}},
         true,
         false,
         {},
         0,
         {"templates:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checks.clear();
        loads.clear();
        // Starts the flag at the opposite of the expected value, so the test shows that update
        // wrote it. With 0 expected it starts at 1, and a dictionary without the entry has to
        // bring it back to 0.
        checker.autoCheckDisabled.store(1 - c.autoCheckDisabled);
        EXPECT_EQ(config.update(c.dictionary, 12), c.result);
        EXPECT_EQ(checks, c.checks);
        EXPECT_EQ(checker.autoCheckDisabled.load(), c.autoCheckDisabled);
        EXPECT_EQ(loads, c.loads);
    }
    // Later updates without these entries leave the stored values alone.
    EXPECT_EQ(checker.configuration().appPackageId, "pkg.one");
    EXPECT_EQ(checker.configuration().authToken, "t1");

    EXPECT_TRUE(config.update({{"net_config", {{"proxy_info_object", {{"proxy_port", 8118}}}}}}, 0));
    EXPECT_EQ(NetworkConfig::getInstance().getProxyPort(), 8118);
    // An empty network object changes nothing, so the port from the update above remains 8118.
    EXPECT_TRUE(config.update({{"net_config", json::object()}, {"app_package_id", ""}}, 0));
    EXPECT_EQ(NetworkConfig::getInstance().getProxyPort(), 8118);
    NetworkConfig::getInstance().setFromJson({{"proxy_info_object", {{"proxy_port", 80}}}});
}

} // namespace
