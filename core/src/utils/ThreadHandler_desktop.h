#pragma once

#include <string>

namespace Kelvra {

// Platform questions answered through Qt.
class ThreadHandler_desktop {
public:
    // The domain that keys site matching: with `withPort` the host (":" and the port when the
    // address names one), else the registrable domain of the host. Hosts are in their
    // ASCII-compatible form. A text without "://" is read as an https address.
    static std::string domainForUrl(const std::string& url, bool withPort);
};

} // namespace Kelvra
