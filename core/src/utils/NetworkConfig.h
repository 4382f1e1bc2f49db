#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Kelvra {

// The network settings every request obeys: proxy mode and server, its credentials and an
// optional CA bundle. Readers return copies under a lock, so a request never sees a text
// half replaced by a setter on another thread.
class NetworkConfig {
public:
    static constexpr int kManualProxy = 2;

    static NetworkConfig& getInstance();

    // Applies the "net_config" object; true when its proxy group was applied.
    bool setFromJson(const nlohmann::json& settings);

    // While false no request goes out: each one answers a transfer failure at once.
    bool isEnabled() const;
    void setEnabled(bool enabled);
    std::uint16_t getProxyPort() const;
    std::string getProxyUsername() const;
    std::string getProxyPassword() const;
    std::string getProxyHostname() const;
    int getProxyProtocol() const;
    int getProxyType() const;
    std::string getCaCertPath() const;

    void setProxyUsername(const std::string& username);
    void setProxyPassword(const std::string& password);
    void setProxyCredentials(const std::string& username, const std::string& password);

    NetworkConfig() = default;
    NetworkConfig(const NetworkConfig&) = delete;
    NetworkConfig& operator=(const NetworkConfig&) = delete;

private:
    mutable std::mutex mutex_;
    bool enabled_ = true;
    std::uint16_t proxyPort_ = 80;
    std::string proxyUsername_;
    std::string proxyPassword_;
    std::string proxyHostname_;
    int proxyProtocol_ = 0;
    int proxyType_ = 0;
    std::string caCertPath_;
};

} // namespace Kelvra
