/*
 * Checks how a template is guessed from an item's labels, how a field type is guessed from a bare
 * value, and what the generic template table holds.
 */
#include "utils/TemplateDetection.h"

#include <gtest/gtest.h>

using namespace ImportHelper;

namespace {

// Login wins over license when both could apply: "Email" and "Key" with a URL give a license, but
// adding a user name and password gives a login. Separate labels "user" and "name" do not add up
// to "username".
TEST(DetectTemplate, ByKeywordsInTheJoinedLabels)
{
    struct Case {
        std::vector<std::string> labels;
        std::pair<std::string, std::string> expected;
    };
    const std::vector<Case> cases = {
        {{}, {"note.default", "note"}},
        {{"Username", "Password", "URL"}, {"login.default", "login"}},
        {{"Title", "Notes"}, {"misc.other", "misc"}},
        {{"Email", "Key", "Website", "Username", "Password"}, {"login.default", "login"}},
        {{"Cardholder", "Number", "Expiry Date", "CVV"}, {"creditcard.default", "creditcard"}},
        {{"Bank", "Account", "SWIFT", "IBAN"}, {"finance.bankaccount", "finance"}},
        {{"Email", "Key", "URL"}, {"license.software", "license"}},
        {{"Name", "Birth", "Issue", "Nationality"}, {"travel.passport", "travel"}},
        {{"user", "name"}, {"misc.other", "misc"}},
    };
    // Copied on purpose: DetectTemplate changes the labels it is given, and the table is const.
    for (Case c : cases) {
        EXPECT_EQ(DetectTemplate(c.labels), c.expected);
    }
}

TEST(DetectTemplate, LowerCasesTheCallersLabels)
{
    std::vector<std::string> labels = {"PIN", "Ship"};
    DetectTemplate(labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"pin", "ship"}));
}

// Numeric means fitting a signed 32-bit integer, so 2147483647 passes and 2147483648 is text.
// Dates go by shape alone, which is why 555-1234 counts as one, while mixing "/" and "-" does not.
TEST(FieldTypeFromValue, GuessesFromTheValue)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"42", "numeric"},
        {"-7", "numeric"},
        {"+7", "numeric"},
        {"2147483647", "numeric"},
        {"-2147483648", "numeric"},
        {"2147483648", "text"},
        {"4111111111111111", "text"},
        {"+", "text"},
        {"a@b.c", "email"},
        {"a@b", "text"},
        {"http://x", "url"},
        {"HTTP://X", "text"},
        {"see www", "url"},
        {"12/2024", "date"},
        {"2024-12-31", "date"},
        {"555-1234", "date"},
        {"2024/12-31", "text"},
        {"12/27", "date"},
        {"", "text"},
        {"-", "text"},
    };
    for (const auto& [value, type] : cases)
        EXPECT_EQ(FieldTypeFromValue(value), type) << value;
}

TEST(GenericTemplateTable, KeysShareTheirEntries)
{
    const TemplateTable& table = genericTemplateTable();
    // The count covers keys, general ones such as "login" and full ones such as "login.default"
    // alike.
    EXPECT_EQ(table.size(), 7u);
    EXPECT_EQ(table.at("creditcard").fields.size(), 22u);
    EXPECT_EQ(table.at("login.default").fields.size(), 8u);
    EXPECT_EQ(table.at("finance").fields.size(), 33u);
    EXPECT_EQ(table.at("license.software").fields.size(), 27u);
    EXPECT_EQ(table.at("finance.bankaccount").fields.at("ifsc"), "169");
    EXPECT_FALSE(table.at("login").title.has_value());
}

} // namespace
