/*
 * Runs the importer end to end: each test writes an export file into a temporary folder, imports
 * it through importExport and checks the JSON document that comes back. Every import gets a new
 * importer, so nothing carries over from one to the next. Attachments are looked for in an
 * "attachments" folder beside the export file, in a subfolder named by the item's uuid, so the
 * tests choose the uuid and the folder layout together.
 */
#include "onepasswordpif/OnePasswordPIF.h"
#include "onepasswordpif/AttachmentFolder.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ImportHelper;
using nlohmann::json;

namespace {

const char kUuid[] = "0123456789ABCDEF0123456789ABCDEF";

// Init comes first, as it hands over the language and the template table. json::parse throws on
// malformed text, so a broken document fails the test instead of yielding an empty value.
json importExport(const std::string& path)
{
    OnePasswordPIF importer;
    importer.Init("en", OnePasswordPIF::templateTable());
    return json::parse(importer.Parse(path, "").document);
}

std::string itemLine(const std::string& uuid, const std::string& contents = "{}")
{
    return "{\"uuid\":\"" + uuid +
           "\",\"typeName\":\"securenotes.SecureNote\",\"title\":\"t\",\"secureContents\":" + contents +
           "}\n***5642bee8-a5ff-11dc-8314-0800200c9a66***\n";
}

// The item must have an "attachments" key, because operator[] on a const json may not be used with
// a missing one.
std::vector<std::string> attachmentNames(const json& item)
{
    std::vector<std::string> names;
    for (const json& attachment : item["attachments"])
        names.push_back(attachment["name"]);
    return names;
}

TEST(OnePasswordPIF, AttachmentsNeverComeFromOutsideTheItemsFolder)
{
    TempDirectory dir;
    dir.write("outside/secret.txt", "not for the vault");
    dir.write("export/attachments/" + std::string(kUuid) + "/kept.txt", "kept");
    // The write above has already created this folder; symlink makes no parent folders, so the
    // links can only be placed after it.
    const std::filesystem::path item = dir.path() / "export/attachments" / kUuid;
    // A link to a file and one to a folder outside, inside the item's folder.
    ASSERT_EQ(symlink((dir.path() / "outside/secret.txt").c_str(), (item / "link.txt").c_str()), 0);
    ASSERT_EQ(symlink((dir.path() / "outside").c_str(), (item / "linked-folder").c_str()), 0);
    // An item whose whole folder is a link to outside.
    const std::string linkedUuid = "AAAA0000AAAA0000AAAA0000AAAA0000";
    ASSERT_EQ(symlink((dir.path() / "outside").c_str(), (dir.path() / "export/attachments" / linkedUuid).c_str()), 0);

    // Item 0 has a real folder and item 1 a linked one. "../../outside" climbs from
    // export/attachments to the folder holding secret.txt, ".." names the export folder itself,
    // and the last uuid ends in "/." and resolves to item 0's real folder, yet must yield nothing.
    const std::string path =
        dir.write("export/export.1pif", itemLine(kUuid) + itemLine(linkedUuid) + itemLine("../../outside") +
                                            itemLine("..") + itemLine(std::string(kUuid) + "/."));
    const json document = importExport(path);
    // Refused attachments do not fail the import: all five items still arrive, just without the
    // files.
    ASSERT_EQ(document["error"], false) << document.dump();
    ASSERT_EQ(document["items"].size(), 5u);
    EXPECT_EQ(attachmentNames(document["items"][0]), std::vector<std::string>{"kept.txt"});
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(document["items"][i]["attachments"], json::array()) << i;

    // The attachments folder itself as a link is not followed either.
    TempDirectory other;
    other.write("real/" + std::string(kUuid) + "/a.txt", "a");
    // Here the file and the item's folder are real and only the parent is a link, so a check of
    // the item's folder alone would let a.txt through.
    ASSERT_EQ(symlink((other.path() / "real").c_str(), (other.path() / "attachments").c_str()), 0);
    const json linked = importExport(other.write("export.1pif", itemLine(kUuid)));
    EXPECT_EQ(linked["items"][0]["attachments"], json::array());
}

// Letters, digits and hyphens pass; separators, dots, blanks and bytes outside ASCII do not. The
// last two cases mark the length limit: 64 characters are accepted, 65 refused.
TEST(OnePasswordPIF, FolderNamesTakenFromTheExportMustBePlain)
{
    const struct {
        const char* uuid;
        bool plain;
    } cases[] = {
        {"0123456789ABCDEF0123456789ABCDEF", true},
        {"c2c8a1e0-4d3b-4e8e-9b5e-0a1b2c3d4e5f", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"a.b", false},
        {"name with blank", false},
        {"\xc3\xa9", false},
        {"0123456789012345678901234567890123456789012345678901234567890123", true},
        {"01234567890123456789012345678901234567890123456789012345678901234", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAttachmentFolderName(c.uuid), c.plain) << c.uuid;
}

TEST(OnePasswordPIF, AnAttachmentOverTheLimitFailsTheImport)
{
    TempDirectory dir;
    // One byte over the limit is the smallest size that has to fail. The whole import then reports
    // an error naming the file, instead of dropping the attachment.
    const std::string big(kMaxAttachmentBytes + 1, 'x');
    dir.write("attachments/" + std::string(kUuid) + "/big.bin", big);
    const json document = importExport(dir.write("export.1pif", itemLine(kUuid)));
    EXPECT_EQ(document["error"], true);
    EXPECT_EQ(document["message"], "The attachment big.bin is larger than 64 MiB");
}

TEST(OnePasswordPIF, AnOverLongLineIsAnErrorALongOneIsNot)
{
    TempDirectory dir;
    const std::string note(1 << 20, 'n'); // far beyond what a 64 KiB line reader takes
    const json longLine =
        importExport(dir.write("long.1pif", itemLine("A1", "{\"notesPlain\":\"" + note + "\"}") + itemLine("A2")));
    ASSERT_EQ(longLine["error"], false);
    EXPECT_EQ(longLine["items"].size(), 2u);
    EXPECT_EQ(longLine["items"][0]["note"].get<std::string>().size(), note.size());

    const std::string huge(17 << 20, 'n');
    const json overLong = importExport(
        dir.write("huge.1pif", itemLine("A1") + itemLine("A2", "{\"notesPlain\":\"" + huge + "\"}") + itemLine("A3")));
    EXPECT_EQ(overLong["error"], true);
    EXPECT_EQ(overLong["message"], "Line 3 of the export is longer than 16 MiB");
}

// A six-digit number is split into year and month: 202512 gives 12/2025. The month is not
// range-checked, so 123456 gives 56/1234. Other numbers are printed with few digits, as 1000000
// becoming 1e+06 shows, and 202512.0 counts as the same number as 202512.
TEST(OnePasswordPIF, MonthYearValuesInTheirShortestForm)
{
    const struct {
        const char* v;
        const char* value;
    } cases[] = {
        {"202512", "12/2025"}, {"2025", "2025"},   {"202512.0", "12/2025"}, {"12.5", "12.5"},   {"1000000", "1e+06"},
        {"123456", "56/1234"}, {"-2025", "-2025"}, {"0.00001", "1e-05"},    {"0.001", "0.001"},
    };
    TempDirectory dir;
    for (const auto& c : cases) {
        const std::string contents =
            "{\"sections\":[{\"title\":\"s\",\"fields\":[{\"k\":\"monthYear\",\"t\":\"x\",\"v\":" + std::string(c.v) +
            "}]}]}";
        // The same file is overwritten on each pass, since opening it for writing truncates it.
        const json document = importExport(dir.write("m.1pif", itemLine("A1", contents)));
        ASSERT_EQ(document["error"], false) << c.v;
        EXPECT_EQ(document["items"][0]["fields"][1]["value"], c.value) << c.v;
    }
}

} // namespace

namespace {

TEST(OnePasswordPIF, FillerValuesAreDroppedOnlyFromUndesignatedEntries)
{
    // A password of "1" is a password; an undesignated "1" is a checkbox's value.
    TempDirectory dir;
    const std::string contents = R"({"fields":[{"designation":"password","type":"P","value":"1"},)"
                                 R"({"name":"agree","type":"T","value":"1"},{"name":"code","type":"T","value":"-"}]})";
    const json document = importExport(dir.write("f.1pif", itemLine("A1", contents)));
    // Both undesignated entries are gone, "1" as well as "-", and only the password is left.
    ASSERT_EQ(document["items"][0]["fields"].size(), 1u);
    EXPECT_EQ(document["items"][0]["fields"][0]["label"], "Password");
    EXPECT_EQ(document["items"][0]["fields"][0]["value"], "1");
    EXPECT_EQ(document["items"][0]["fields"][0]["sensitive"], 1);
}

} // namespace
