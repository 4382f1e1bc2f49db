/*
 * Checks how arguments are split into options, importer key and file, and what a whole run returns
 * as status and output. The scan is driven by a table of named cases, while the run tests call
 * runImportHelper directly. Wrong usage and unknown keys give status 1 with plain text; once a key
 * is known the status is 0, and a failed import is told in the JSON output.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

using namespace ImportHelper;

namespace {

struct ScanCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string language, cardType, key, file;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// place of a raw byte dump.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ArgumentScan : public testing::TestWithParam<ScanCase> {};

TEST_P(ArgumentScan, FindsOptionsAnywhere)
{
    const ScanCase& c = GetParam();
    const CommandLine line = scanArguments(c.arguments);
    EXPECT_EQ(line.language, c.language);
    EXPECT_EQ(line.cardType, c.cardType);
    EXPECT_EQ(line.key, c.key);
    EXPECT_EQ(line.file, c.file);
    EXPECT_FALSE(line.missingOptionValue);
}

// The expected values stand in the order language, card type, key, file. An option takes the next
// argument whatever it looks like: in "-ln -ty chrome x" the language becomes "-ty", leaving
// chrome as key and x as file. Of the remaining places the first non-empty one is the key, and
// each later one overwrites the file, even with an empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentScan,
    testing::Values(ScanCase{"options_first", {"-ln", "de", "chrome", "export.csv"}, "de", "", "chrome", "export.csv"},
                    ScanCase{"options_last", {"chrome", "export.csv", "-ln", "de"}, "de", "", "chrome", "export.csv"},
                    ScanCase{"options_between",
                             {"generic-csv", "-ty", "login", "g.csv", "-ln", "en"},
                             "en",
                             "login",
                             "generic-csv",
                             "g.csv"},
                    ScanCase{"last_file_wins", {"chrome", "a.csv", "b.csv"}, "", "", "chrome", "b.csv"},
                    ScanCase{"value_may_start_with_dash", {"-ln", "-ty", "chrome", "x"}, "-ty", "", "chrome", "x"},
                    ScanCase{"repeated_option_replaces", {"-ty", "a", "k", "-ty", "b", "f"}, "", "b", "k", "f"},
                    ScanCase{"empty_key_place_skipped", {"", "chrome", "f"}, "", "", "chrome", "f"},
                    ScanCase{"empty_after_key_clears_file", {"chrome", "f", ""}, "", "", "chrome", ""},
                    ScanCase{"key_alone", {"chrome"}, "", "", "chrome", ""}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(RunImportHelper, UsageWithoutKeyOrWithAnOptionLackingItsValue)
{
    // The first two lists hold no key; the third has key and file but ends in an option without a
    // value, and that alone is enough for the usage text.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"-ln", "de"}, {"chrome", "f", "-ty"}}) {
        const RunOutcome outcome = runImportHelper(arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, usageText());
    }
}

TEST(RunImportHelper, UsageListsEveryKeyInByteOrder)
{
    // Searching backwards with rfind from position 0 can only match at the start, so a result of 0
    // means the text begins with the given lines.
    const std::string text = usageText();
    EXPECT_EQ(
        text.rfind("./kelvra-importer importer [-ln language] [-ty card_type] file\nUsage of ./kelvra-importer:\n", 0),
        0u);
    EXPECT_NE(text.find("Supported Importer: {\n\t  \"1password-csv\": \"OnePasswordCSV\",\n\t  \"1password-pif\""),
              std::string::npos);
    // The last entry has no comma after it, which also shows that no key sorts behind truekey.
    EXPECT_NE(text.find("\t  \"truekey\": \"TrueKey\"\n\t} \n\n\tNote:"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 20), "\n  file\n \tFile path\n");
}

TEST(RunImportHelper, UnknownKeyIsReportedWithoutJson)
{
    // Keys match exactly: a different case or a mere part of a key is unknown.
    for (const char* key : {"Chrome", "csv", "1PASSWORD-CSV"}) {
        const RunOutcome outcome = runImportHelper({key, "x.csv"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, "Module name must be as same as importer class name in lower case\n");
    }
}

TEST(RunImportHelper, EveryKeyReachesAnImporter)
{
    for (const char* key :
         {"1password-pif", "1password-csv", "lastpass", "roboform", "keepass", "keepassx", "keepassx-xml", "keeper",
          "splashid", "sticky", "safeincloud", "bitwarden", "bitwarden-json", "truekey", "msecure", "chrome",
          "generic-csv", "dashlane-json", "sticky-txt"}) {
        // The path does not exist, so each importer gets as far as opening the file and fails
        // there. The output then starts with "details", the first member of an error document in
        // byte order.
        const RunOutcome outcome = runImportHelper({key, "/nonexistent/export"});
        EXPECT_EQ(outcome.status, 0) << key;
        EXPECT_EQ(outcome.output.rfind("{\"details\":", 0), 0u) << key;
        EXPECT_EQ(outcome.output.substr(outcome.output.size() - 3), "}\n\n") << key;
    }
}

} // namespace
