#include "../support/FakeHttpServer.h"
#include "NetTestSupport.h"

#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/Log.h"
#include "utils/ThreadHandler_desktop.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace Kelvra;
using KelvraTest::FakeHttpServer;
using nlohmann::json;

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_logLines;
void collectLog(const char* line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logLines.emplace_back(line);
}

class ProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KelvraTest::clearProxyEnvironment();
        KelvraTest::useDirectConnection(server.caPath());
        server.clearEvents();
    }
    void TearDown() override
    {
        KelvraTest::clearProxyEnvironment();
        KelvraTest::useDirectConnection("");
        setLogCallback(nullptr);
    }

    void useManualProxy(const std::string& listener, const std::string& user, const std::string& password)
    {
        NetworkConfig::getInstance().setFromJson({{"proxy_info_object",
                                                   {{"proxy_type", 2},
                                                    {"proxy_hostname", "127.0.0.1"},
                                                    {"proxy_port", server.port(listener)},
                                                    {"proxy_protocol", 0},
                                                    {"proxy_username", user},
                                                    {"proxy_password", password}}},
                                                  {"net_config_ca_cert_path", server.caPath()}});
    }

    std::string proxyOrigin(const std::string& listener, const std::string& credentials = "") const
    {
        return "http://" + credentials + "127.0.0.1:" + std::to_string(server.port(listener));
    }

    FakeHttpServer& server = FakeHttpServer::shared();
};

TEST_F(ProxyTest, SystemProxyAnswerForAnAddress)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> environment;
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing configured", {}, "https://example.com/", "[]"},
        {"https proxy with credentials",
         {{"https_proxy", "http://u:p@127.0.0.1:3128"}},
         "https://example.com/",
         R"([{"hostname":"127.0.0.1","port":3128,"username":"u","password":"p"}])"},
        {"http proxy without credentials",
         {{"http_proxy", "http://10.0.0.1:8080"}},
         "http://example.com/a?b",
         R"([{"hostname":"10.0.0.1","port":8080,"username":"","password":""}])"},
        {"http proxy also serves https",
         {{"http_proxy", "http://10.0.0.2:81"}},
         "https://example.com/",
         R"([{"hostname":"10.0.0.2","port":81,"username":"","password":""}])"},
        {"no_proxy exempts the host",
         {{"http_proxy", "http://10.0.0.1:8080"}, {"no_proxy", "example.com"}},
         "http://example.com/",
         "[]"},
        {"no_proxy names another host",
         {{"http_proxy", "http://10.0.0.1:8080"}, {"no_proxy", "other.org"}},
         "http://example.com/",
         R"([{"hostname":"10.0.0.1","port":8080,"username":"","password":""}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelvraTest::clearProxyEnvironment();
        for (const auto& [name, value] : c.environment)
            ::setenv(name, value, 1);
        EXPECT_EQ(ThreadHandler_desktop::instance().systemProxyForUrl(c.url), c.expected);
        EXPECT_EQ(ThreadHandler_desktop::instance().systemProxiesForUrl(c.url).size(), json::parse(c.expected).size());
    }
}

TEST_F(ProxyTest, ManualProxyWithCredentialsThatNeverReachTheLog)
{
    setLogLevel(LogVerbose);
    setLogCallback(&collectLog);
    useManualProxy("proxy_auth", "alice", "s3cret-pw");
    for (const std::string listener : {"http", "https"}) {
        SCOPED_TRACE(listener);
        server.clearEvents();
        HttpRequest r;
        r.setUrl(server.url(listener, "/respond?body=via"));
        auto response = HttpClient::performGet(r);
        ASSERT_EQ(response->getStatusCode(), 200) << response->getBody();
        EXPECT_EQ(response->getBody(), "via");
        const auto seen = server.events("proxy");
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back()["proxy_authorization"], "Basic YWxpY2U6czNjcmV0LXB3"); // alice:s3cret-pw
        EXPECT_EQ(seen.back()["method"], listener == "https" ? "CONNECT" : "GET");
    }
    std::lock_guard<std::mutex> lock(g_logMutex);
    ASSERT_FALSE(g_logLines.empty());
    for (const std::string& line : g_logLines)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(ProxyTest, AutomaticProxyFollowsTheSystemAnswer)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> environment;
        std::string listener;
        bool viaProxy;
        json authorization;
    };
    const Case cases[] = {
        {"http proxy with credentials",
         {{"http_proxy", proxyOrigin("proxy", "bob:pw@")}},
         "http",
         true,
         "Basic Ym9iOnB3"},
        {"a user without password sends no credentials",
         {{"http_proxy", proxyOrigin("proxy", "bob@")}},
         "http",
         true,
         nullptr},
        // The system answer (not the library's own reading of the environment) decides: the library
        // alone would never send https through http_proxy.
        {"http proxy tunnels https", {{"http_proxy", proxyOrigin("proxy")}}, "https", true, nullptr},
        {"no_proxy goes direct",
         {{"http_proxy", proxyOrigin("proxy")}, {"no_proxy", "127.0.0.1"}},
         "http",
         false,
         nullptr},
        {"nothing configured goes direct", {}, "https", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KelvraTest::clearProxyEnvironment();
        for (const auto& [name, value] : c.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        server.clearEvents();
        HttpRequest r;
        r.setUrl(server.url(c.listener, "/respond?body=ok"));
        auto response = HttpClient::performGet(r);
        ASSERT_EQ(response->getStatusCode(), 200) << response->getBody();
        const auto seen = server.events("proxy");
        ASSERT_EQ(seen.size(), c.viaProxy ? 1u : 0u);
        if (c.viaProxy) {
            EXPECT_EQ(seen[0]["proxy_authorization"], c.authorization);
        }
    }
}

TEST_F(ProxyTest, AutomaticProxyUsesTheConfiguredProtocol)
{
    // Protocol 4 is SOCKS4: spoken to an HTTP proxy it cannot work, which shows it was applied.
    NetworkConfig::getInstance().setFromJson({{"proxy_info_object", {{"proxy_type", 0}, {"proxy_protocol", 4}}}});
    ::setenv("http_proxy", proxyOrigin("proxy").c_str(), 1);
    HttpRequest r;
    r.setUrl(server.url("http", "/empty"));
    auto response = HttpClient::performGet(r);
    EXPECT_TRUE(response->isError());
    EXPECT_NE(response->getStatusCode(), 200);
    EXPECT_TRUE(server.events("request").empty());
}

} // namespace
