/*
 * Places the helper's socket in the user's runtime folder; without that folder there is no path.
 */
#include "HelloEndpoint.h"

#include "XdgFolders.h"

namespace Kelvra::Bridge {

std::optional<std::string> helloSocketPath()
{
    const auto folder = runtimeFolder();
    if (!folder)
        return std::nullopt;
    return *folder + "/" + HelloServiceName;
}

} // namespace Kelvra::Bridge
