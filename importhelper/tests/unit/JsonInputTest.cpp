/*
 * Checks the guards around JSON input: the nesting bound applied to the raw text, and the helpers
 * that fetch members and insist on their kind.
 */
#include "utils/JsonInput.h"
#include "utils/ImportFailure.h"

#include <gtest/gtest.h>

using namespace ImportHelper;
using nlohmann::json;

namespace {

TEST(JsonInput, NestingBeyondTheBoundIsRefusedBeforeParsing)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The bound is inclusive: kMaxJsonDepth levels pass and one more throws.
    EXPECT_NO_THROW(parseJsonText(nested(kMaxJsonDepth)));
    EXPECT_THROW(parseJsonText(nested(kMaxJsonDepth + 1)), ImportFailure);
    // A million unclosed braces must be turned down with the same exception as a small excess.
    EXPECT_THROW(parseJsonText(std::string(1 << 20, '{')), ImportFailure);
    // Brackets inside texts, escaped quotes included, do not count.
    EXPECT_NO_THROW(parseJsonText("[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]"));
}

TEST(JsonInput, AbsentAndNullMembersAreAlikeOtherKindsFail)
{
    const json record = json::parse(R"({"text":"a","null":null,"number":1})");
    EXPECT_EQ(valueOf(record, "absent"), nullptr);
    EXPECT_EQ(valueOf(record, "null"), nullptr);
    EXPECT_EQ(optionalText(record, "text", "t"), "a");
    EXPECT_EQ(optionalText(record, "null", "t"), "");
    // Only absence and null count as empty text; a number is not converted but refused.
    EXPECT_THROW(optionalText(record, "number", "t"), ImportFailure);
    EXPECT_THROW(requireArray(record, "r"), ImportFailure);
    try {
        requireObject(json::array(), "The export");
        FAIL();
    } catch (const ImportFailure& failure) {
        // The message joins the caller's label with the kind that was found.
        EXPECT_STREQ(failure.what(), "The export must be an object, not array");
    }
}

} // namespace
