/*
 * Chooses a proxy for one transfer and writes it into the curl handle. A manual proxy comes wholly
 * from NetworkConfig; otherwise the system is asked about the URL and the first entry of its JSON
 * list is used.
 */
#include "utils/ProxySelection.h"

#include "utils/Log.h"
#include "utils/NetworkConfig.h"
#include "utils/ThreadHandler_desktop.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

void applyProxySettings(CURL* handle, const std::string& url, bool withLogLines)
{
    const NetworkConfig& net = NetworkConfig::getInstance();
    if (net.getProxyType() == NetworkConfig::kManualProxy) {
        if (withLogLines) {
            KLOG(LogInfo, "HTTP") << "Using MANUAL Proxy";
        }
        // The getters return temporaries, which is fine here because libcurl copies string options
        // during the call.
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, net.getProxyUsername().c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, net.getProxyPassword().c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPORT, static_cast<long>(net.getProxyPort()));
        curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(net.getProxyProtocol()));
        curl_easy_setopt(handle, CURLOPT_PROXY, net.getProxyHostname().c_str());
        // Lets libcurl pick among the authentication methods the proxy offers.
        curl_easy_setopt(handle, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
        return;
    }

    if (withLogLines) {
        KLOG(LogInfo, "HTTP") << "Using AUTO Proxy detection";
    }
    const nlohmann::json proxies = nlohmann::json::parse(ThreadHandler_desktop::instance().systemProxyForUrl(url));
    if (!proxies.is_array())
        throw std::runtime_error("system proxy answer is not a list");
    // An empty list leaves the handle's proxy options as they were.
    if (proxies.empty())
        return;
    const nlohmann::json& first = proxies.at(0);
    // The fallback applies to a missing key; a value of the wrong type throws. Reading all four
    // before the first option is set keeps such a throw from leaving the handle half configured.
    // For [{"port":3128}] the port is 3128 and the rest comes from NetworkConfig.
    const std::string host = first.value("hostname", net.getProxyHostname());
    const long port = first.value("port", static_cast<long>(net.getProxyPort()));
    const std::string user = first.value("username", net.getProxyUsername());
    const std::string password = first.value("password", net.getProxyPassword());

    curl_easy_setopt(handle, CURLOPT_PROXY, host.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXYPORT, port);
    if (!user.empty() && !password.empty()) {
        curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, user.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, password.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_PROXYTYPE, static_cast<long>(net.getProxyProtocol()));
}

} // namespace Kelvra
