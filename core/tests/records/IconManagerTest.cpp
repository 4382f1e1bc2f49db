/*
 * Checks icon values, the storage of custom icon images, the lookup of bundled site images and the
 * map between former icon numbers and names. The fixture gives its tests a fresh temporary folder
 * and an in-memory database, and points the process-wide configuration at that folder. Images go
 * into the database as bytes and come out as .png files under the temp path when the custom icons
 * are listed. The tests of plain icon values and of the legacy map do without the fixture.
 */
#include "records/IconManager.h"
#include "db/Connection.h"
#include "db/Statement.h"
#include "records/Icon.h"
#include "records/IconNames.h"
#include "records/LegacyIconMap.h"
#include "utils/Config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <stdlib.h>

using namespace Kelvra;

namespace {

constexpr const char* kIconUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The configuration is a singleton, so SetUp sets its paths again for the folder just made. Tests
// that use this fixture therefore cannot share a process in parallel.
class IconManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvra-icons-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and root can only be built from it afterwards.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root = pattern + "/";
        // Only the folders matter here; the rest of the configuration is not given.
        Config::getInstance().init({{"temp_path", root + "temp/"}, {"asset_path", root + "assets/"}});
        connection = db::openConnection(":memory:");
        ASSERT_TRUE(connection);
        // Only the columns this test needs are created; MissingCustomIconsOfItems fills the table
        // itself.
        ASSERT_TRUE(db::exec(connection.get(), "CREATE TABLE item(icon TEXT, deleted INTEGER)"));
        icons = std::make_unique<IconManager>(connection.get());
        ASSERT_TRUE(icons->createTable());
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(root, ec);
    }
    static std::unique_ptr<SecureMemory::ByteArray> image(const char* text)
    {
        // The length leaves out the terminating zero, so "PNG-1" is stored as exactly 5 bytes and
        // the written file can be compared with the same text.
        auto bytes = std::make_unique<SecureMemory::ByteArray>(static_cast<int32_t>(std::strlen(text)), false);
        std::memcpy(bytes->data, text, std::strlen(text));
        return bytes;
    }

    std::string root;
    // Members are destroyed in reverse order, so icons goes before the connection whose raw
    // pointer it was given. Keep this order.
    db::ConnectionPtr connection;
    std::unique_ptr<IconManager> icons;
};

} // namespace

TEST(IconValue, JsonTextAndConstructors)
{
    EXPECT_EQ(Icon().toJSONString(), R"({"fav":"","image":{"file":"misc/login"},"type":1,"uuid":""})");
    const Icon custom(2, kIconUuid);
    EXPECT_EQ(custom.file, "");
    // The empty file name must survive the round trip: were it written as absent, reading would
    // put "misc/login" in its place and the two icons would differ.
    EXPECT_EQ(Icon::fromJSONString(custom.toJSONString()), custom);
    const Icon onlyUuid = Icon::fromJSONString(std::string(R"({"type":2,"uuid":")") + kIconUuid + "\"}");
    EXPECT_EQ(onlyUuid.file, "misc/login") << "absent keys keep the default's values";
    EXPECT_FALSE(onlyUuid == custom);
    // 7 is neither the built-in type nor the custom one, so the second argument lands in neither
    // the file nor the uuid.
    EXPECT_EQ(Icon(7, "x").file, "");
    EXPECT_EQ(Icon(7, "x").uuid, "");
    // fromJSON reports a missing type by throwing.
    EXPECT_THROW(Icon::fromJSON(nlohmann::json::object()), nlohmann::json::exception);
}

TEST_F(IconManagerTest, ImagesAreStoredDeletedAndRevived)
{
    SecureMemory::ByteArray empty;
    // The third argument is the icon type that getAllCustomIcons filters by, and the last is the
    // update time. An image of no bytes is accepted and reads back as a non-null array of length
    // 0, unlike a deleted row, which reads back as null.
    ASSERT_TRUE(icons->addOrUpdateIcon(kIconUuid, &empty, 3, 10));
    auto data = icons->getIconData(kIconUuid);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->length, 0);
    EXPECT_TRUE(icons->getAllCustomIcons(3).empty()) << "a row without an image is skipped";

    const auto png = image("PNG-1");
    ASSERT_TRUE(icons->addOrUpdateIcon(kIconUuid, png.get(), 3, 11));
    ASSERT_TRUE(icons->deleteIcon(kIconUuid));
    EXPECT_FALSE(icons->getIconData(kIconUuid));
    EXPECT_EQ(icons->getCustomIconPath(kIconUuid), "") << "deleted and never written out";
    ASSERT_TRUE(icons->addOrUpdateIcon(kIconUuid, png.get(), 3, 12));
    ASSERT_TRUE(icons->getIconData(kIconUuid)) << "saved again: live";

    // Listing also writes the image to the temp path, which is why the file can be read right
    // after and why the path is still found once the row is deleted below.
    const auto list = icons->getAllCustomIcons(3);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, root + "temp/" + kIconUuid + ".png");
    EXPECT_EQ(list[0].updatedAt, 12);
    EXPECT_EQ(readFile(list[0].path), "PNG-1");
    EXPECT_TRUE(icons->getAllCustomIcons(4).empty()) << "another type";
    ASSERT_TRUE(icons->deleteIcon(kIconUuid));
    EXPECT_EQ(icons->getCustomIconPath(kIconUuid), list[0].path) << "a written file outlives the row";
}

TEST_F(IconManagerTest, OnlyLowerCaseUuidsBecomeFileNames)
{
    const auto png = image("PNG");
    for (const char* bad : {"../../evil", "0F8FAD5B-D9CB-469F-A165-70867728950E", ""}) {
        // Storing accepts any text as the key. The uuid's form is checked on the way out, where it
        // would become part of a path, so these rows exist but yield neither a path nor a list
        // entry.
        ASSERT_TRUE(icons->addOrUpdateIcon(bad, png.get(), 1, 1));
        EXPECT_EQ(icons->getCustomIconPath(bad), "") << bad;
    }
    EXPECT_TRUE(icons->getAllCustomIcons(1).empty());
    EXPECT_FALSE(std::filesystem::exists(root + "evil.png"));
}

TEST_F(IconManagerTest, MissingCustomIconsOfItems)
{
    const auto png = image("PNG");
    const std::string other = "1f8fad5b-d9cb-469f-a165-70867728950e";
    ASSERT_TRUE(icons->addOrUpdateIcon(kIconUuid, png.get(), 1, 1));
    for (const std::string& icon : {Icon(2, kIconUuid).toJSONString(), Icon(2, other).toJSONString(),
                                    Icon(2, other).toJSONString(), std::string("garbage"), Icon().toJSONString()}) {
        db::Statement s(connection.get(), "insert into item values(?,0)");
        ASSERT_TRUE(s.bind(1, icon) && s.run());
    }
    // Of the five items, one names the stored icon, two name the unstored one, and the garbage
    // text and the default icon both count as built-in. The result has one entry per item, so the
    // same uuid comes back twice.
    EXPECT_EQ(icons->getMissingCustomIconUuids(), (std::vector<std::string>{other, other}));
}

TEST_F(IconManagerTest, BuiltInSiteImages)
{
    std::filesystem::create_directories(root + "assets/icons/item/web");
    std::ofstream(root + "assets/icons/item/web/example.com.png") << "x";
    EXPECT_EQ(builtInWebIconName("example.com"), "web/example.com");
    EXPECT_EQ(builtInWebIconName("example.org"), "");
    // Joined to the web folder, this name would lead back to the image that exists, so the empty
    // answer shows that the name itself is refused and not that a file is lacking.
    EXPECT_EQ(builtInWebIconName("../web/example.com"), "");
}

TEST(LegacyIconMap, NamesAndIdsBeforeAndAfterLoading)
{
    // Nothing else in this process loads the map.
    EXPECT_EQ(legacyIconName(22), "misc/login");
    // Before loading, 22 is the login icon and 21 the secure note. The file written below swaps
    // them, so later answers can only come from the file.
    EXPECT_EQ(legacyIconId("misc/secure_note"), 21);

    std::string pattern = (std::filesystem::temp_directory_path() / "kelvra-legacy-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::string path = pattern + "/legacy.json";
    EXPECT_FALSE(loadLegacyIconMap(path)) << "missing file";
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is loaded. The last entry has no id and must not make the load fail.
    std::ofstream(path) << R"([{"id":21,"icon":"misc/login"},{"id":22,"icon":"misc/secure_note"},)"
                           R"({"id":150,"icon":""},{"id":22,"icon":"later/duplicate"},{"icon":"no id"}])";
    ASSERT_TRUE(loadLegacyIconMap(path));
    EXPECT_EQ(legacyIconName(21), "misc/login");
    EXPECT_EQ(legacyIconName(22), "misc/secure_note") << "the first entry of an id stays";
    // An id that is listed with an empty name keeps that empty name, while an id that is not
    // listed, such as 999, falls back to "misc/login".
    EXPECT_EQ(legacyIconName(150), "");
    EXPECT_EQ(legacyIconName(999), "misc/login");
    EXPECT_EQ(legacyIconId("misc/secure_note"), 22);
    // An unknown name gives 21, which in this file is the id of "misc/login".
    EXPECT_EQ(legacyIconId("nothing/like/it"), 21);
    std::filesystem::remove_all(pattern);
}
