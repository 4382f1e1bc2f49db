#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

struct SystemProxyEntry {
    std::string hostname;
    std::string username;
    std::string password;
    std::uint16_t port = 0;
};

// Platform questions answered through Qt. On Linux the system proxy configuration is the
// environment (http_proxy, https_proxy, no_proxy), which Qt reads for each address.
class ThreadHandler_desktop {
public:
    // Created on first use; the first use switches Qt's proxy lookup to the system configuration.
    static ThreadHandler_desktop& instance();

    // The system's proxies for `url`, in the system's order; "no proxy" answers are left out.
    std::vector<SystemProxyEntry> systemProxiesForUrl(const std::string& url) const;
    // The same as a JSON array of {"hostname", "port", "username", "password"} objects.
    std::string systemProxyForUrl(const std::string& url) const;

    // The domain that keys site matching: with `withPort` the host (":" and the port when the
    // address names one), else the registrable domain of the host. Hosts are in their
    // ASCII-compatible form. A text without "://" is read as an https address.
    static std::string domainForUrl(const std::string& url, bool withPort);

    ThreadHandler_desktop(const ThreadHandler_desktop&) = delete;
    ThreadHandler_desktop& operator=(const ThreadHandler_desktop&) = delete;

private:
    ThreadHandler_desktop();
};

} // namespace Kelvra
