#include "records/Icon.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Kelvra;

TEST(Icon, RoundTripsThroughItsJson)
{
    Icon icon;
    icon.type = Icon::Custom;
    icon.file = "bank/abc";
    icon.uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    icon.fav = "example.com";
    const std::string text = icon.toJSONString();
    const auto j = nlohmann::json::parse(text);
    EXPECT_EQ(j.at("type"), 2);
    EXPECT_EQ(j.at("image").at("file"), "bank/abc");
    EXPECT_EQ(j.at("uuid"), icon.uuid);
    EXPECT_EQ(j.at("fav"), "example.com");
    EXPECT_EQ(text.find(' '), std::string::npos) << "compact JSON";
    EXPECT_EQ(Icon::fromJSONString(text), icon);
}

TEST(Icon, UnreadableTextGivesTheDefaultIcon)
{
    const Icon fallback;
    for (const char* text : {"", "not json", "[1,2]", "{\"type\":", "42"}) {
        const Icon icon = Icon::fromJSONString(text);
        EXPECT_EQ(icon, fallback) << text;
        EXPECT_EQ(icon.type, 1);
        EXPECT_EQ(icon.file, "misc/login");
    }
    // A member of the wrong kind makes the whole text unreadable: the default icon.
    const Icon partial = Icon::fromJSONString(R"({"type":"2","image":{"file":"x/y"},"fav":7})");
    EXPECT_EQ(partial, fallback);
    EXPECT_EQ(Icon::fromJSONString(R"({"type":2,"image":{"file":"x/y"},"fav":7})"), fallback);
    EXPECT_EQ(Icon::fromJSONString(R"({"image":{"file":"x/y"}})"), fallback) << "no type";
}

TEST(Icon, InvalidUtf8NeverThrows)
{
    Icon icon;
    icon.fav = std::string("bad\xff\xfe", 5);
    std::string text;
    ASSERT_NO_THROW(text = icon.toJSONString());
    EXPECT_FALSE(text.empty());
}
