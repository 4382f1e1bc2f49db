#include "ProcessorFixture.h"

#include "../templates/TemplateTestSupport.h"

#include "records/CatalogLabelSource.h"

using ProcTest::run;

// The command entry reads the catalogue itself: no embedder has to install
// a reader before labels of built-in templates reach item records.
TEST(CatalogueThroughCommands, AConfigurationUpdateReloadsTheItemLabels)
{
    const std::string folder = TemplateTest::resourcesFolder();
    EXPECT_EQ(run("master", "update_config", {{"template_path", folder + "templates_de.json"}}),
              (nlohmann::json{{"success", true}}));
    EXPECT_EQ(Kelvra::catalogLabelForField("login.default", 13), "Webseite");
    EXPECT_EQ(Kelvra::TemplateCatalog::instance().getCategories().size(), 10u);

    EXPECT_EQ(run("master", "update_config", {{"template_path", folder + "missing.json"}}),
              (nlohmann::json{{"success", false}}));
    EXPECT_EQ(Kelvra::catalogLabelForField("login.default", 13), "Webseite");

    EXPECT_TRUE(
        run("master", "update_config", {{"template_path", folder + "templates_en.json"}})["success"].get<bool>());
    EXPECT_EQ(Kelvra::catalogLabelForField("login.default", 13), "Website");
}
