/*
 * Maps package addresses to file paths, and installs a voice-command file after checking its size,
 * its XML and its root element. The bytes that were parsed are the ones written, so the source is
 * not read a second time.
 */
#include "VoiceCommands.h"

#include "Files.h"

#include <cstring>
#include <tinyxml2.h>

namespace Kelvra::Bridge {
namespace {

constexpr const char* PackageScheme = "ms-appx:///";
constexpr std::size_t MaxDefinitionSize = 1024 * 1024;

bool isSafeRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    std::size_t start = 0;
    // The <= lets a trailing slash count as an empty last part: for "a/" the second round starts
    // at 2, equal to the size, and is refused. For "a" the next start is 2, past the size of 1,
    // and the loop ends.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::optional<std::string> resolvePackageUri(const std::string& uri, const std::string& installedLocation)
{
    const std::size_t schemeLength = std::strlen(PackageScheme);
    if (uri.compare(0, schemeLength, PackageScheme) != 0)
        return std::nullopt;
    const std::string relative = uri.substr(schemeLength);
    // An embedded NUL would cut the path short in C file calls, so that they open something other
    // than what was checked.
    if (!isSafeRelativePath(relative) || relative.find('\0') != std::string::npos)
        return std::nullopt;
    return installedLocation + "/" + relative;
}

bool installVoiceCommandDefinitions(const std::string& sourceFile, const std::string& targetFolder)
{
    const auto content = readSmallFile(sourceFile, MaxDefinitionSize);
    if (!content)
        return false;
    tinyxml2::XMLDocument document;
    if (document.Parse(content->data(), content->size()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::strcmp(root->Name(), "VoiceCommands") != 0)
        return false;
    const std::string folder = targetFolder + "/VoiceCommands";
    const auto slash = sourceFile.find_last_of('/');
    const std::string name = slash == std::string::npos ? sourceFile : sourceFile.substr(slash + 1);
    return makeFolders(folder, 0700) && replaceFile(folder + "/" + name, *content, 0600);
}

} // namespace Kelvra::Bridge
