/*
 * Pins down the JSON text of an icon in both directions. Writing must give compact text, byte for
 * byte what nlohmann::json would produce, and reading must agree with parsing by that library
 * followed by Icon::fromJSON. Text that cannot be read yields the default built-in icon instead of
 * an exception. The last two tests work out their expected values with the library at run time, so
 * new cases need only an input.
 */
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
    // These cover no text, text that is not JSON, JSON that is cut off, and valid JSON that is an
    // array or a number where an object is needed.
    for (const char* text : {"", "not json", "[1,2]", "{\"type\":", "42"}) {
        const Icon icon = Icon::fromJSONString(text);
        EXPECT_EQ(icon, fallback) << text;
        EXPECT_EQ(icon.type, 1);
        EXPECT_EQ(icon.file, "misc/login");
    }
    // A member of the wrong kind makes the whole text unreadable: the default icon.
    const Icon partial = Icon::fromJSONString(R"({"type":"2","image":{"file":"x/y"},"fav":7})");
    EXPECT_EQ(partial, fallback);
    // Type and file are fine here and only the fav is a number, yet nothing is kept: reading takes
    // the whole icon or none of it.
    EXPECT_EQ(Icon::fromJSONString(R"({"type":2,"image":{"file":"x/y"},"fav":7})"), fallback);
    EXPECT_EQ(Icon::fromJSONString(R"({"image":{"file":"x/y"}})"), fallback) << "no type";
}

TEST(Icon, InvalidUtf8NeverThrows)
{
    Icon icon;
    // The length of 5 counts "bad" and the two bytes 0xff and 0xfe, which can never occur in
    // UTF-8.
    icon.fav = std::string("bad\xff\xfe", 5);
    std::string text;
    ASSERT_NO_THROW(text = icon.toJSONString());
    EXPECT_FALSE(text.empty());
}

TEST(Icon, TextIsWhatTheJsonLibraryWrites)
{
    // The control characters are appended one by one because a hex escape takes in as many hex
    // digits as follow it: "\x7fe" in one literal would be read as a single escape.
    const std::string controls = std::string("a\"b\\c/d\b\f\n\r\t") + '\x01' + '\x1f' + '\x7f' + "e";
    struct Case {
        int32_t type;
        std::string file;
        std::string uuid;
        std::string fav;
    };
    const Case cases[] = {
        {1, "misc/login", "", ""},          {2, "", "0f8fad5b-d9cb-469f-a165-70867728950e", "example.com"},
        {-7, controls, controls, controls}, {1, "b\xc3\xa4nk/x", "", "m\xc3\xbcller.de"}, // UTF-8
        {1, "ok", "", "bad\xff"}, // invalid UTF-8: the domain is dropped
    };
    for (const Case& c : cases) {
        Icon icon;
        icon.type = c.type;
        icon.file = c.file;
        icon.uuid = c.uuid;
        icon.fav = c.fav;
        // nlohmann::json keeps its keys sorted, so the expected text has fav, image, type and uuid
        // in that order whatever the order here.
        nlohmann::json expected = {{"type", c.type}, {"image", {{"file", c.file}}}, {"uuid", c.uuid}, {"fav", c.fav}};
        std::string text;
        try {
            text = expected.dump();
        } catch (const nlohmann::json::exception&) {
            // dump() throws on invalid UTF-8. The only such case has its bad byte in the fav, so
            // the expected text is the same icon with an empty fav; an indent of -1 keeps it
            // compact.
            expected["fav"] = "";
            text = expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
        EXPECT_EQ(icon.toJSONString(), text) << c.file;
    }
}

TEST(Icon, ReadsEveryTextAsTheJsonLibraryDoes)
{
    // The first texts have the form toJSONString writes. The others depart from it in small ways:
    // escapes, a leading zero, a fraction, trailing characters, a missing brace, another key
    // order, raw UTF-8 and a raw tab. A shortcut for the usual form must not accept or reject any
    // of them differently from the library.
    const char* texts[] = {
        R"({"fav":"","image":{"file":"misc/login"},"type":1,"uuid":""})",
        R"({"fav":"example.com","image":{"file":""},"type":2,"uuid":"0f8fad5b-d9cb-469f-a165-70867728950e"})",
        R"({"fav":"a\"b","image":{"file":"x"},"type":1,"uuid":""})",
        R"({"fav":"","image":{"file":"x"},"type":-12,"uuid":""})",
        R"({"fav":"","image":{"file":"x"},"type":2147483647,"uuid":""})",
        R"({"fav":"","image":{"file":"x"},"type":012,"uuid":""})",
        R"({"fav":"","image":{"file":"x"},"type":1.5,"uuid":""})",
        R"({"fav":"","image":{"file":"x"},"type":1,"uuid":""} )",
        R"({"fav":"","image":{"file":"x"},"type":1,"uuid":""}x)",
        R"({"fav":"","image":{"file":"x"},"type":1,"uuid":"")",
        R"({"image":{"file":"x"},"fav":"d","type":2,"uuid":"u"})",
        "{\"fav\":\"m\xc3\xbcller\",\"image\":{\"file\":\"x\"},\"type\":1,\"uuid\":\"\"}",
        "{\"fav\":\"a\tb\",\"image\":{\"file\":\"x\"},\"type\":1,\"uuid\":\"\"}",
    };
    for (const char* text : texts) {
        Icon expected;
        expected.file = "misc/login";
        try {
            // The try covers both parsing and conversion, so malformed text and a well-formed
            // object with unsuitable members lead to the same default icon.
            expected = Icon::fromJSON(nlohmann::json::parse(text));
        } catch (const nlohmann::json::exception&) {
            expected = Icon(Icon::BuiltIn, "misc/login");
        }
        EXPECT_EQ(Icon::fromJSONString(text), expected) << text;
    }
}
