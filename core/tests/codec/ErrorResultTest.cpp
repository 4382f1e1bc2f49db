/*
 * Compares the exact text of error replies, so key order, spacing and escaping are fixed along
 * with the values.
 */
#include "codec/ErrorResult.h"
#include "utils/JsonText.h"

#include <gtest/gtest.h>

using Kelvra::compactJson;
using Kelvra::makeErrorResult;

TEST(ErrorResult, SerialisesThreeKeysInByteOrderWithSignedCodes)
{
    struct Case {
        std::string message;
        int32_t code;
        std::string text;
    };
    // The last row expects the letter to stay as its two UTF-8 bytes, c3 bc, and not to become an
    // escape sequence.
    const Case cases[] = {
        {"Recipe not found.", -1, R"({"error":"Recipe not found.","error_code":-1,"success":false})"},
        {"", -987, R"({"error":"","error_code":-987,"success":false})"},
        {"Exception occur.boom", -990, R"({"error":"Exception occur.boom","error_code":-990,"success":false})"},
        {"Vault  ü", 3, "{\"error\":\"Vault  \xc3\xbc\",\"error_code\":3,\"success\":false}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compactJson(makeErrorResult(c.message, c.code)), c.text);
}

TEST(ErrorResult, InvalidUtf8InAMessageIsReplacedNotThrown)
{
    // Neither byte can occur in UTF-8; each becomes its own replacement character, ef bf bd, so
    // two are expected.
    const std::string bad = std::string("title ") + '\xff' + '\xfe';
    std::string text;
    EXPECT_NO_THROW(text = compactJson(makeErrorResult(bad, -1)));
    EXPECT_EQ(text, "{\"error\":\"title \xef\xbf\xbd\xef\xbf\xbd\",\"error_code\":-1,\"success\":false}");
}
