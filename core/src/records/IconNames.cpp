/*
 * Gives the short name of a built-in site image when its .png exists in the asset folder.
 */
#include "records/IconNames.h"

#include "utils/Config.h"
#include "utils/Utility.h"

namespace Kelvra {

namespace {

bool isOneFileName(const std::string& name)
{
    // The leading dot test also refuses "." and "..", and a zero byte would end the path early in
    // C file calls.
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

std::string builtInWebIconName(const std::string& name)
{
    if (!isOneFileName(name))
        return std::string();
    const std::string path = Config::getInstance().getItemIconsPath() + "web/" + name + ".png";
    return Utility::isFile(path) ? "web/" + name : std::string();
}

} // namespace Kelvra
