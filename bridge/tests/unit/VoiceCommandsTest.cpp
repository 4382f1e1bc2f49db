/*
 * Checks how a package address is turned into a file path and which voice command documents are
 * installed. A refused address yields no value; a refused document yields false and must leave no
 * file behind.
 */
#include "VoiceCommands.h"

#include "Files.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace Kelvra::Bridge;

TEST(VoiceCommands, ResolvesOnlyAddressesInsideThePackage)
{
    const struct {
        const char* uri;
        const char* file;
    } cases[] = {
        {"ms-appx:///Resources/KelvraVoiceCommands.xml", "/pkg/Resources/KelvraVoiceCommands.xml"},
        {"ms-appx:///a.xml", "/pkg/a.xml"},
        {"ms-appx:///../etc/passwd", nullptr},
        {"ms-appx:///Resources/../../x", nullptr},
        {"ms-appx:////etc/passwd", nullptr},
        {"ms-appx:///Resources//x", nullptr},
        {"ms-appx:///", nullptr},
        {"ms-appdata:///local/x.xml", nullptr},
        {"file:///etc/passwd", nullptr},
    };
    for (const auto& c : cases) {
        const auto file = resolvePackageUri(c.uri, "/pkg");
        EXPECT_EQ(file.value_or("(refused)"), c.file ? c.file : "(refused)") << c.uri;
    }
}

TEST(VoiceCommands, InstallsOnlyDefinitionDocuments)
{
    const std::string definitions =
        "<?xml version=\"1.0\"?>\n<VoiceCommands xmlns=\"x\"><CommandSet/></VoiceCommands>\n";
    const struct {
        const char* content; // nullptr: no source file
        bool installed;
        const char* what;
    } cases[] = {
        {definitions.c_str(), true, "definitions"},
        {"<Other/>", false, "another document"},
        {"<VoiceCommands>", false, "not well-formed"},
        {"", false, "empty"},
        {nullptr, false, "missing"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        if (c.content)
            folder.write("Defs.xml", c.content);
        // The data folder does not exist beforehand, so a successful install has to create it and
        // the folder below it.
        EXPECT_EQ(installVoiceCommandDefinitions(folder.file("Defs.xml"), folder.file("data")), c.installed) << c.what;
        // The disk is checked apart from the return value, so a partial copy of a refused document
        // would be noticed. The limit of 1 MiB is far above these texts.
        const auto copy = readSmallFile(folder.file("data/VoiceCommands/Defs.xml"), 1 << 20);
        EXPECT_EQ(copy.has_value(), c.installed) << c.what;
        if (copy) {
            EXPECT_EQ(*copy, c.content);
        }
    }
}
