/*
 * Checks how category and template records are read from JSON and written back. The category tests
 * cover the error text handed out through a string, the null result, and an update that reports
 * whether anything changed. The template parser takes no error string: a missing key gives a null
 * record, while an incomplete field entry throws. The tests share no state.
 */
#include "codec/Parser.h"
#include "records/Category.h"
#include "records/Template.h"
#include "utils/Clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace Kelvra;
using nlohmann::json;

namespace {

TEST(CategoryRecord, ParseChecksNullsBeforeTypes)
{
    // The second record has both a numeric title and a null icon and gets the null message, so all
    // three keys are tested for null before a type is looked at.
    const struct {
        const char* record;
        const char* error;
    } failures[] = {
        {R"({"title":"T","uuid":"u"})", "Either title, icon, uuid is null."},
        {R"({"title":5,"icon":null,"uuid":"u"})", "Either title, icon, uuid is null."},
        {R"({"title":"T","icon":3,"uuid":"u"})", "Either title, icon, uuid is not a string."},
        {R"({"title":"T","icon":"i","uuid":["u"]})", "Either title, icon, uuid is not a string."},
    };
    for (const auto& f : failures) {
        std::string error;
        EXPECT_EQ(Parser::parseCategoryJSON(json::parse(f.record), error), nullptr) << f.record;
        EXPECT_EQ(error, f.error) << f.record;
    }
    std::string error;
    const auto category = Parser::parseCategoryJSON(json::parse(R"({"title":"T","icon":"i","uuid":"u"})"), error);
    ASSERT_TRUE(category);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Parser::categoryToJSON(*category).dump(), R"({"icon":"i","title":"T","uuid":"u"})");
    // An array has no keys to look up, which ends in an exception rather than a null result with
    // an error text.
    EXPECT_ANY_THROW(Parser::parseCategoryJSON(json::array(), error));
}

TEST(CategoryRecord, UpdateAppliesChangedStringsOnly)
{
    Category category("u", "T", "i", 0);
    EXPECT_FALSE(
        Parser::parseCategoryJSONForUpdate(json::parse(R"({"title":"T","icon":"i","uuid":"other"})"), category));
    // A number and a null are skipped instead of rejected, so nothing changes and the result is
    // false, as it is for equal strings.
    EXPECT_FALSE(Parser::parseCategoryJSONForUpdate(json::parse(R"({"title":7,"icon":null})"), category));
    EXPECT_EQ(category.uuid, "u");
    EXPECT_TRUE(Parser::parseCategoryJSONForUpdate(json::parse(R"({"icon":"j"})"), category));
    EXPECT_EQ(category.title, "T");
    EXPECT_EQ(category.icon, "j");
}

TEST(TemplateRecord, ParseRequiresItsKeysInOrder)
{
    // The last record fails because the parser looks for cateogry_uuid. The writer uses the same
    // spelling, so both must change together.
    const char* failures[] = {
        R"({"icon":{"type":1},"uuid":"u","cateogry_uuid":"c"})",
        R"({"title":"T","icon":"{\"type\":1}","uuid":"u","cateogry_uuid":"c"})", // the icon must be an object
        R"({"title":"T","icon":{"type":1},"cateogry_uuid":"c"})",
        R"({"title":"T","icon":{"type":1},"uuid":"u","category_uuid":"c"})",
    };
    for (const char* record : failures)
        EXPECT_EQ(Parser::parseTemplateJSON(json::parse(record)), nullptr) << record;

    const auto bare =
        Parser::parseTemplateJSON(json::parse(R"({"title":"T","icon":{"type":1},"uuid":"u","cateogry_uuid":"c"})"));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->fields.empty());
    // A field record that lacks a key is the JSON library's error.
    EXPECT_ANY_THROW(Parser::parseTemplateJSON(
        json::parse(R"({"title":"T","icon":{"type":1},"uuid":"u","cateogry_uuid":"c","field_json":[{"uid":1}]})")));
}

TEST(TemplateRecord, RoundTripKeepsIdentityAndStampsTheParseTime)
{
    Template record("t-1", "Locker", Icon(), "c-1", 1234, false);
    record.icon.type = Icon::Custom;
    record.icon.uuid = "0c6b0a4e-5f2e-4c1e-9a57-3a1b2c3d4e5f";
    record.fields.emplace_back(7, "Code", "pin", 0, true, 99, 1);
    const json written = Parser::templateToJSON(record);
    // nlohmann::json keeps object keys sorted, which makes the whole text comparable. The
    // template's update time 1234 and its deleted flag are not written, so the parser has to
    // supply both.
    EXPECT_EQ(written.dump(),
              R"({"cateogry_uuid":"c-1","field_json":[{"deleted":0,"label":"Code","orde":1,"sensitive":true,)"
              R"("type":"pin","uid":7,"updated_at":99}],"icon":{"fav":"","image":{"file":"misc/login"},"type":2,)"
              R"("uuid":"0c6b0a4e-5f2e-4c1e-9a57-3a1b2c3d4e5f"},"title":"Locker","uuid":"t-1"})");

    // Taken ahead of the parse, this is only a lower bound, since the second may change between
    // the two calls.
    const int64_t before = currentTimeSeconds();
    const auto parsed = Parser::parseTemplateJSON(written);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuid, "t-1");
    EXPECT_EQ(parsed->title, "Locker");
    EXPECT_EQ(parsed->icon, record.icon);
    EXPECT_EQ(parsed->categoryUuid, "c-1");
    EXPECT_GE(parsed->updatedAt, before);
    EXPECT_FALSE(parsed->deleted);
    ASSERT_EQ(parsed->fields.size(), 1u);
    EXPECT_EQ(parsed->fields[0].updatedAt, 99);
    EXPECT_TRUE(parsed->fields[0].sensitive);
}

} // namespace
