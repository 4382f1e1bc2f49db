/*
 * Runs the KeePass importer on small XML exports and checks the resulting document, with a focus
 * on incomplete entries and oversized attachments. Each export is written to a temporary
 * directory, parsed, and judged by its JSON. The size tests build large attachments from zeros,
 * which compress to very little, and expect a regular error document when a limit is passed.
 */
#include "keepass/KeePass.h"
#include "utils/Base64.h"
#include "utils/Strings.h"
#include "utils/TimeText.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace ImportHelper;
using nlohmann::json;

namespace {

// The directory object must outlive the Parse call, which reads the file. Init comes first to give
// the importer its language and template table.
ParseResult parseResult(const std::string& xml)
{
    TempDirectory dir;
    KeePass importer;
    importer.Init("en", KeePass::templateTable());
    return importer.Parse(dir.write("export.xml", xml), "");
}

json parseWith(const std::string& xml) { return json::parse(parseResult(xml).document); }

TEST(KeePass, AnEntryMissingOptionalElementsDoesNotAbortTheImport)
{
    // In Etc zone names the sign is reversed: GMT-2 lies two hours east of UTC, which is where the
    // 7200 seconds below come from.
    ZoneOverride zone("Etc/GMT-2");
    // Taken before and after the import to bracket its moment, since the exact second cannot be
    // known.
    const int64_t before = nowSeconds();
    const json document = parseWith(R"(<KeePassFile><Meta/><Root><Group><Name>G</Name>
        <Entry><String><Key>Title</Key><Value>bare</Value></String>
               <String><Value>no key</Value></String>
               <String><Key>Password</Key></String>
               <Binary><Key>a.txt</Key></Binary></Entry>
        <Entry><Times><CreationTime>2020-01-01T00:00:00Z</CreationTime></Times>
               <History><Entry><String><Key>Password</Key><Value>old</Value></String></Entry></History>
               <String><Key>Password</Key><Value>new</Value></String></Entry>
        </Group></Root></KeePassFile>)");
    const int64_t after = nowSeconds();

    ASSERT_EQ(document["error"], false) << document.dump();
    ASSERT_EQ(document["items"].size(), 2u);
    const json& bare = document["items"][0];
    EXPECT_EQ(bare["title"], "bare");
    // The title is not repeated as a field, and neither a string without a key nor a password
    // without a value produces one.
    EXPECT_EQ(bare["fields"], json::array());
    // The Binary element names a file but has no value, so it gives no attachment.
    EXPECT_EQ(bare["attachments"], json::array());
    EXPECT_FALSE(bare.contains("updated_at"));
    // No creation time: the moment of the import, in the same local convention.
    EXPECT_GE(bare["createdAt"].get<int64_t>(), before - 7200);
    EXPECT_LE(bare["createdAt"].get<int64_t>(), after - 7200);

    // A version without a time gets the import's time too, not a failure.
    const json& password = document["items"][1]["fields"][0];
    EXPECT_EQ(password["value"], "new");
    ASSERT_EQ(password["history"].size(), 1u);
    EXPECT_EQ(password["history"][0]["value"], "old");
    EXPECT_GE(password["history"][0]["updated_at"].get<int64_t>(), before - 7200);
    // Midnight of 1 January 2020 is 1577836800 in UTC. The importer reads the clock time as local
    // despite the Z, and midnight two hours east of UTC comes 7200 seconds earlier.
    EXPECT_EQ(document["items"][1]["createdAt"], 1577836800 - 7200);
}

// Packs with the lowest effort, as the inputs run to many megabytes and only their unpacked size
// matters here.
std::string gzipped(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// Each entry is below the 64 MiB allowed for one attachment. Two make 100 MiB, and the third
// passes the 128 MiB total, although the only entry of the export has no attachment.
TEST(KeePass, PoolEntriesNoEntryRefersToStillCountAgainstTheTotal)
{
    // Three entries of 50 MiB each, none referred to: 150 MiB to unpack.
    const std::string packed = encodeBase64(gzipped(std::string(50u << 20, '\0')));
    std::string pool;
    for (int id = 0; id < 3; ++id)
        pool += "<Binary ID=\"" + std::to_string(id) + "\">" + packed + "</Binary>";
    const ParseResult result = parseResult("<KeePassFile><Meta><Binaries>" + pool +
                                           "</Binaries></Meta><Root><Group><Name>G</Name><Entry><String><Key>Title"
                                           "</Key><Value>t</Value></String></Entry></Group></Root></KeePassFile>");
    EXPECT_TRUE(result.failed);
    const json document = json::parse(result.document);
    EXPECT_EQ(document["error"], true);
    EXPECT_EQ(document["message"], "The file is too large to import (its attachments unpack to more than 128 MiB)");
}

TEST(KeePass, AnAttachmentThatUnpacksBeyondTheLimitEndsInTheErrorDocument)
{
    // One byte above the limit for a single attachment, so the per-attachment check must answer
    // and not the total.
    const std::string zeros(kMaxAttachmentBytes + 1, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&stream, zeros.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);

    // The Root is empty, so the failure arises from unpacking the pool itself and not from an
    // entry using it.
    const json document = parseWith("<KeePassFile><Meta><Binaries><Binary ID=\"0\">" + encodeBase64(packed) +
                                    "</Binary></Binaries></Meta><Root/></KeePassFile>");
    EXPECT_EQ(document["error"], true);
    EXPECT_EQ(document["message"], "An attachment is larger than 64 MiB when unpacked");
}

// Here the pool holds just 1 MiB, so only the copies made for the entries can exceed the total:
// 128 of them reach 128 MiB, and the export asks for 200.
TEST(KeePass, ManyReferencesToOneBinaryCountAgainstTheTotal)
{
    // 1 MiB of zeros, referenced 200 times: 200 MiB of attachments in all.
    const std::string zeros(1 << 20, '\0');
    std::string entries;
    for (int i = 0; i < 200; ++i)
        entries += "<Entry><Binary><Key>z.bin</Key><Value Ref=\"0\"/></Binary></Entry>";
    // Compressed="False" marks the content as plain, so it is Base64 without a gzip layer.
    const ParseResult result = parseResult(
        "<KeePassFile><Meta><Binaries><Binary ID=\"0\" Compressed=\"False\">" + encodeBase64(zeros) +
        "</Binary></Binaries></Meta><Root><Group><Name>G</Name>" + entries + "</Group></Root></KeePassFile>");
    EXPECT_TRUE(result.failed);
    // The message is the last member in byte order, so comparing the end of the text is enough and
    // the document need not be parsed.
    EXPECT_TRUE(endsWith(result.document, "\"message\":\"The attachments are too large to import (more than 128 MiB in "
                                          "all)\"}"));
}

} // namespace
