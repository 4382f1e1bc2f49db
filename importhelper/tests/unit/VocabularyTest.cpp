/*
 * Tests the vocabulary that turns labels into field types, together with the lookups the importer
 * base class builds on it: sensitivity, field uids and the folder map. A minimal importer gives
 * access to these methods without any file being parsed.
 */
#include "importer/DefaultImporter.h"
#include "utils/FieldVocabulary.h"

#include <gtest/gtest.h>

#include <set>

using namespace ImportHelper;

namespace {

// Initialised in its constructor, so an instance can be queried at once. The table matters only to
// the FieldUid test; the others use the empty default.
class Vocabulary : public DefaultImporter {
public:
    Vocabulary(const TemplateTable& table = {}) { Init("en", table); }
    ParseResult Parse(const std::string&, const std::string&) override { return {}; }
};

TEST(FieldVocabulary, TableHasTwentyTypesAndNinetyDistinctSynonyms)
{
    std::set<std::string> types;
    std::set<std::string> labels;
    for (const Synonym& s : synonymTable()) {
        types.insert(s.type);
        // insert reports false for a label already seen. A synonym listed under two types would
        // leave FieldType without a single answer.
        EXPECT_TRUE(labels.insert(s.label).second) << "synonym under two types: " << s.label;
    }
    EXPECT_EQ(types.size(), 20u);
    EXPECT_EQ(labels.size(), 90u);
}

// Labels are lower-cased before the comparison, beyond ASCII too. Without an exact match the
// longest synonym found anywhere in the label decides, and with none the type is "text".
TEST(FieldType, ExactMatchThenLongestContainedSynonym)
{
    const Vocabulary v;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PASSWORD", "password"},
        {"Password", "password"},
        {"Notes", "note"},
        {"Card Number", "ccNumber"},
        {"Card Number:", "ccNumber"},   // "card number" outranks "number"
        {"Expiry Date", "ccExpiry"},    // "expiry" (6) outranks "date" (4)
        {"Login_password", "password"}, // "password" outranks "login"
        {"telephonePin", "phone"},      // "phone" (5) outranks "tel" and "pin"
        {"Valid From", "ccValidfrom"},
        {"validFrom", "text"},        // the stored "validFrom" is never met by a lower-cased label
        {"Security Question", "url"}, // contains "uri"
        {"Web Site", "url"},          // through "web"; the stored "Web Site" never matches
        {"Bank Name", "ccBankname"},
        {"Transection Password", "ccTxnpassword"},
        {"One-Time Password", "totp"},
        {"E-Mail", "email"},
        {"", "text"},
        {"Nickname", "text"},
        {"ÜBERSICHT PIN", "ccPin"},
    };
    for (const auto& [label, type] : cases)
        EXPECT_EQ(v.FieldType(label), type) << label;
}

// This label contains several synonyms, so the answer must not vary between instances.
TEST(FieldType, SameLabelAlwaysGivesSameType)
{
    for (int run = 0; run < 3; ++run) {
        const Vocabulary v;
        EXPECT_EQ(v.FieldType("Bank Account Number"), "numeric");
    }
}

// Type names are compared exactly: "pin" is sensitive, "PIN" is not.
TEST(IsSensitive, SecretsOfEveryKind)
{
    const Vocabulary v;
    for (const char* type : {"password", "pin", "cvc", "ccCvc", "ccPin", "ccTxnpassword"})
        EXPECT_TRUE(v.IsSensitive(type)) << type;
    for (const char* type : {"PIN", "Password", "text", "username", "ccNumber", "totp", ""})
        EXPECT_FALSE(v.IsSensitive(type)) << type;
}

// Both label and category must match as spelled, so "Username" misses "username" and "totp" misses
// "TOTP". An empty category, an unknown one, one without fields and an empty table each give found
// == false, not an error.
TEST(FieldUid, ExactLabelWithinANamedCategory)
{
    TemplateTable table;
    table["login"] = {"login.default", std::nullopt, {{"username", "10"}, {"TOTP", "102"}}};
    table["note"] = {"note.default", std::string("title"), {}};
    const Vocabulary v(table);

    const FieldUidResult found = v.FieldUid("username", "login");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.uid, "10");
    EXPECT_FALSE(v.FieldUid("Username", "login").found);
    EXPECT_FALSE(v.FieldUid("totp", "login").found);
    EXPECT_FALSE(v.FieldUid("username", "").found);
    EXPECT_FALSE(v.FieldUid("username", "note").found);
    EXPECT_FALSE(v.FieldUid("username", "creditcard").found);
    EXPECT_FALSE(Vocabulary().FieldUid("username", "login").found);
}

TEST(GenerateFoldersMap, KeysFoldersByTheirWholePath)
{
    const Vocabulary v;
    // Parents are created along with their children: the first path makes Work and Work/Projects,
    // the second Home and Home/Projects. The third path already exists and adds nothing, which
    // leaves four.
    const FolderMap folders = v.GenerateFoldersMap({{"Work", "Projects"}, {"Home", "Projects"}, {"Work"}});
    ASSERT_EQ(folders.size(), 4u);
    const FolderEntry* work = folders.find({"Work"});
    const FolderEntry* workProjects = folders.find({"Work", "Projects"});
    const FolderEntry* home = folders.find({"Home"});
    const FolderEntry* homeProjects = folders.find({"Home", "Projects"});
    ASSERT_TRUE(work && workProjects && home && homeProjects);
    // puid holds the parent's uuid and is empty for a top-level folder.
    EXPECT_EQ(work->puid, "");
    EXPECT_EQ(workProjects->puid, work->uuid);
    EXPECT_EQ(homeProjects->puid, home->uuid);
    EXPECT_NE(workProjects->uuid, homeProjects->uuid);
    // A folder is found by its full path only, never by its last name.
    EXPECT_EQ(folders.find({"Projects"}), nullptr);
    EXPECT_EQ(folders.entries()[0].first, FolderPath{"Work"});

    // Checks the form of a version 4 UUID: 36 lower-case characters with the version digit at
    // index 14 and the variant, one of 8, 9, a or b, at index 19.
    for (const auto& [path, entry] : folders.entries()) {
        EXPECT_EQ(entry.uuid.size(), 36u);
        EXPECT_EQ(entry.uuid[14], '4');
        EXPECT_NE(std::string("89ab").find(entry.uuid[19]), std::string::npos);
        EXPECT_EQ(entry.uuid.find_first_not_of("0123456789abcdef-"), std::string::npos);
    }
    EXPECT_TRUE(v.GenerateFoldersMap({}).empty());
}

} // namespace
