/*
 * Checks the helper functions behind the browser extension: comparing web form fields and hosts,
 * choosing labels and titles, splitting text and recognising commands. Each test calls them with
 * literal JSON or strings and shares no state, so the tests may run in any order. Much of what
 * they pin is the handling of odd input: a value of the wrong type usually counts as absent, while
 * a field that is no object, or a numeric location, throws.
 */
#include "extension/ExtensionUtils.h"

#include <gtest/gtest.h>

namespace EU = Kelvra::ExtensionUtils;
using nlohmann::json;

TEST(ExtensionUtils, FieldsAreTheSameWhenThreeOfFiveTextsAgree)
{
    const json a = {
        {"htmlID", "u"}, {"htmlName", "user"}, {"htmlType", "text"}, {"htmlClass", "x"}, {"htmlLabel", "L"}};
    // Id, name and type agree while class and label differ: three matches are just enough.
    EXPECT_TRUE(EU::check_if_two_webfield_identical(
        a, {{"htmlID", "u"}, {"htmlName", "user"}, {"htmlType", "text"}, {"htmlClass", "y"}, {"htmlLabel", "M"}}));
    // Texts are compared with their case, so "TEXT" leaves two matches.
    EXPECT_FALSE(EU::check_if_two_webfield_identical(a, {{"htmlID", "u"}, {"htmlName", "user"}, {"htmlType", "TEXT"}}));
    // Numbers and missing keys do not count.
    EXPECT_FALSE(EU::check_if_two_webfield_identical({{"htmlID", 1}, {"htmlName", 2}, {"htmlType", 3}},
                                                     {{"htmlID", 1}, {"htmlName", 2}, {"htmlType", 3}}));
    EXPECT_THROW(EU::check_if_two_webfield_identical(json::array(), a), json::type_error);
}

TEST(ExtensionUtils, LabelsTitlesAndSplitting)
{
    // An empty label is still a text and wins over the placeholder; the number in the next check
    // does not.
    EXPECT_EQ(EU::get_webfield_label({{"htmlLabel", ""}, {"htmlPlaceholder", "p"}}), "");
    EXPECT_EQ(EU::get_webfield_label({{"htmlLabel", 3}, {"htmlPlaceholder", "p"}}), "p");
    EXPECT_EQ(EU::get_webfield_label({{"htmlName", "n"}}), "n");
    EXPECT_EQ(EU::get_webfield_label(json::object()), "");
    EXPECT_EQ(EU::title_from_url(""), "Login");
    EXPECT_EQ(EU::title_from_url("https://accounts.example.co.uk/login"), "Example");
    EXPECT_EQ(EU::title_from_url("https://www.example.com"), "Example");
    EXPECT_EQ(EU::split(",a,,b,", ","), (std::vector<std::string>{"a", "b"}));
    // The second argument is a set of separator characters: "a;b c" does not contain "; " as a
    // whole, yet is cut twice.
    EXPECT_EQ(EU::split("a;b c", "; "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(EU::split("", ",").empty());
    EXPECT_TRUE(EU::containsText({"a", "b"}, "b"));
    EXPECT_FALSE(EU::containsText({"a", "b"}, "B"));
    EXPECT_TRUE(EU::is_action_command("kelvra_browser_action_click"));
    EXPECT_TRUE(EU::is_action_command("shortcut_pressed"));
    EXPECT_FALSE(EU::is_action_command("save_item"));
}

TEST(ExtensionUtils, HostsOfFormsAndExclusionEntries)
{
    EXPECT_TRUE(
        EU::check_if_same_host({{"location", "https://example.com/a"}}, {{"location", "https://example.com/b?x"}}));
    EXPECT_FALSE(
        EU::check_if_same_host({{"location", "https://example.com/a"}}, {{"location", "https://www.example.com/a"}}));
    EXPECT_FALSE(EU::check_if_same_host({{"location", nullptr}}, {{"location", "https://example.com"}}));
    EXPECT_FALSE(EU::check_if_same_host(json::object(), {{"location", "https://example.com"}}));
    EXPECT_THROW(EU::check_if_same_host({{"location", 5}}, {{"location", "https://example.com"}}), json::type_error);
    EXPECT_TRUE(EU::isExcludedDomainMatch("https://login.example.com", "example.com", false));
    EXPECT_FALSE(EU::isExcludedDomainMatch("https://login.example.com", "example.com", true));
}
