#pragma once

#include <string>

namespace Kelvra {

// The trimmed domain of a trimmed address (see ThreadHandler_desktop::domainForUrl);
// the empty text for an empty address.
std::string domainOfUrl(const std::string& url, bool withPort);

} // namespace Kelvra
