// The folder remote replaces files whole and removes what it is asked to remove.
#include "AdapterTestSupport.h"

#include "sync/adapter/FolderAdaptor.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Kelvra;
using namespace AdapterTest;

namespace {

class FolderReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        adaptor.setAuthentication(nlohmann::json{{"auth_result_url", remote.path() + "r"}}.dump());
    }

    TestSupport::TempDir remote, local;
    FolderAdaptor adaptor;
};

} // namespace

// Another device that has the old copy open keeps reading the old copy whole: the new one is
// written under a temporary name and renamed over it, never written into it.
TEST_F(FolderReplace, UploadRenamesACompleteCopyOverTheOldOne)
{
    const std::string remoteFile = adaptor.rootPath() + "vault.kelvradbsync";
    writeFile(local / "a", std::string(100000, 'a'));
    ASSERT_FALSE(parsed(adaptor.upload(8, "/vault.kelvradbsync", local / "a")).contains("error_code"));
    std::ifstream reader(remoteFile, std::ios::binary);

    writeFile(local / "b", "short new copy");
    ASSERT_FALSE(parsed(adaptor.upload(8, "/vault.kelvradbsync", local / "b")).contains("error_code"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), std::string(100000, 'a'));
    EXPECT_EQ(readFile(remoteFile), "short new copy");
    for (const auto& entry : std::filesystem::directory_iterator(adaptor.rootPath()))
        EXPECT_EQ(entry.path().filename(), "vault.kelvradbsync") << "no temporary file is left behind";

    // The download side too: the local copy is replaced whole.
    writeFile(local / "down", "old local copy");
    std::ifstream localReader(local / "down", std::ios::binary);
    ASSERT_FALSE(parsed(adaptor.download(8, "/vault.kelvradbsync", local / "down")).contains("error_code"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(localReader), {}), "old local copy");
    EXPECT_EQ(readFile(local / "down"), "short new copy");
}

TEST_F(FolderReplace, RemoveDeletesTheFile)
{
    writeFile(local / "a", "attachment");
    const std::string name = "0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a69.kelvraattach";
    ASSERT_FALSE(parsed(adaptor.upload(8, "/" + name, local / "a")).contains("error_code"));
    EXPECT_EQ(adaptor.remove(8, "/" + name), "{}");
    EXPECT_FALSE(Utility::isFile(adaptor.rootPath() + name));
    EXPECT_EQ(adaptor.remove(8, "/" + name), "{}") << "a file that is gone counts as removed";

    adaptor.createFolder(8, "/sub");
    const auto folder = parsed(adaptor.remove(8, "/sub"));
    EXPECT_EQ(folder["error_code"], 404) << "folders are not removed";
    EXPECT_EQ(folder["error_state"], 9);
    EXPECT_EQ(parsed(adaptor.remove(8, "/../outside"))["error_code"], 404);

    std::filesystem::remove_all(remote.path() + "r");
    EXPECT_EQ(parsed(adaptor.remove(8, "/" + name))["error_code"], -977);
}
