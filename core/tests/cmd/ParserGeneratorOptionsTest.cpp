/*
 * Checks how passphrase options are read from JSON: each row holds an options object and the four
 * flags expected from it, and "separators" is in every row because nothing is returned without it.
 */
#include "codec/Parser.h"
#include "generator/GeneratorRecords.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Kelvra;
using nlohmann::json;

namespace {

// The four flags stand in the order uppercase, d_digits, random digits, random uppercases.
struct FlagCase {
    json options;
    bool uppercase, digits, randomDigits, randomUppercases;
};

} // namespace

// Passphrase flags take a boolean, or a number as true when it is not 0;
// anything else keeps the default (true).
TEST(ParserGeneratorOptions, PassphraseFlagsReadBooleansAndNumbers)
{
    // A row changes a few flags and expects the others at true. A float 0.0 counts as 0 and gives
    // false, -1 gives true, and the string "no" leaves uppercase at true.
    const FlagCase cases[] = {
        {{{"separators", "-"}}, true, true, true, true},
        {{{"separators", "-"}, {"d_digits", 0}}, true, false, true, true},
        {{{"separators", "-"}, {"d_digits", 2}}, true, true, true, true},
        {{{"separators", "-"}, {"uppercase", 0.0}, {"diceware_random_uppercases", -1}}, false, true, true, true},
        {{{"separators", "-"}, {"diceware_random_digits", false}}, true, true, false, true},
        {{{"separators", "-"}, {"diceware_random_uppercases", 0}, {"uppercase", "no"}}, true, true, true, false},
    };
    for (const auto& c : cases) {
        const auto o = Parser::parseDicewareOptions(c.options);
        ASSERT_TRUE(o) << c.options;
        EXPECT_EQ(o->uppercase, c.uppercase) << c.options;
        EXPECT_EQ(o->d_digits, c.digits) << c.options;
        EXPECT_EQ(o->diceware_random_digits, c.randomDigits) << c.options;
        EXPECT_EQ(o->diceware_random_uppercases, c.randomUppercases) << c.options;
    }
    EXPECT_FALSE(Parser::parseDicewareOptions(json{{"d_digits", 1}})) << "separators are required";
}
