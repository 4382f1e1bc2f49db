#include "utils/ExportFileName.h"

#include "../cmd/CmdTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using Kelvra::exportFileName;
using Kelvra::isInsideFolder;

TEST(ExportFileName, NamesFromVaultDataBecomeOneComponent)
{
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "___.._.bashrc"},
        {"/etc/passwd", "_etc_passwd"},
        {"a\\b", "a_b"},
        {"..", "__"},
        {".", "_"},
        {"", "_"},
        {"   ", "_"},
        {".hidden", "_hidden"},
        {std::string("nul\0byte", 8), "nul_byte"},
        {"line\nbreak", "line_break"},
        {"  spaced  ", "spaced"},
        {"Ключ.txt", "Ключ.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exportFileName(c.name), c.expected) << c.name;
}

TEST(ExportFileName, LongNamesAreCutWithoutSplittingACharacter)
{
    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "ж"; // two bytes each
    const std::string cut = exportFileName(name);
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ(cut.size() % 2, 0u);
    EXPECT_EQ(exportFileName(std::string(300, 'a')).size(), 255u);
}

TEST(ExportFileName, InsideFolderFollowsLinks)
{
    CmdTest::TempDir dir;
    std::filesystem::create_directories(dir / "out/sub");
    std::filesystem::create_directories(dir / "elsewhere");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "out/link");
    EXPECT_TRUE(isInsideFolder(dir / "out/sub/file", dir / "out"));
    EXPECT_TRUE(isInsideFolder(dir / "out/new/file", dir / "out/"));
    EXPECT_FALSE(isInsideFolder(dir / "out/../elsewhere/file", dir / "out"));
    EXPECT_FALSE(isInsideFolder(dir / "out/link/file", dir / "out"));
    EXPECT_FALSE(isInsideFolder(dir / "out", dir / "out"));
}
