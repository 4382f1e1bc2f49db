/*
 * Checks the exact bytes of the JSON writer, from the escaping of texts through the order of
 * members to the form of numbers. Most cases pass a json value to writeJson and compare the result
 * as a string; finite doubles go to formatDouble directly.
 */
#include "utils/JsonWriter.h"

#include <gtest/gtest.h>

using ImportHelper::formatDouble;
using ImportHelper::writeJson;
using nlohmann::json;

namespace {

struct StringCase {
    std::string input;
    std::string written;
};

TEST(JsonWriter, EscapesTexts)
{
    const std::vector<StringCase> cases = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\n\r\t", "\"\\n\\r\\t\""},
        {std::string("\x01\x08\x0c\x1f", 4), "\"\\u0001\\u0008\\u000c\\u001f\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        {"<b>&", "\"\\u003cb\\u003e\\u0026\""},
        {"a/b", "\"a/b\""},
        {"\x7f", "\"\x7f\""},
        {"\xe2\x80\xa8\xe2\x80\xa9", "\"\\u2028\\u2029\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91\""},
        {"x\xffy", "\"x\\ufffdy\""},
        {"\xe2\x82", "\"\\ufffd\\ufffd\""},            // truncated sequence: one per byte
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},            // overlong solidus
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""}, // encoded surrogate
        {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},          // a real U+FFFD stays as it is
    };
    for (const StringCase& c : cases)
        EXPECT_EQ(writeJson(json(c.input)), c.written) << c.written;
}

TEST(JsonWriter, WritesMembersInByteOrderCompactly)
{
    json field = {{"value", "v"}, {"uid", "10"}, {"type", "text"}, {"sensitive", true}, {"label", "L"}};
    json doc = {{"items", json::array({{{"title", "T"}, {"fields", json::array({field})}, {"category", "login"}}})},
                {"folders", json::array()},
                {"error", false},
                {"Zeta", nullptr},
                {"\xc3\xa9", 1}};
    // Capitals sort before small letters, and the accented name comes last because its first byte,
    // C3, lies above ASCII.
    EXPECT_EQ(writeJson(doc),
              "{\"Zeta\":null,\"error\":false,\"folders\":[],\"items\":[{\"category\":\"login\",\"fields\":[{\"label\":"
              "\"L\",\"sensitive\":true,\"type\":\"text\",\"uid\":\"10\",\"value\":\"v\"}],\"title\":\"T\"}],"
              "\"\xc3\xa9\":1}");
}

TEST(JsonWriter, WritesNumbers)
{
    EXPECT_EQ(writeJson(json(0)), "0");
    EXPECT_EQ(writeJson(json(-42)), "-42");
    EXPECT_EQ(writeJson(json(1700000000000LL)), "1700000000000");
    // The largest unsigned 64-bit value would be rounded if it passed through a double.
    EXPECT_EQ(writeJson(json(18446744073709551615ULL)), "18446744073709551615");

    // Plain notation runs from 0.000001 up to below 1e21; outside it an exponent is used, without
    // padding zeros, as in 1e-7. The digits are the shortest that give the same double back, so
    // 0.1 stays short while 0.30000000000000004 needs them all. Negative zero keeps its sign.
    const std::vector<std::pair<double, std::string>> doubles = {
        {1.5, "1.5"},
        {0.1, "0.1"},
        {100.0, "100"},
        {-0.0, "-0"},
        {1e20, "100000000000000000000"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.25e-10, "1.25e-10"},
        {123456789.125, "123456789.125"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& [value, text] : doubles)
        EXPECT_EQ(formatDouble(value), text) << text;
    // JSON has no notation for NaN, so null takes its place.
    EXPECT_EQ(writeJson(json(std::nan(""))), "null");
}

} // namespace
