/*
 * Checks that WLAN sync reaches a peer only over TLS and, once paired, only under the key seen at
 * pairing. A pin is read from the peer's certificate, then passed to the list request or kept in
 * the account record, which later transfers must match. Commands and sign-in jobs deliver their
 * outcome as notifications, which EventCatch queues and the tests take in order. The catchers are
 * shared statics, so a test has to take each event it causes, or a later one reads it. The last
 * tests build real vaults to see which of them the commands list.
 */
#include "AdapterTestSupport.h"

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "sync/SyncUtils.h"
#include "sync/adapter/WifiSyncProcessor.h"
#include "sync/adapter/WifiUtils.h"
#include "sync/adapter/WlanClientAdaptor.h"
#include "utils/Config.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/SecureString.h"
#include "utils/Utility.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

using namespace Kelvra;
using AdapterTest::parsed;
using json = nlohmann::json;

namespace {

// A fake host on 127.0.0.1 with a certificate of its own.
class WlanHost {
public:
    // Without an answer the script serves its own list, which holds a vault named "Home". Any text
    // given is served in its place, also text that is no JSON.
    explicit WlanHost(const std::string& answer = {})
    {
        std::vector<std::string> args{"--dir", dir_.path()};
        if (!answer.empty())
            args.insert(args.end(), {"--answer", answer});
        server_ = std::make_unique<AdapterTest::ScriptServer>("wlan_host.py", args);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(server_->port()); }
    // Asks the host which requests it has recorded. Its certificate is signed by no known
    // authority, so the chain check is off and the key just read is pinned instead. Neither this
    // query nor the reading of the key appears in the record.
    nlohmann::json requests() const
    {
        HttpRequest request;
        request.setUrl("https://" + address() + "/_test/requests");
        request.setVerifySsl(false);
        request.setCurlOptions({{CURLOPT_PINNEDPUBLICKEY, WifiUtils::peerKeyPin(address()), CurlOption::Text}});
        return parsed(HttpClient::performGet(request)->getBody());
    }

private:
    // Declared before server_, so it is destroyed after it: the process has ended by the time its
    // folder is removed.
    TestSupport::TempDir dir_;
    std::unique_ptr<AdapterTest::ScriptServer> server_;
};

// Waits for one event of a name.
class EventCatch final : public INMSubscriber {
public:
    explicit EventCatch(std::string name) : name_(std::move(name)) {}
    // May be called from another thread than the waiting test, hence the lock around the queue.
    // The name is set once in the constructor and can be compared without it.
    void notify(const std::string& name, const std::string&, const std::string& data, std::string vault) override
    {
        if (name != name_)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({data, vault});
        changed_.notify_all();
    }
    // The secure data is copied by its length and sent through notify(), so both kinds of event
    // end up in one queue.
    void notifySecure(const std::string& name, const std::string& type, const SecureString& data,
                      std::string vault) override
    {
        notify(name, type, std::string(data.data(), data.size()), std::move(vault));
    }
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}
    // Hands out the oldest event not yet taken. One that arrived before the call is returned at
    // once, since the condition is tested before waiting. After 30 seconds without one the result
    // is a pair of empty strings.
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
    // Counts the events handed out. Events are never erased, so this is also the index of the next
    // one.
    size_t taken_ = 0;
};

// Registers one catcher at the first call and returns the same one afterwards. It has to be called
// before the command under test, as an event published earlier would find no subscriber.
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
    // rfind with position 0 tests for a prefix. "sha256//" is how libcurl writes a pinned public
    // key, so the text can be handed to it unchanged.
    EXPECT_EQ(seen.rfind("sha256//", 0), 0u);
    EXPECT_EQ(seen, WifiUtils::peerKeyPin(host.address()));
    EXPECT_TRUE(parsed(WifiUtils::getWifiSyncedVaults("https://" + host.address(), seen)).contains("list"));

    const nlohmann::json requests = host.requests();
    // Two list requests and no more: reading the key with peerKeyPin() leaves no entry.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["cookie"], "WebDAVClient=TRUE");

    // Another device is not taken for the paired one.
    WlanHost other;
    // The second host has its own certificate and thus another key. It would serve a list as well,
    // so the "{}" and its empty record show that the connection was dropped before the request was
    // sent.
    EXPECT_EQ(WifiUtils::getWifiSyncedVaults(other.address(), seen), "{}");
    EXPECT_TRUE(other.requests().empty());
}

TEST(WlanSync, UnreachableHostAnswersEmpty)
{
    // Filled beforehand to show that a failure clears it. Otherwise a caller could store the key
    // of an earlier peer for this one.
    std::string seen = "unchanged";
    EXPECT_EQ(WifiUtils::getWifiSyncedVaults("127.0.0.1:1", {}, &seen), "{}");
    EXPECT_TRUE(seen.empty());
}

// A peer is never asked over plain http, not even for its key.
TEST(WlanSync, PlainHttpPeerIsRefused)
{
    WlanHost host;
    std::string seen = "unchanged";
    EXPECT_EQ(WifiUtils::getWifiSyncedVaults("http://" + host.address(), {}, &seen), "{}");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(WifiUtils::peerKeyPin("http://" + host.address()), "");
    EXPECT_TRUE(host.requests().empty());

    auto events = listEvents();
    // A refusal still publishes an event, so whoever waits for the outcome gets one. It carries no
    // pin that could be stored.
    WifiSyncProcessor::fetchPeerVaultList({{"wifisync_url", "http://" + host.address()}, {"vault_uuid", "v"}});
    const nlohmann::json event = parsed(events->next().first);
    EXPECT_EQ(event["success"], false);
    EXPECT_FALSE(event.contains("wifisync_pin"));
    EXPECT_TRUE(host.requests().empty());
}

TEST(WlanSync, PeerAddressParts)
{
    struct Case {
        const char* address;
        const char* host;
        const char* port;
    };
    // A missing scheme counts as https and a missing port as 443, and the case of the scheme does
    // not matter. Brackets are removed from an IPv6 address but required around it: in "::1:8443"
    // the port could not be told from the last group. A refused address leaves both parts empty.
    const Case cases[] = {
        {"127.0.0.1:8443", "127.0.0.1", "8443"},
        {"https://127.0.0.1:8443/dav/", "127.0.0.1", "8443"},
        {"HTTPS://peer.local", "peer.local", "443"},
        {"[::1]:9", "::1", "9"},
        {"https://[fe80::1]:8443/x?y", "fe80::1", "8443"},
        {"[::1]", "::1", "443"},
        {"http://127.0.0.1:80", "", ""},
        {"ftp://127.0.0.1", "", ""},
        {"[::1", "", ""},
        {"::1:8443", "", ""},
        {"127.0.0.1:port", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const WifiUtils::HostPort parts = WifiUtils::hostAndPort(c.address);
        EXPECT_EQ(parts.host, c.host) << c.address;
        EXPECT_EQ(parts.port, c.port) << c.address;
    }
}

// A peer that takes the connection and never answers gives no key, and does not hold the caller.
TEST(WlanSync, SilentPeerGivesNoKey)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, so the system picks a free one, and getsockname() below reads which.
    // Nothing calls accept(): the system completes the connection from the listen queue, so the
    // peer connects and then waits for a TLS answer.
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(where);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&where), length), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length), 0);
    const std::string address = "127.0.0.1:" + std::to_string(ntohs(where.sin_port));
    // Runs on a thread of its own, so a call that hangs becomes a failed expectation after 30
    // seconds and does not stop the whole run.
    auto pin = std::async(std::launch::async, [address] { return WifiUtils::peerKeyPin(address); });
    const bool returned = pin.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(returned);
    // Closed before get(), which waits without a limit. Closing the listener resets the queued
    // connection, so a call still waiting on it can end.
    close(listener);
    EXPECT_EQ(pin.get(), "");
}

// The outcome event of the vault-list command, for a host with and without a list.
TEST(WlanSync, PeerListEvent)
{
    auto events = listEvents();
    {
        WlanHost host;
        // The return value says nothing about the outcome; that comes with the event, addressed to
        // the vault named in "vault_uuid".
        EXPECT_EQ(WifiSyncProcessor::processCommand("server_synced_vaults_file",
                                                    {{"wifisync_url", host.address()}, {"vault_uuid", "primary"}}),
                  "null");
        const auto [data, vault] = events->next();
        EXPECT_EQ(vault, "primary");
        const nlohmann::json event = parsed(data);
        EXPECT_EQ(event["success"], true);
        EXPECT_EQ(event["data"]["list"][0]["name"], "Home");
        // The event brings the key the host showed, so that the pairing can keep it for later
        // connections.
        EXPECT_EQ(event["wifisync_pin"], WifiUtils::peerKeyPin(host.address()));
    }
    {
        // "{}" is valid JSON without a list and "not json" cannot be parsed; both count as
        // failures. Each event is taken before the next command, so the two results cannot be
        // mixed up.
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
    // Without vaults the lists are null and not empty arrays. An unknown command answers "null",
    // the same text the peer-list command returns.
    EXPECT_EQ(WifiSyncProcessor::processCommand("server_synced_vaults", {}), R"({"vaultList":null})");
    EXPECT_EQ(WifiSyncProcessor::processCommand("client_synced_vaults_user_info", {}), R"({"userInfoList":null})");
    EXPECT_EQ(WifiSyncProcessor::processCommand("another", {}), "null");
}

TEST(WlanSync, ClientAdaptorIsAWebDAVAccountOfItsOwnType)
{
    WlanClientAdaptor adaptor;
    EXPECT_EQ(adaptor.getRemoteType(), RemoteWlanClient);
    EXPECT_EQ(adaptor.getRemoteName(), "wlanclient");
    AdapterTest::Apache apache(AdapterTest::Apache::Tls{});
    const nlohmann::json good = parsed(WlanClientAdaptor::getUserInformation(nlohmann::json{
        {"url", apache.origin() + "/basic/"}, {"username", "u"}, {"password", "p"}, {"bypass_SSL_cert", false}}
                                                                                 .dump()));
    EXPECT_EQ(good["result"], true);
    EXPECT_EQ(good["cloud_id"], RemoteWlanClient);
    EXPECT_EQ(good["cloud"], "wlanclient");
    // The refused record still names the remote type, so a reader can tell which kind of account
    // failed.
    const nlohmann::json refused = parsed(WlanClientAdaptor::getUserInformation(
        nlohmann::json{{"url", apache.origin() + "/basic/"}, {"username", "u"}, {"password", "wrong"}}.dump()));
    EXPECT_EQ(refused["result"], false);
    EXPECT_EQ(refused["cloud_id"], RemoteWlanClient);
}

namespace {

// Even with the chain check bypassed, only the pinned key is accepted.
json clientSignIn(const std::string& origin, const std::string& pin, bool bypass = false)
{
    return parsed(WlanClientAdaptor::getUserInformation(json{
        {"url", origin + "/basic/"},
        {"username", "u"},
        {"password", "p"},
        {"bypass_SSL_cert", bypass},
        {"wifisync_pin", pin}}.dump()));
}

} // namespace

// The sign-in record keeps the key seen at pairing, and every WebDAV request of the connection
// is held to it: the paired host is reached, another server with the same account and another
// certificate is refused before anything is sent.
TEST(WlanSync, ClientTrafficIsPinnedToThePairedKey)
{
    AdapterTest::Apache paired(AdapterTest::Apache::Tls{});
    AdapterTest::Apache other(AdapterTest::Apache::Tls{});
    const std::string pin = WifiUtils::peerKeyPin(paired.origin());
    ASSERT_FALSE(pin.empty());
    // Both servers have the same locations and accounts. If they also shared a key, the refusals
    // below would prove nothing.
    ASSERT_NE(pin, WifiUtils::peerKeyPin(other.origin()));

    const json record = clientSignIn(paired.origin(), pin);
    ASSERT_EQ(record["result"], true) << record.dump();
    EXPECT_EQ(record["auth_info"]["wifisync_pin"], pin);
    // The account is valid there and the chain check is bypassed, so only the pin is left to
    // refuse the connection.
    EXPECT_EQ(clientSignIn(other.origin(), pin, true)["result"], false) << "another key at sign-in";
    EXPECT_EQ(clientSignIn(paired.origin(), "")["auth_info"]["wifisync_pin"], pin)
        << "without a pin the key shown now is the one kept";
    // Takes the port after the last colon and puts http in front, so this is the paired server's
    // own port with only the scheme changed.
    EXPECT_EQ(clientSignIn("http://127.0.0.1:" + paired.origin().substr(paired.origin().rfind(':') + 1), pin)["result"],
              false)
        << "a plain connection cannot be held to a key";

    TestSupport::TempDir local;
    AdapterTest::writeFile(local.path() + "v", "vault");
    WlanClientAdaptor adaptor;
    // The sign-in record is used as it came, pin included, just as a stored account would be.
    adaptor.setAuthentication(record.dump());
    std::vector<json> reported;
    adaptor.setAuthRefreshCallback([&](const std::string& details) { reported.push_back(parsed(details)); });
    ASSERT_FALSE(
        parsed(adaptor.upload(RemoteWlanClient, "/vault.kelvradbsync", local.path() + "v")).contains("error_code"));
    EXPECT_EQ(AdapterTest::readFile(paired.folder("basic") + "Kelvra/vault.kelvradbsync"), "vault");
    EXPECT_FALSE(
        parsed(adaptor.download(RemoteWlanClient, "/vault.kelvradbsync", local.path() + "d")).contains("error_code"));
    EXPECT_EQ(AdapterTest::readFile(local.path() + "d"), "vault");
    ASSERT_FALSE(reported.empty());
    // What the callback receives has to be complete: an account stored without the pin would be
    // refused from then on, as the second stray below shows.
    EXPECT_EQ(reported.back()["wifisync_pin"], pin) << "the stored account keeps the pin after a refresh";

    // The first stray keeps account and pin but points to the other server with the chain check
    // off. The second names the paired server and lacks the pin, and is refused too instead of
    // accepting whatever key is shown.
    json moved = record;
    moved["auth_info"]["url"] = other.origin() + "/basic/";
    moved["auth_info"]["bypass_SSL_cert"] = true;
    json unpinned = record;
    unpinned["auth_info"].erase("wifisync_pin");
    for (const json& stray : {moved, unpinned}) {
        WlanClientAdaptor client;
        client.setAuthentication(stray.dump());
        EXPECT_TRUE(
            parsed(client.upload(RemoteWlanClient, "/vault.kelvradbsync", local.path() + "v")).contains("error_code"))
            << stray.dump();
        EXPECT_TRUE(parsed(client.getFileMeta(RemoteWlanClient, "/vault.kelvradbsync")).contains("error_code"));
        EXPECT_TRUE(parsed(client.getFolderMeta(RemoteWlanClient, "/")).contains("error_code"));
    }
    // Looks at the server's disk, because an error reported by the client alone would not prove
    // that no upload or folder creation got through.
    EXPECT_FALSE(std::filesystem::exists(other.folder("basic") + "Kelvra")) << "nothing reached the other server";
}

// The sync engine's sign-in job for a client vault takes the pin that came beside the account
// into the record it publishes.
TEST(WlanSync, SignInJobKeepsThePairingPin)
{
    static const auto events = [] {
        auto made = std::make_shared<EventCatch>("notification_wifisync_auth");
        NotificationManager::instance().addSubscriber(made);
        return made;
    }();
    AdapterTest::Apache paired(AdapterTest::Apache::Tls{});
    AdapterTest::Apache other(AdapterTest::Apache::Tls{});
    // The account travels as JSON text inside the JSON of the job, with the pin beside it. Only
    // the job can bring the two together.
    const json account{{"url", paired.origin() + "/basic/"}, {"username", "u"}, {"password", "p"}};
    // Runs one job and takes its event, so each call is paired with its own result.
    const auto job = [&](const std::string& pin) {
        SyncUtils::getUserInformationForRemoteID(RemoteWlanClient, json{{"webdav_json", account.dump()},
                                                                        {"vault_uuid", "primary"},
                                                                        {"wifisync_server_uuid", "host"},
                                                                        {"wifisync_server_name", "Desk"},
                                                                        {"wifisync_pin", pin}}
                                                                       .dump());
        return parsed(events->next().first);
    };
    const std::string pin = WifiUtils::peerKeyPin(paired.origin());
    const json accepted = job(pin);
    EXPECT_EQ(accepted["result"], true);
    EXPECT_EQ(accepted["auth_info"]["wifisync_pin"], pin);
    EXPECT_EQ(accepted["wifisync_server_name"], "Desk");
    EXPECT_EQ(job(WifiUtils::peerKeyPin(other.origin()))["result"], false);
}

namespace {

// The primary vault and two more, one offered to the local network (10), one a client (14).
class WlanVaults : public ::testing::Test {
protected:
    // Order matters: the root path is set before anything is loaded, and the primary vault and the
    // settings exist before the further vaults get entries. "sync_enabled" is stored per vault and
    // holds the remote type, which is what makes a vault a host or a client.
    void SetUp() override
    {
        Utility::setDeletionRoot(root.path());
        Config::getInstance().setRootPath(root.path());
        VaultManager& vaults = VaultManager::instance();
        vaults.reset();
        vaults.loadPrimaryVault(root.path());
        ASSERT_TRUE(vaults.createPrimaryVault("Main", SecureString("pw"), "", nullptr, 1000));
        ASSERT_TRUE(vaults.openOrCreateSecureSettings());
        ASSERT_TRUE(vaults.createNewVault("Shared", kHost, "vault/v4", SecureString("pw"), "", nullptr, 1000));
        ASSERT_TRUE(vaults.createNewVault("Desk", kClient, "vault/v5", SecureString("pw"), "", nullptr, 1000));
        SecureSettings& settings = SecureSettings::instance();
        ASSERT_TRUE(settings.setIntForKey("sync_enabled", RemoteWLan, kHost));
        ASSERT_TRUE(settings.setIntForKey("sync_enabled", RemoteWlanClient, kClient));
        const std::string record = clientRecord.dump();
        ASSERT_TRUE(settings.setVaultUserInfo(SecureString(record.data(), record.size()), kClient));
    }
    // The settings are closed and the vaults dropped while the temporary folder still exists; it
    // is removed only when the fixture is destroyed.
    void TearDown() override
    {
        SecureSettings::instance().close();
        VaultManager::instance().reset();
        Config::getInstance().setRootPath("");
        Utility::setDeletionRoot("");
    }

    static constexpr const char* kHost = "1b7c3f0e-6a52-4f0b-9d1e-2c4a8e6f0a11";
    static constexpr const char* kClient = "9e2d4c6b-1f3a-4b5c-8d7e-0a1b2c3d4e22";
    const json clientRecord{{"result", true},
                            {"cloud_id", RemoteWlanClient},
                            {"cloud", "wlanclient"},
                            {"auth_info", {{"url", "https://10.0.0.2:8443/"}, {"username", "u"}, {"password", "p"}}},
                            {"vault_uuid", kClient}};
    TestSupport::TempDir root;
};

} // namespace

TEST_F(WlanVaults, OneHostAndOneClientVault)
{
    const json listed = parsed(WifiSyncProcessor::processCommand("server_synced_vaults", {}));
    ASSERT_EQ(listed["vaultList"].size(), 2u) << listed.dump();
    EXPECT_EQ(listed["vaultList"][0],
              (json{{"uuid", kHost}, {"name", "Shared"}, {"icon", "image://customicon/vault/v4.png"}}));
    EXPECT_EQ(listed["vaultList"][1]["uuid"], kClient);
    EXPECT_EQ(listed["vaultList"][1]["icon"], "image://customicon/vault/v5.png");

    // The count takes in only the vault offered as host, so it is 1 although the list above has
    // two entries.
    EXPECT_EQ(WifiSyncProcessor::processCommand("num_of_server_synced_vaults", {}), R"({"numVaults":1})");

    const json clients = parsed(WifiSyncProcessor::processCommand("client_synced_vaults_user_info", {}));
    ASSERT_EQ(clients["userInfoList"].size(), 1u) << clients.dump();
    json expected = clientRecord;
    // The stored record comes back whole except for the password, which must not leave through
    // this command.
    expected["auth_info"].erase("password");
    EXPECT_EQ(clients["userInfoList"][0], expected);
}
