/*
 * Checks how a catalogue file is picked for a language, how old numeric icon ids become icon
 * names, and how the configuration loads the icon map and then the catalogue that needs it. The
 * last part covers the login template list, which is read from a configured path on first request
 * and then kept. The icon map, Config and TemplateCatalog are state shared by the whole process,
 * so each test sets up what it relies on. The login test also expects a process in which that list
 * has not been read yet.
 */
#include "TemplateTestSupport.h"

#include "cmd/TemplateServices.h"
#include "records/CatalogueLanguage.h"
#include "records/Category.h"
#include "records/LegacyIconMap.h"
#include "records/Template.h"
#include "records/TemplateCatalog.h"
#include "utils/Config.h"
#include "utils/FileUtils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <stdlib.h>

using namespace Kelvra;
using TemplateTest::resourcesFolder;

namespace {

TEST(CatalogueLanguage, FallbackChainEndsInEnglish)
{
    // Resources as shipped: English and German.
    const auto exists = [](const std::string& path) {
        // Turns a resource path into a file of the source folder by keeping only its last part:
        // ":/resources/templates_de.json" is looked up as "templates_de.json". A path without the
        // ":/" prefix counts as missing.
        return path.rfind(":/", 0) == 0 &&
               std::filesystem::exists(resourcesFolder() + path.substr(path.rfind('/') + 1));
    };
    // Only with the setting "default" is the first system language used, cut at "-" or "_":
    // "de_AT" becomes "de", which has a file, while "pt-BR" becomes "pt", which has none and ends
    // in "en".
    const struct {
        const char* setting;
        std::vector<std::string> system;
        const char* resource;
    } cases[] = {
        {"de", {"fr-FR"}, "de"},
        {"fr", {"de-DE"}, "en"},    // a chosen language without a file: no system fallback
        {"de-DE", {"de-DE"}, "en"}, // a chosen code is not shortened
        {"Default", {"de"}, "en"},  // "default" is compared exactly
        {"default", {"de-DE", "fr"}, "de"},
        {"default", {"de_AT"}, "de"},
        {"default", {"de"}, "de"},
        {"default", {"pt-BR"}, "en"},
        {"default", {"fr", "de"}, "en"}, // only the first system language counts
        {"default", {}, "en"},
        {"default", {"en-US"}, "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalogueResourceForLanguage(c.setting, c.system, exists),
                  std::string(":/resources/templates_") + c.resource + ".json")
            << c.setting << " / " << (c.system.empty() ? std::string() : c.system.front());
}

TEST(LegacyIconMap, ShippedMapNamesAllIdsOnce)
{
    const nlohmann::json map = FileUtils::readJSONFromFilePath(resourcesFolder() + "legacy.json");
    ASSERT_TRUE(map.is_array());
    ASSERT_EQ(map.size(), 151u);
    std::set<std::string> names;
    // Ids must equal their positions, so the 151 entries cover 0 to 150 without a gap. Names must
    // not repeat, because the lookup from name to id would otherwise be ambiguous.
    for (size_t i = 0; i < map.size(); ++i) {
        EXPECT_EQ(map[i].at("id").get<int>(), static_cast<int>(i));
        EXPECT_TRUE(names.insert(map[i].at("icon").get<std::string>()).second) << i;
    }
    ASSERT_TRUE(loadLegacyIconMap(resourcesFolder() + "legacy.json"));
    // 150 is the last id of the map and is answered from it, as is 95, whose name has no folder
    // part. 999 and -1 lie outside the map and fall back to the name of id 21.
    const struct {
        int32_t id;
        const char* name;
    } cases[] = {
        {21, "misc/login"},        {999, "misc/login"},     {150, ""},         {13, "cc/visa"},
        {128, "web/google_drive"}, {126, "misc/briefcase"}, {95, "radio_inc"}, {-1, "misc/login"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(legacyIconName(c.id), c.name) << c.id;
    EXPECT_EQ(legacyIconId("misc/secure_note"), 22);
    // The way back has the same fallback: an unknown name gives 21, the id of "misc/login".
    EXPECT_EQ(legacyIconId("misc/nosuch"), 21);
    for (int id : {0, 12, 71, 94, 115, 131, 142})
        EXPECT_EQ(legacyIconName(id).rfind("web/", 0), 0u) << id;

    // A further load adds only ids that are not mapped yet.
    const std::string path = testing::TempDir() + "kelvra-legacy-extra.json";
    // The four entries try one case each: 21 is mapped already and keeps its name, 500 is new, 501
    // has no icon and the last has no id. The incomplete ones are passed over without failing the
    // load, so 501 still gets the fallback name.
    std::ofstream(path) << R"([{"id":21,"icon":"other/name"},{"id":500,"icon":"extra/five"},{"id":501},{"icon":"x"}])";
    EXPECT_TRUE(loadLegacyIconMap(path));
    std::remove(path.c_str());
    EXPECT_EQ(legacyIconName(21), "misc/login");
    EXPECT_EQ(legacyIconName(500), "extra/five");
    EXPECT_EQ(legacyIconName(501), "misc/login");
    EXPECT_FALSE(loadLegacyIconMap("/nonexistent/legacy.json"));
}

TEST(CatalogueLoaders, ConfigurationLoadsTheMapThenTheCatalogue)
{
    installCatalogueLoaders();
    auto& config = Config::getInstance();
    // Without the icon map the catalogue is not loaded.
    EXPECT_FALSE(config.loadCatalogues(resourcesFolder() + "templates_de.json", "/nonexistent/legacy.json"));
    ASSERT_TRUE(config.loadCatalogues(resourcesFolder() + "templates_de.json", resourcesFolder() + "legacy.json"));
    EXPECT_EQ(TemplateCatalog::instance().getCategory("misc")->title, "Verschiedenes");
    // This name comes out of the icon map, so it also shows that the map was in place when the
    // templates were read.
    EXPECT_EQ(TemplateCatalog::instance().getTemplate("note.default")->icon.file, "misc/secure_note");
    // A later update with a catalogue path reloads it.
    ASSERT_TRUE(config.update({{"template_path", resourcesFolder() + "templates_en.json"}}, 0));
    EXPECT_EQ(TemplateCatalog::instance().getCategory("misc")->title, "Miscellaneous");
    EXPECT_FALSE(config.update({{"template_path", "/nonexistent/templates.json"}}, 0));
    // The failed update left the English catalogue loaded.
    EXPECT_EQ(TemplateCatalog::instance().getCategories().size(), 10u);
}

class LoginTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/kelvra-logintpl-XXXXXX";
        base = ::mkdtemp(pattern);
        base += "/";
        usePath(resourcesFolder() + "logintemplates.json");
    }
    void TearDown() override { std::filesystem::remove_all(base); }

    // Initialises the configuration again with another login template path, which lets a test
    // change the path halfway. The two paths marked "unused" can be dummies because these tests
    // load neither the catalogue nor the icon map. The ASSERT leaves only this helper, not the
    // calling test.
    void usePath(const std::string& loginTemplates)
    {
        const nlohmann::json d = {
            {"root_path", base + "root/"},
            {"asset_path", base + "assets/"},
            {"temp_path", base + "temp/"},
            {"device_name", "test"},
            {"template_path", "unused"},
            {"legacyicon_path", "unused"},
            {"logintemplate_path", loginTemplates},
            {"net_config", nlohmann::json::object()},
            {"update_and_analytics_config", nlohmann::json::object()},
        };
        ASSERT_TRUE(Config::getInstance().init(d));
    }

    std::string base;
};

TEST_F(LoginTemplates, ReadOnFirstNeedAndFoundByTitle)
{
    auto& catalog = TemplateCatalog::instance();
    // Nothing is read until the list is asked for.
    EXPECT_TRUE(catalog.findLoginTemplate("GitHub").is_null());
    const nlohmann::json list = catalog.loginTemplates();
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 203u);
    std::set<std::string> titles;
    size_t cardIcons = 0;
    // Rules for the shipped list: titles are unique, since the lookup goes by title; icons come
    // from "web/", with a single one from "cc/"; each entry has one or two addresses, all https.
    for (const auto& entry : list) {
        const std::string title = entry.at("title").get<std::string>();
        EXPECT_TRUE(titles.insert(title).second) << title;
        const std::string icon = entry.at("icon").get<std::string>();
        if (icon.rfind("cc/", 0) == 0)
            ++cardIcons;
        else
            EXPECT_EQ(icon.rfind("web/", 0), 0u) << title;
        const auto& urls = entry.at("urls");
        EXPECT_TRUE(urls.is_object() && !urls.empty() && urls.size() <= 2) << title;
        for (const auto& address : urls)
            EXPECT_EQ(address.get<std::string>().rfind("https://", 0), 0u) << title;
    }
    EXPECT_EQ(cardIcons, 1u);

    const nlohmann::json found = catalog.findLoginTemplate("GitHub");
    ASSERT_TRUE(found.is_object());
    EXPECT_EQ(found.at("icon"), "web/github.com");
    // Titles are matched exactly, including case.
    EXPECT_TRUE(catalog.findLoginTemplate("github").is_null());

    // Kept once read: a later change of the configured file is not seen.
    usePath("/nonexistent/logintemplates.json");
    EXPECT_EQ(catalog.loginTemplates().size(), 203u);
}

} // namespace
