// A folder of the file system as the remote.
#include "SyncTestSupport.h"

#include "sync/SyncUtils.h"
#include "sync/adapter/FolderAdaptor.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace Kelvra;

namespace {

nlohmann::json parsed(const std::string& text) { return nlohmann::json::parse(text); }

// The stream is a temporary that closes at the end of the statement, so the whole file is on disk
// before the adaptor reads it. An existing file is replaced, not appended to.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class FolderRemote : public ::testing::Test {
protected:
    void SetUp() override
    {
        Utility::setDeletionRoot(local.path());
        // The adaptor takes its folder from auth_result_url. The fixture never creates "drive"
        // itself, yet the first test expects the root below it to exist already.
        adaptor.setAuthentication(nlohmann::json{{"auth_result_url", remote.path() + "drive"}}.dump());
    }
    void TearDown() override { Utility::setDeletionRoot(""); }

    TestSupport::TempDir remote, local;
    FolderAdaptor adaptor;
};

TEST_F(FolderRemote, UploadMetadataAndDownloadAgreeOnTheRevision)
{
    EXPECT_EQ(adaptor.rootPath(), remote.path() + "drive/Kelvra/");
    EXPECT_TRUE(Utility::pathExists(adaptor.rootPath()));

    const auto missing = parsed(adaptor.getFileMeta(8, "/vault.kelvradbsync"));
    // A missing file under an existing root is 404. The same query with the root gone gives -977
    // at the end of FailuresCarryTheirCodes, so a caller can tell an absent file from absent
    // storage.
    EXPECT_EQ(missing["error_code"], 404);
    EXPECT_EQ(missing["error_state"], 4);

    writeFile(local / "up", "vault bytes");
    const auto up = parsed(adaptor.upload(2, "/vault.kelvradbsync", local / "up"));
    // Success is recognised by the absence of error_code. The check is fatal because the revision
    // in this reply is the reference for the comparisons below.
    ASSERT_FALSE(up.contains("error_code")) << up;
    const auto meta = parsed(adaptor.getFileMeta(8, "/vault.kelvradbsync"));
    EXPECT_EQ(meta["revision"], up["revision"]);

    const auto down = parsed(adaptor.download(8, "/vault.kelvradbsync", local / "down"));
    EXPECT_EQ(down["revision"], up["revision"]);
    // Binary mode and istreambuf_iterator keep each byte as stored; a formatted istream_iterator
    // would skip the space in "vault bytes".
    std::ifstream in(local / "down", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "vault bytes");
}

// Another device's file written in the same second is another revision; the same bytes again are not.
TEST_F(FolderRemote, TheRevisionTellsFilesOfOneSecondApart)
{
    const std::string target = adaptor.rootPath() + "vault.kelvradbsync";
    // Uploads the bytes, pins the file's time and returns the revision the adaptor then reports.
    // Both device texts are 13 bytes long, so size and time are equal in all three calls and only
    // the content can make the revisions differ.
    const auto revisionAt = [&](const std::string& bytes) {
        writeFile(local / "up", bytes);
        // This must stay an EXPECT: a fatal gtest assertion returns without a value, which does
        // not compile in a lambda that returns a string.
        EXPECT_FALSE(parsed(adaptor.upload(2, "/vault.kelvradbsync", local / "up")).contains("error_code"));
        // The time is set after the upload and before the query. The revision is therefore read
        // with getFileMeta, since the upload's own reply was made while the file still had its
        // real time.
        std::filesystem::last_write_time(target, std::filesystem::file_time_type(std::chrono::seconds(0)));
        return parsed(adaptor.getFileMeta(8, "/vault.kelvradbsync"))["revision"].get<std::string>();
    };
    const std::string first = revisionAt("from device A");
    EXPECT_NE(revisionAt("from device B"), first);
    // Device A's bytes go up again after B's, so equality here shows that the revision does not
    // count uploads.
    EXPECT_EQ(revisionAt("from device A"), first);
}

TEST_F(FolderRemote, FailuresCarryTheirCodes)
{
    EXPECT_EQ(parsed(adaptor.download(8, "/absent.kelvraattach", local / "x"))["error_code"], 404);
    const auto noLocal = parsed(adaptor.upload(2, "/a.kelvraattach", local / "absent"));
    EXPECT_EQ(noLocal["error_code"], kLocalFileMissing);
    EXPECT_EQ(noLocal["error_state"], 8);
    // A path that climbs out of the root names nothing.
    EXPECT_EQ(parsed(adaptor.download(8, "/../../etc/passwd", local / "x"))["error_code"], 404);

    // This takes the adaptor's root away along with its parent, while the adaptor keeps its
    // settings.
    std::filesystem::remove_all(remote.path() + "drive");
    EXPECT_EQ(parsed(adaptor.getFileMeta(8, "/vault.kelvradbsync"))["error_code"], -977);
}

// Without a root folder nothing is read or written anywhere.
// Removing deletes the file; a file that is not there counts as removed, and a folder is refused.
TEST_F(FolderRemote, RemoveDeletesAFileAndRefusesAFolder)
{
    writeFile(local / "up", "attachment bytes");
    ASSERT_FALSE(parsed(adaptor.upload(2, "/a.kelvraattach", local / "up")).contains("error_code"));
    EXPECT_EQ(adaptor.remove(2, "/a.kelvraattach"), "{}");
    EXPECT_FALSE(Utility::isFile(adaptor.rootPath() + "a.kelvraattach"));
    // Removal can be repeated: the second call finds no file and still answers "{}", so a caller
    // may retry without checking first.
    EXPECT_EQ(adaptor.remove(2, "/a.kelvraattach"), "{}");
    // The folder is empty on purpose, because std::filesystem::remove would delete an empty folder
    // as readily as a file. The refusal has to come from a check of what the path is.
    std::filesystem::create_directory(adaptor.rootPath() + "folder");
    EXPECT_EQ(parsed(adaptor.remove(2, "/folder"))["error_code"], 404);
    EXPECT_TRUE(Utility::pathExists(adaptor.rootPath() + "folder"));
}

TEST(FolderRemoteWithoutRoot, RefusesEveryTransfer)
{
    TestSupport::TempDir local;
    FolderAdaptor adaptor;
    // The source file exists, so the upload below cannot fail with kLocalFileMissing; the -977
    // comes from the root that was never set.
    writeFile(local / "up", "x");
    EXPECT_EQ(parsed(adaptor.upload(2, "/vault.kelvradbsync", local / "up"))["error_code"], -977);
    EXPECT_EQ(parsed(adaptor.getFileMeta(8, "/vault.kelvradbsync"))["error_code"], -977);
    EXPECT_FALSE(adaptor.clearAllDataFromAdaptor());
}

TEST_F(FolderRemote, ClearingRemovesOnlyTheProgramsFiles)
{
    writeFile(local / "f", "x");
    adaptor.upload(2, "/vault.kelvradbsync", local / "f");
    adaptor.upload(2, "/0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a69.kelvraattach", local / "f");
    // This file goes through the same adaptor as the two above, so it survives because of its name
    // and not because of who wrote it.
    adaptor.upload(2, "/notes.txt", local / "f");
    adaptor.createFolder(8, "/sub");
    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor());
    EXPECT_FALSE(Utility::isFile(adaptor.rootPath() + "vault.kelvradbsync"));
    EXPECT_FALSE(Utility::isFile(adaptor.rootPath() + "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a69.kelvraattach"));
    EXPECT_TRUE(Utility::isFile(adaptor.rootPath() + "notes.txt"));
    EXPECT_TRUE(Utility::pathExists(adaptor.rootPath() + "sub"));
}

TEST(RemoteFactory, MapsTypeIdsToAdaptors)
{
    // Ids 1 and 8 lead to an adaptor that reports 8, so getRemoteType does not always give back
    // the id that was asked for.
    const struct {
        int id, reported;
    } made[] = {{1, 8}, {8, 8}, {10, 10}};
    for (const auto& c : made) {
        auto remote = SyncUtils::createRemote(c.id, R"({"auth_result_url":"/nonexistent-kelvra"})");
        // Fatal because the next line dereferences the adaptor; an id without one gives a null
        // pointer, as the loop at the end of this test expects.
        ASSERT_TRUE(remote) << c.id;
        EXPECT_EQ(remote->getRemoteType(), c.reported);
    }
    EXPECT_EQ(SyncUtils::createRemote(10, "{}")->getRemoteName(), "WLan");
    for (int id : {0, 7, 11, 15, -1})
        EXPECT_FALSE(SyncUtils::createRemote(id, "{}")) << id;
}

TEST(RemoteFactory, UserInformationByTypeId)
{
    EXPECT_EQ(SyncUtils::getUserInformationForRemoteID(13, "{}"), "{}");
    EXPECT_EQ(SyncUtils::getUserInformationForRemoteID(99, "{}"), "{}");
    for (int id : {1, 8, 10, 11})
        EXPECT_EQ(SyncUtils::getUserInformationForRemoteID(id, "{}"), "") << id;
    EXPECT_EQ(SyncUtils::getAuthLinkForRemoteID(8, nlohmann::json::object()), "");
}

TEST(RemoteFactory, AccountCheckEventsCarryTheErrorNumber)
{
    // The number is built from 9, 10 and 401: 9 * 100000 + 10 * 1000 + 401 = 910401. Other keys of
    // the reply, such as "x", are kept.
    const auto failed = parsed(SyncUtils::webDAVAuthEventData(R"({"error_code":401,"result":false,"x":"y"})"));
    EXPECT_EQ(failed["sync_error_code_new"], 910401);
    EXPECT_EQ(failed["x"], "y");
    // Without an error_code the text comes back unchanged. Its keys are in alphabetical order and
    // without spaces, so the comparison also holds for text that nlohmann parsed and dumped again.
    const std::string fine = R"({"auth_info":{"url":"u"},"result":true})";
    EXPECT_EQ(SyncUtils::webDAVAuthEventData(fine), fine);

    // The sign of the code is dropped and it fills three digits: 14, 10 and -5 give 1410005.
    const auto wifi = parsed(SyncUtils::wifiSyncAuthEventData(R"({"error_code":-5})", "v", "s", "n"));
    EXPECT_EQ(wifi["sync_error_code_new"], 1410005);
    EXPECT_EQ(wifi["vault_uuid"], "v");
    EXPECT_EQ(wifi["wifisync_server_uuid"], "s");
    EXPECT_EQ(wifi["wifisync_server_name"], "n");
}

} // namespace
