/*
 * Sends template commands through the processor and checks the JSON that comes back, with the
 * shipped catalogue loaded before each test. Category hiding is compared as sets of uuids, so
 * order plays no part there. In the template listing, position matters: the custom template comes
 * first, then the built-in default, and an entry read from a login list file comes last. Blank
 * templates are made for a built-in and a custom category, to check what they take from it.
 */
#include "ProcessorFixture.h"

#include "../templates/TemplateTestSupport.h"

#include <set>

using ProcTest::run;

namespace {

class TemplateCommands : public ::testing::Test {
protected:
    void SetUp() override { TemplateTest::loadShippedCatalogue(); }
};

std::set<std::string> uuidsOf(const nlohmann::json& list)
{
    std::set<std::string> uuids;
    for (const auto& entry : list)
        uuids.insert(entry.at("uuid").get<std::string>());
    return uuids;
}

} // namespace

TEST_F(TemplateCommands, HiddenPiecesHideExactlyTheirCategories)
{
    const auto all = run("template", "get_standard_categories", {{"hidden_categories", nlohmann::json::array()}});
    ASSERT_EQ(all["categories"].size(), 10u);
    const std::string first = all["categories"][0]["uuid"];
    const std::string second = all["categories"][1]["uuid"];
    // Two commas in a row and a repeated piece still hide only those two.
    const auto shown =
        run("template", "get_standard_categories", {{"hidden_categories", {first + ",," + second, first}}});
    // The expected set is the unfiltered answer minus two uuids, so hiding too much and hiding too
    // little would both show.
    auto expected = uuidsOf(all["categories"]);
    expected.erase(first);
    expected.erase(second);
    EXPECT_EQ(uuidsOf(shown["categories"]), expected);
    // The same list on the dispatcher's path.
    EXPECT_EQ(
        uuidsOf(run("template", "get_categories", {{"hidden_categories", {first + ",," + second}}})["categories"]),
        expected);
}

TEST_F(TemplateCommands, LoginTemplatesComeAfterTheCustomAndBuiltInOnes)
{
    ASSERT_TRUE(
        run("template", "add_template",
            {{"vault_uuid", "primary"},
             {"uuid", "f1111111-1111-4111-8111-111111111111"},
             {"title", "My login"},
             {"cateogry_uuid", "login"},
             {"icon", {{"type", 1}, {"image", {{"file", "misc/login"}}}, {"uuid", ""}, {"fav", ""}}}})["success"]
            .get<bool>());
    // The login list is a file in the environment's root; its entry titled Example comes back
    // under the uuid login.Example.
    CmdTest::writeText(ProcTest::ProcessorEnvironment::root() + "l.json",
                       R"({"login":[{"icon":"web/example.com","title":"Example"}]})");
    const auto templates = run("template", "get_templates", {{"uuid", "login"}}, "all")["templates"];
    ASSERT_GE(templates.size(), 3u);
    EXPECT_EQ(templates.front()["title"], "My login");
    EXPECT_EQ(templates.front()["custom"], 1);
    EXPECT_EQ(templates[1]["uuid"], "login.default");
    EXPECT_EQ(templates.back()["uuid"], "login.Example");
    EXPECT_EQ(templates.back()["icon"]["image"]["file"], "web/example.com");

    // Only the last dot-separated piece names the login template.
    const auto named = run("template", "get_template", {{"vault_uuid", "primary"}, {"uuid", "login.a.b.Example"}});
    // For login.a.b.Example the piece after the last dot is Example: title and icon come from the
    // list file, while the uuid is that of the default template.
    EXPECT_EQ(named["template"]["uuid"], "login.default");
    EXPECT_EQ(named["template"]["title"], "Example");
    EXPECT_EQ(named["template"]["icon"]["image"]["file"], "web/example.com");
    EXPECT_FALSE(named["template"]["field_json"].empty());
    // A name the list lacks, here Nowhere, falls back to the default template's own title.
    const auto plain = run("template", "get_template", {{"vault_uuid", "primary"}, {"uuid", "login.Nowhere"}});
    EXPECT_EQ(
        plain["template"]["title"],
        run("template", "get_template", {{"vault_uuid", "primary"}, {"uuid", "login.default"}})["template"]["title"]);
}

TEST_F(TemplateCommands, BlankTemplateTakesItsIconFromTheCategory)
{
    const auto builtIn = run("template", "create_blank_template", {{"vault_uuid", "primary"}, {"uuid", "login"}});
    EXPECT_EQ(builtIn["template"]["title"], "");
    EXPECT_TRUE(builtIn["template"]["field_json"].empty());
    EXPECT_EQ(builtIn["template"]["cateogry_uuid"], "login");

    ASSERT_TRUE(run("template", "add_category",
                    {{"vault_uuid", "primary"},
                     {"uuid", "d1111111-1111-4111-8111-111111111111"},
                     {"title", "Mine"},
                     {"icon", "21"}})["success"]
                    .get<bool>());
    const auto custom = run("template", "create_blank_template",
                            {{"vault_uuid", "primary"}, {"uuid", "d1111111-1111-4111-8111-111111111111"}});
    // The category was added with icon number 21 as text; the template carries the matching file
    // name instead.
    EXPECT_EQ(custom["template"]["icon"]["image"]["file"], Kelvra::legacyIconName(21));
    EXPECT_NE(custom["template"]["uuid"], builtIn["template"]["uuid"]);
}
