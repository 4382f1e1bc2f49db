/*
 * Feeds small login template files to TemplateCatalog to see which are accepted, which are read
 * again later and which throw. The fixture points Config at a file in a temporary folder, the
 * tests write that file, and the catalogue reads it when the list is requested. A list with
 * entries is kept for the rest of the process, so a second test in the same process would not see
 * its own file.
 */
#include "records/TemplateCatalog.h"
#include "utils/Config.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

using namespace Kelvra;

namespace {

// Each case in its own process (CTest runs them one by one): the list is cached once read.
class LoginTemplateFile : public ::testing::Test {
protected:
    // The configured login.json does not exist yet; a test creates it with write().
    void SetUp() override
    {
        char pattern[] = "/tmp/kelvra-loginfile-XXXXXX";
        base = ::mkdtemp(pattern);
        base += "/";
        const nlohmann::json d = {
            {"root_path", base + "root/"},
            {"asset_path", base + "assets/"},
            {"temp_path", base + "temp/"},
            {"device_name", "test"},
            {"template_path", "unused"},
            {"legacyicon_path", "unused"},
            {"logintemplate_path", base + "login.json"},
            {"net_config", nlohmann::json::object()},
            {"update_and_analytics_config", nlohmann::json::object()},
        };
        ASSERT_TRUE(Config::getInstance().init(d));
    }
    void TearDown() override { std::filesystem::remove_all(base); }
    void write(const std::string& text) { std::ofstream(base + "login.json") << text; }

    std::string base;
};

// A missing file, an object without "login" and an empty array all give null, and none of them is
// kept, so the next request reads the file again.
TEST_F(LoginTemplateFile, EmptyOrMissingListsAreReadAgainLater)
{
    auto& catalog = TemplateCatalog::instance();
    EXPECT_TRUE(catalog.loginTemplates().is_null()); // no file yet
    write(R"({"other":[]})");
    EXPECT_TRUE(catalog.loginTemplates().is_null());
    write("[]");
    EXPECT_TRUE(catalog.loginTemplates().is_null());
    write(R"({"login":[{"title":"Site","icon":"web/site.example","urls":{"url":"https://site.example/"}}]})");
    const nlohmann::json list = catalog.loginTemplates();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(catalog.findLoginTemplate("Site").at("icon"), "web/site.example");
}

TEST_F(LoginTemplateFile, DocumentsOfTheWrongKindThrow)
{
    // In contrast to "[]", an array with entries throws. Nothing is kept after a throw, so each
    // text is really read.
    for (const char* text : {R"([{"title":"x"}])", R"("text")", "12", "true"}) {
        write(text);
        EXPECT_ANY_THROW(TemplateCatalog::instance().loginTemplates()) << text;
    }
}

// Entries are not checked on loading; the missing title shows only when the lookup compares it.
TEST_F(LoginTemplateFile, EntryWithoutTitleThrowsInTheLookup)
{
    write(R"({"login":[{"icon":"web/a.example"}]})");
    ASSERT_EQ(TemplateCatalog::instance().loginTemplates().size(), 1u);
    EXPECT_ANY_THROW(TemplateCatalog::instance().findLoginTemplate("A"));
}

} // namespace
