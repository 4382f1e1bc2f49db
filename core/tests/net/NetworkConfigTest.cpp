#include "utils/NetworkConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Kelvra;
using nlohmann::json;

namespace {

struct Snapshot {
    int type, protocol;
    unsigned port;
    std::string host, user, password, ca;
    bool operator==(const Snapshot& o) const
    {
        return type == o.type && protocol == o.protocol && port == o.port && host == o.host && user == o.user &&
               password == o.password && ca == o.ca;
    }
};

Snapshot snapshot(const NetworkConfig& c)
{
    return {c.getProxyType(),     c.getProxyProtocol(), c.getProxyPort(), c.getProxyHostname(),
            c.getProxyUsername(), c.getProxyPassword(), c.getCaCertPath()};
}

std::ostream& operator<<(std::ostream& os, const Snapshot& s)
{
    return os << "type " << s.type << " protocol " << s.protocol << " port " << s.port << " host '" << s.host
              << "' user '" << s.user << "' ca '" << s.ca << "'";
}

const json kFullGroup = {{"proxy_info_object",
                          {{"proxy_hostname", "proxy.local"},
                           {"proxy_port", 3128},
                           {"proxy_type", 2},
                           {"proxy_protocol", 5},
                           {"proxy_username", "u"},
                           {"proxy_password", "p"}}},
                         {"net_config_ca_cert_path", "/etc/ca.pem"}};

TEST(NetworkConfigTest, FreshInstance)
{
    NetworkConfig c;
    EXPECT_TRUE(c.isEnabled());
    EXPECT_EQ(snapshot(c), (Snapshot{0, 0, 80, "", "", "", ""}));
}

TEST(NetworkConfigTest, SettingsObjects)
{
    const Snapshot full{2, 5, 3128, "proxy.local", "u", "p", "/etc/ca.pem"};
    struct Case {
        const char* name;
        json settings;
        bool applied;
        Snapshot after; // starting from the full group above
    };
    const Case cases[] = {
        {"only the proxy type changes",
         {{"proxy_info_object", {{"proxy_type", 0}}}},
         true,
         {0, 5, 3128, "proxy.local", "u", "p", "/etc/ca.pem"}},
        {"ca path without proxy group changes nothing", {{"net_config_ca_cert_path", "/other"}}, false, full},
        {"ca path with empty proxy group changes nothing",
         {{"proxy_info_object", json::object()}, {"net_config_ca_cert_path", "/other"}},
         false,
         full},
        {"null proxy group", {{"proxy_info_object", nullptr}}, false, full},
        {"not an object", json::array({1, 2}), false, full},
        {"empty ca path clears it",
         {{"proxy_info_object", {{"proxy_port", 8080}}}, {"net_config_ca_cert_path", ""}},
         true,
         {2, 5, 8080, "proxy.local", "u", "p", ""}},
        {"wrong types are ignored one by one",
         {{"proxy_info_object", {{"proxy_port", "8080"}, {"proxy_hostname", 7}, {"proxy_username", "v"}}}},
         true,
         {2, 5, 3128, "proxy.local", "v", "p", "/etc/ca.pem"}},
        {"port out of range is ignored", {{"proxy_info_object", {{"proxy_port", 70000}}}}, true, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkConfig config;
        ASSERT_TRUE(config.setFromJson(kFullGroup));
        ASSERT_EQ(snapshot(config), full);
        EXPECT_EQ(config.setFromJson(c.settings), c.applied);
        EXPECT_EQ(snapshot(config), c.after);
    }
}

TEST(NetworkConfigTest, CredentialWriters)
{
    NetworkConfig c;
    c.setProxyCredentials("alice", "one");
    EXPECT_EQ(c.getProxyUsername(), "alice");
    EXPECT_EQ(c.getProxyPassword(), "one");
    c.setProxyPassword("two");
    c.setProxyUsername("bob");
    EXPECT_EQ(c.getProxyUsername(), "bob");
    EXPECT_EQ(c.getProxyPassword(), "two");
}

} // namespace
