#include "AdapterTestSupport.h"

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "sync/adapter/WifiSyncProcessor.h"
#include "sync/adapter/WifiUtils.h"
#include "sync/adapter/WlanClientAdaptor.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace Kelvra;
using AdapterTest::parsed;

namespace {

// A fake host on 127.0.0.1 with a certificate of its own.
class WlanHost {
public:
    explicit WlanHost(const std::string& answer = {})
    {
        std::vector<std::string> args{"--dir", dir_.path()};
        if (!answer.empty())
            args.insert(args.end(), {"--answer", answer});
        server_ = std::make_unique<AdapterTest::ScriptServer>("wlan_host.py", args);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(server_->port()); }
    nlohmann::json requests() const
    {
        HttpRequest request;
        request.setUrl("https://" + address() + "/_test/requests");
        request.setVerifySsl(false);
        request.setCurlOptions({{CURLOPT_PINNEDPUBLICKEY, WifiUtils::peerKeyPin(address()), CurlOption::Text}});
        return parsed(HttpClient::performGet(request)->getBody());
    }

private:
    TestSupport::TempDir dir_;
    std::unique_ptr<AdapterTest::ScriptServer> server_;
};

// Waits for one event of a name.
class EventCatch final : public INMSubscriber {
public:
    explicit EventCatch(std::string name) : name_(std::move(name)) {}
    void notify(const std::string& name, const std::string&, const std::string& data, std::string vault) override
    {
        if (name != name_)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({data, vault});
        changed_.notify_all();
    }
    void notifySecure(const std::string&, const std::string&, const SecureString&, std::string) override {}
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}
    std::pair<std::string, std::string> next()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return events_.size() > taken_; });
        return events_.size() > taken_ ? events_[taken_++] : std::pair<std::string, std::string>();
    }

private:
    std::string name_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, std::string>> events_;
    size_t taken_ = 0;
};

std::shared_ptr<EventCatch> listEvents()
{
    static auto catcher = [] {
        auto made = std::make_shared<EventCatch>("notification_list_synced_vaults");
        NotificationManager::instance().addSubscriber(made);
        return made;
    }();
    return catcher;
}

} // namespace

// The host's list, asked without scheme and with a certificate no authority signed; the key
// it showed is pinned from then on.
TEST(WlanSync, VaultListIsAskedOverHttpsAndPinned)
{
    WlanHost host;
    std::string seen;
    const std::string answer = WifiUtils::getWifiSyncedVaults(host.address(), {}, &seen);
    EXPECT_TRUE(parsed(answer).contains("list"));
    EXPECT_EQ(seen.rfind("sha256//", 0), 0u);
    EXPECT_EQ(seen, WifiUtils::peerKeyPin(host.address()));
    EXPECT_TRUE(parsed(WifiUtils::getWifiSyncedVaults("https://" + host.address(), seen)).contains("list"));

    const nlohmann::json requests = host.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["cookie"], "WebDAVClient=TRUE");

    // Another device is not taken for the paired one.
    WlanHost other;
    EXPECT_EQ(WifiUtils::getWifiSyncedVaults(other.address(), seen), "{}");
    EXPECT_TRUE(other.requests().empty());
}

TEST(WlanSync, UnreachableHostAnswersEmpty)
{
    std::string seen = "unchanged";
    EXPECT_EQ(WifiUtils::getWifiSyncedVaults("127.0.0.1:1", {}, &seen), "{}");
    EXPECT_TRUE(seen.empty());
}

// The outcome event of the vault-list command, for a host with and without a list.
TEST(WlanSync, PeerListEvent)
{
    auto events = listEvents();
    {
        WlanHost host;
        EXPECT_EQ(WifiSyncProcessor::processCommand("server_synced_vaults_file",
                                                    {{"wifisync_url", host.address()}, {"vault_uuid", "primary"}}),
                  "null");
        const auto [data, vault] = events->next();
        EXPECT_EQ(vault, "primary");
        const nlohmann::json event = parsed(data);
        EXPECT_EQ(event["success"], true);
        EXPECT_EQ(event["data"]["list"][0]["name"], "Home");
        EXPECT_EQ(event["wifisync_pin"], WifiUtils::peerKeyPin(host.address()));
    }
    {
        WlanHost host("{}");
        WifiSyncProcessor::fetchPeerVaultList({{"wifisync_url", host.address()}, {"vault_uuid", "v"}});
        EXPECT_EQ(parsed(events->next().first)["success"], false);
        WlanHost notJson("not json");
        WifiSyncProcessor::fetchPeerVaultList({{"wifisync_url", notJson.address()}, {"vault_uuid", "v"}});
        EXPECT_EQ(parsed(events->next().first)["success"], false);
    }
}

TEST(WlanSync, CommandsWithoutWlanVaults)
{
    EXPECT_EQ(WifiSyncProcessor::processCommand("server_synced_vaults", {}), R"({"vaultList":null})");
    EXPECT_EQ(WifiSyncProcessor::processCommand("client_synced_vaults_user_info", {}), R"({"userInfoList":null})");
    EXPECT_EQ(WifiSyncProcessor::processCommand("another", {}), "null");
}

TEST(WlanSync, ClientAdaptorIsAWebDAVAccountOfItsOwnType)
{
    WlanClientAdaptor adaptor;
    EXPECT_EQ(adaptor.getRemoteType(), RemoteWlanClient);
    EXPECT_EQ(adaptor.getRemoteName(), "wlanclient");
    AdapterTest::Apache apache;
    const nlohmann::json good = parsed(WlanClientAdaptor::getUserInformation(nlohmann::json{
        {"url", apache.origin() + "/basic/"}, {"username", "u"}, {"password", "p"}, {"bypass_SSL_cert", false}}
                                                                                 .dump()));
    EXPECT_EQ(good["result"], true);
    EXPECT_EQ(good["cloud_id"], RemoteWlanClient);
    EXPECT_EQ(good["cloud"], "wlanclient");
    const nlohmann::json refused = parsed(WlanClientAdaptor::getUserInformation(
        nlohmann::json{{"url", apache.origin() + "/basic/"}, {"username", "u"}, {"password", "wrong"}}.dump()));
    EXPECT_EQ(refused["result"], false);
    EXPECT_EQ(refused["cloud_id"], RemoteWlanClient);
}
