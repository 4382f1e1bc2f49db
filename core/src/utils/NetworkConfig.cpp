/*
 * Keeps the process-wide proxy and CA settings behind one mutex. Settings arrive as JSON through
 * setFromJson or one by one through the setters, and each getter locks just long enough to copy
 * its value. Because every getter locks separately, two successive calls may see values from
 * before and after an update.
 */
#include "utils/NetworkConfig.h"

#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace Kelvra {
namespace {

// A value of the wrong type keeps the member as it was, so a bad settings file cannot
// half-apply a proxy group by throwing midway.
void readText(const nlohmann::json& group, const char* key, std::string& member)
{
    auto it = group.find(key);
    if (it == group.end())
        return;
    // The log call runs while setFromJson holds the settings mutex, so a log callback must not
    // call back into NetworkConfig.
    if (it->is_string())
        member = it->get<std::string>();
    else
        KLOG(LogDebug, "NetworkConfig") << "ignoring" << key << "that is not a text";
}

// The range test comes before the cast, so a value is refused rather than cut to fit: for the
// 16-bit port, 70000 exceeds 65535 and the old port stays. A fraction such as 8080.5 is not an
// integer and is ignored too.
template <typename T>
void readNumber(const nlohmann::json& group, const char* key, T& member)
{
    auto it = group.find(key);
    if (it == group.end())
        return;
    if (it->is_number_integer()) {
        const auto value = it->get<long long>();
        if (value >= static_cast<long long>(std::numeric_limits<T>::min()) &&
            value <= static_cast<long long>(std::numeric_limits<T>::max())) {
            member = static_cast<T>(value);
            return;
        }
    }
    KLOG(LogDebug, "NetworkConfig") << "ignoring" << key << "that is not a number in range";
}

} // namespace

NetworkConfig& NetworkConfig::getInstance()
{
    static NetworkConfig instance;
    return instance;
}

bool NetworkConfig::setFromJson(const nlohmann::json& settings)
{
    if (!settings.is_object())
        return false;
    auto group = settings.find("proxy_info_object");
    // A missing or empty group returns before anything changes, and the CA path beside it is then
    // not read either.
    if (group == settings.end() || !group->is_object() || group->empty())
        return false;

    // Held across all the reads, so no getter runs while the group is partly applied. Absent keys
    // keep their present values, and the result is true even if single entries were ignored.
    std::lock_guard<std::mutex> lock(mutex_);
    readText(*group, "proxy_hostname", proxyHostname_);
    readNumber(*group, "proxy_port", proxyPort_);
    readNumber(*group, "proxy_type", proxyType_);
    readNumber(*group, "proxy_protocol", proxyProtocol_);
    readText(*group, "proxy_username", proxyUsername_);
    readText(*group, "proxy_password", proxyPassword_);
    readText(settings, "net_config_ca_cert_path", caCertPath_);
    return true;
}

bool NetworkConfig::isEnabled() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return enabled_;
}

void NetworkConfig::setEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = enabled;
}

std::uint16_t NetworkConfig::getProxyPort() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return proxyPort_;
}

std::string NetworkConfig::getProxyUsername() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return proxyUsername_;
}

std::string NetworkConfig::getProxyPassword() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return proxyPassword_;
}

std::string NetworkConfig::getProxyHostname() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return proxyHostname_;
}

int NetworkConfig::getProxyProtocol() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return proxyProtocol_;
}

int NetworkConfig::getProxyType() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return proxyType_;
}

std::string NetworkConfig::getCaCertPath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return caCertPath_;
}

void NetworkConfig::setProxyUsername(const std::string& username)
{
    std::lock_guard<std::mutex> lock(mutex_);
    proxyUsername_ = username;
}

void NetworkConfig::setProxyPassword(const std::string& password)
{
    std::lock_guard<std::mutex> lock(mutex_);
    proxyPassword_ = password;
}

// One lock covers both writes, so two concurrent callers cannot leave one's username paired with
// the other's password.
void NetworkConfig::setProxyCredentials(const std::string& username, const std::string& password)
{
    std::lock_guard<std::mutex> lock(mutex_);
    proxyUsername_ = username;
    proxyPassword_ = password;
}

} // namespace Kelvra
