/*
 * Checks how fetchFavUrlForItem() chooses the icon of an item from its url fields. It records the
 * first non-empty site in icon.fav, may swap the default login icon for a built-in site image, and
 * asks for a lookup through a service hook; it returns whether the item changed. The fixture sets
 * up a temporary folder with one built-in image and an open settings database, and catches the
 * lookups in `queued`, so nothing reaches the network.
 */
#include "../support/TempDir.h"
#include "favicon/FaviconController.h"
#include "notify/ServiceHooks.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Kelvra;
using nlohmann::json;

namespace {

constexpr const char* kItemUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kVault = "1b4e28ba-2fa1-4d2c-883f-0016d3cca427";

// An item of `vault` with one "url" field per address, in that order.
std::unique_ptr<Item> itemWithUrls(const std::vector<std::string>& urls, const Icon& icon = Icon())
{
    auto item = std::make_unique<Item>(kItemUuid, kVault, 10, 20, 30, "Site", "", nullptr, icon, 0, 0, 0, 1, "login",
                                       "login.default", 0, 0, 0);
    int32_t order = 1;
    for (const auto& url : urls)
        item->fields.push_back(std::make_unique<ItemField>(
            item->uuid, order, "Address", "url", makeSecureString(url.c_str()), 0, 0, 1, 1, 1, order, 0, 0, 0));
    return item;
}

Icon iconOf(int32_t type, const std::string& file, const std::string& uuid, const std::string& fav)
{
    Icon icon;
    icon.type = type;
    icon.file = file;
    icon.uuid = uuid;
    icon.fav = fav;
    return icon;
}

class FaviconItemIcon : public ::testing::Test {
protected:
    void SetUp() override
    {
        Config::getInstance().init({{"temp_path", dir / "temp/"}, {"asset_path", dir / "assets/"}});
        std::filesystem::create_directories(dir / "assets/icons/item/web");
        // The only site image that exists here. Items name it "web/example.com", without the
        // folder above and without ".png".
        std::ofstream(dir / "assets/icons/item/web/example.com.png") << "png";
        ASSERT_EQ(settings.openDatabase(dir / "settings.db", SecureString(64, 'f')),
                  SecureSettings::OpenStatus::Opened);
        // With this switch off no lookup is queued, and the tests that count lookups would see
        // none.
        ASSERT_TRUE(settings.setIntForKey(SecureSettings::kFavUrlIconsKey, 1, SecureSettings::kPrimary));
        serviceHooks().queueFavUrlFetch = [this](int reason, const json& request) {
            queued.push_back({{"reason", reason}, {"request", request}});
        };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does.
        serviceHooks() = ServiceHooks();
        settings.close();
    }

    TestSupport::TempDir dir;
    SecureSettings& settings = SecureSettings::instance();
    FaviconController& controller = FaviconController::instance();
    std::vector<json> queued;
};

} // namespace

TEST_F(FaviconItemIcon, ANewSiteIsShownAndLookedUpForTheItem)
{
    // The empty first url is skipped, and the third is not asked for because one site per item is
    // enough.
    auto item = itemWithUrls({"", "https://new.example.org:8443/login", "https://other.example.net"});
    ASSERT_TRUE(controller.fetchFavUrlForItem(*item, false));
    EXPECT_EQ(item->icon.fav, "new.example.org:8443") << "the first non-empty url, with its port";
    EXPECT_EQ(item->icon.file, "misc/login") << "no built-in image for these sites";
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0],
              json({{"reason", 4},
                    {"request", {{"vault_uuid", kVault}, {"uuid", kItemUuid}, {"domain", "new.example.org:8443"}}}}));

    // The same site again: nothing changes and nothing more is asked for.
    EXPECT_FALSE(controller.fetchFavUrlForItem(*item, false));
    EXPECT_EQ(queued.size(), 1u);
}

TEST_F(FaviconItemIcon, AKnownSiteIsShownAtOnce)
{
    // The site is stored with its icon address, and the item still shows another site; the call
    // replaces that name and queues one lookup all the same.
    ASSERT_TRUE(settings.addOrUpdateFavUrls({{"known.example.org", "https://icons.test/known.png", 1}}));
    auto item = itemWithUrls({"https://known.example.org/a"}, iconOf(Icon::BuiltIn, "misc/other", "", "old.example"));
    ASSERT_TRUE(controller.fetchFavUrlForItem(*item, false));
    EXPECT_EQ(item->icon.fav, "known.example.org");
    EXPECT_EQ(item->icon.file, "misc/other") << "only the default login icon takes a built-in image";
    EXPECT_EQ(queued.size(), 1u);
}

TEST_F(FaviconItemIcon, ADefaultLoginIconTakesTheSitesBuiltInImage)
{
    struct Case {
        const char* name;
        std::vector<std::string> urls;
        Icon icon;
        const char* file;
        bool changed;
    };
    // `changed` covers the site name and the image together. In the first case the shown site is
    // nothing.test, but the image comes from the second url, whose port is dropped:
    // example.com:8443 gives web/example.com. The second case changes only the image and the third
    // only the site name. In the last case both are as they should be, so the result is false.
    const Case cases[] = {
        {"first url without an image, second with one",
         {"https://nothing.test/", "https://example.com:8443/x"},
         Icon(),
         "web/example.com",
         true},
        {"site already shown: the image is still taken",
         {"https://example.com/"},
         iconOf(Icon::BuiltIn, "misc/login", "", "example.com"),
         "web/example.com",
         true},
        {"a chosen built-in icon stays",
         {"https://example.com/"},
         iconOf(Icon::BuiltIn, "bank/card", "", ""),
         "bank/card",
         true},
        {"no site has an image",
         {"https://nothing.test/"},
         iconOf(Icon::BuiltIn, "misc/login", "", "nothing.test"),
         "misc/login",
         false},
    };
    for (const auto& c : cases) {
        auto item = itemWithUrls(c.urls, c.icon);
        EXPECT_EQ(controller.fetchFavUrlForItem(*item, true), c.changed) << c.name;
        EXPECT_EQ(item->icon.file, c.file) << c.name;
        EXPECT_EQ(item->icon.type, Icon::BuiltIn) << c.name;
    }
}

TEST_F(FaviconItemIcon, AnImportAndSwitchedOffIconsQueueNothing)
{
    auto imported = itemWithUrls({"https://new.example.org"});
    // The second argument marks an import: the item is changed as usual, but no lookup is queued
    // for it.
    ASSERT_TRUE(controller.fetchFavUrlForItem(*imported, true));
    EXPECT_EQ(imported->icon.fav, "new.example.org") << "the site is shown; the import asks once at its end";
    EXPECT_TRUE(queued.empty());

    // The switch governs the lookups alone; the site name is still written to the item.
    ASSERT_TRUE(settings.setIntForKey(SecureSettings::kFavUrlIconsKey, 0, SecureSettings::kPrimary));
    auto saved = itemWithUrls({"https://new.example.org"});
    ASSERT_TRUE(controller.fetchFavUrlForItem(*saved, false));
    EXPECT_EQ(saved->icon.fav, "new.example.org");
    EXPECT_TRUE(queued.empty());
}

TEST_F(FaviconItemIcon, WithoutUrlsTheSiteIsForgotten)
{
    // Both items come in with type 3 and a site that no url backs any more. Clearing the site
    // settles the type anew: with a uuid it is Custom, without one BuiltIn.
    auto custom = itemWithUrls({}, iconOf(3, "", kItemUuid, "gone.example.org"));
    ASSERT_TRUE(controller.fetchFavUrlForItem(*custom, false));
    EXPECT_EQ(custom->icon.fav, "");
    EXPECT_EQ(custom->icon.type, Icon::Custom) << "an icon with a uuid shows that custom image";

    auto builtIn = itemWithUrls({""}, iconOf(3, "misc/login", "", "gone.example.org"));
    ASSERT_TRUE(controller.fetchFavUrlForItem(*builtIn, false));
    EXPECT_EQ(builtIn->icon.fav, "");
    EXPECT_EQ(builtIn->icon.type, Icon::BuiltIn);

    // No url and no site to forget: nothing changes, so the result is false.
    auto plain = itemWithUrls({});
    EXPECT_FALSE(controller.fetchFavUrlForItem(*plain, false));
    EXPECT_TRUE(queued.empty());
}

TEST_F(FaviconItemIcon, ATypeFourIconIsNeverTouched)
{
    // This item has the default login file and a site with a built-in image, which would change it
    // under a BuiltIn type; type 4 alone prevents that.
    auto item = itemWithUrls({"https://example.com/"}, iconOf(4, "misc/login", "", ""));
    EXPECT_FALSE(controller.fetchFavUrlForItem(*item, false));
    EXPECT_EQ(item->icon.fav, "");
    EXPECT_EQ(item->icon.file, "misc/login");
    EXPECT_TRUE(queued.empty());
}
