/*
 * Fixes the vocabulary of field types: which texts are types, which of them hold a password, and
 * how former numbers and card keys translate to them. Comparison is exact throughout, including
 * odd capitals such as "ccValidfrom". Changing a spelling here would mean that stored fields no
 * longer match.
 */
#include "records/ItemFieldTypes.h"

#include <gtest/gtest.h>

using namespace Kelvra;

TEST(ItemFieldTypes, MembershipIsExactAndCaseSensitive)
{
    struct Case {
        const char* text;
        bool member;
    } cases[] = {
        {"password", true}, {"Password", false}, {"ccValidfrom", true}, {"ccValidFrom", false},  {"separator", false},
        {"note", false},    {"", false},         {"text ", false},      {"ccTxnpassword", true}, {"apppackage", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isItemFieldType(c.text), c.member) << c.text;
}

TEST(ItemFieldTypes, PasswordTypesAreTheSuffixTest)
{
    struct Case {
        const char* type;
        bool password;
    } cases[] = {
        {"password", true}, {"ccTxnpassword", true}, {"oldpassword", true}, {"passwords", false}, {"Password", false},
        {"pin", false},     {"ccPin", false},        {"ccCvc", false},      {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPasswordFieldType(c.type), c.password) << c.type;

    int passwordTypes = 0;
    for (const char* t : ItemFieldTypes)
        passwordTypes += isPasswordFieldType(t) ? 1 : 0;
    // The two are "password" and "ccTxnpassword". "oldpassword" passes the suffix test as well but
    // is not in the list.
    EXPECT_EQ(passwordTypes, 2);
}

TEST(ItemFieldTypes, FormerNumbersAndCardKeys)
{
    EXPECT_EQ(legacyFieldType(0), "text");
    EXPECT_EQ(legacyFieldType(8), "separator");
    EXPECT_FALSE(isItemFieldType(legacyFieldType(8)));
    EXPECT_EQ(legacyFieldType(11), "username");
    // The former numbers run from 0 to 11; a number on either side gives an empty text.
    EXPECT_EQ(legacyFieldType(12), "");
    EXPECT_EQ(legacyFieldType(-1), "");

    EXPECT_EQ(legacyCardFieldType("cardholder_name"), "ccName");
    EXPECT_EQ(legacyCardFieldType("txn_password"), "ccTxnpassword");
    // A key without a translation comes back unchanged, and the match is case-sensitive, so
    // "Card_Number" is not translated either.
    EXPECT_EQ(legacyCardFieldType("text"), "text");
    EXPECT_EQ(legacyCardFieldType("Card_Number"), "Card_Number");
    for (const auto& entry : LegacyCardFieldTypes())
        EXPECT_TRUE(isItemFieldType(entry.second)) << entry.first;
}
