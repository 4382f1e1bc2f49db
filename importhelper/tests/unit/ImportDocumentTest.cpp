/*
 * Checks the JSON document an import ends in, for success and for failure. A test fills an
 * ImportDocument with folders and items, mostly from within the body passed to run, and run turns
 * an exception from that body into an error document. Settings made on the object decide how
 * folders and items are written.
 */
#include "importer/ImportDocument.h"
#include "utils/ImportFailure.h"

#include <gtest/gtest.h>

using namespace ImportHelper;
using nlohmann::json;

namespace {

TEST(ImportDocument, EmptySuccessHasErrorFoldersItems)
{
    ImportDocument document;
    const ParseResult result = document.run([] {});
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.document, "{\"error\":false,\"folders\":[],\"items\":[]}");
}

TEST(ImportDocument, FailureKeepsTheItemsMadeSoFar)
{
    ImportDocument document;
    FolderMap folders;
    folders.addPath({"Work"});
    const ParseResult result = document.run([&] {
        document.setFolders(folders);
        document.addItem({{"title", "one"}});
        document.addItem({{"title", "two"}});
        // Thrown after two items were added. They stay in the document, while the folders set
        // before are written as an empty list, which is the default after a failure.
        throw ImportFailure::text("Use: -ty login");
    });
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.document, "{\"details\":\"Use: -ty login\",\"error\":true,\"folders\":[],\"items\":[{\"title\":"
                               "\"one\"},{\"title\":\"two\"}],\"message\":\"Use: -ty login\"}");
}

TEST(ImportDocument, DetailsOfEachKindOfFailure)
{
    const auto errorOf = [](const std::function<void()>& body) {
        ImportDocument document;
        const ParseResult result = document.run(body);
        EXPECT_TRUE(result.failed);
        return json::parse(result.document);
    };
    const json open = errorOf([] { throw ImportFailure::pathError("open", "/x/y.csv", 2); });
    // The details keep the bare error number, while the message spells it out; 2 is ENOENT, hence
    // "No such file or directory".
    EXPECT_EQ(open["details"], (json{{"Op", "open"}, {"Path", "/x/y.csv"}, {"Err", 2}}));
    EXPECT_EQ(open["message"], "open /x/y.csv: No such file or directory");

    // An exception that is no ImportFailure still gives its what() text as message, but the
    // details are an empty object.
    const json other = errorOf([] { throw std::out_of_range("map::at"); });
    EXPECT_EQ(other["details"], json::object());
    EXPECT_EQ(other["message"], "map::at");

    // Even a thrown int, which has no what(), must end in an error document; its message is left
    // open here.
    const json unknown = errorOf([] { throw 5; });
    EXPECT_EQ(unknown["details"], json::object());
}

TEST(ImportDocument, FolderRecordsAndVariants)
{
    ImportDocument document;
    FolderMap folders;
    // A path of two names makes two records, the parent first, and the second refers to the first
    // by uuid.
    folders.addPath({"Work", "Mail"});
    document.setFolders(folders);
    // Items are then written as null instead of an empty list.
    document.setItemsNull(true);
    const json written = json::parse(document.run([] {}).document);
    ASSERT_EQ(written["folders"].size(), 2u);
    EXPECT_EQ(written["folders"][1]["title"], "Mail");
    EXPECT_EQ(written["folders"][1]["parent_uuid"], written["folders"][0]["uuid"]);
    EXPECT_TRUE(written["items"].is_null());

    ImportDocument keeping;
    // The two settings act on different outcomes: omitting drops the folders member after success,
    // while keeping writes both folders after a failure, even with omitting switched on.
    keeping.setKeepFoldersOnError(true);
    keeping.setOmitFolders(true);
    keeping.setFolders(folders);
    EXPECT_EQ(json::parse(keeping.run([] {}).document).contains("folders"), false);
    EXPECT_EQ(json::parse(keeping.run([] { throw ImportFailure::text("x"); }).document)["folders"].size(), 2u);
}

} // namespace
