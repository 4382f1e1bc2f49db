/*
 * Puts trimming around the domain lookup of ThreadHandler_desktop and answers an empty address
 * without calling it.
 */
#include "utils/DomainOfUrl.h"

#include "utils/ThreadHandler_desktop.h"
#include "utils/Utility.h"

namespace Kelvra {

std::string domainOfUrl(const std::string& url, bool withPort)
{
    if (url.empty())
        return {};
    return Utility::trim(ThreadHandler_desktop::domainForUrl(Utility::trim(url), withPort));
}

} // namespace Kelvra
