// The Nextcloud login flow against a local fake of Login Flow v2 behind Apache, whose mod_dav
// serves the account's WebDAV files, as a Nextcloud server does.
#include "AdapterTestSupport.h"

#include "notify/INMSubscriber.h"
#include "notify/NotificationManager.h"
#include "sync/SyncUtils.h"
#include "sync/adapter/NextCloudAdaptor.h"
#include "sync/adapter/WifiUtils.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/Utility.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace Kelvra;
using namespace AdapterTest;
using json = nlohmann::json;

namespace {

// Drives NextCloudAdaptor::pollForAuthDetails against a fake login service behind Apache and
// checks what it announces. The call blocks until polling is over and reports through events,
// which a Recorder shared by the whole process keeps as Seen values until take() empties it. Tests
// therefore run a flow, take its events and pick out the one they expect. A granted record then
// goes to SyncUtils::createRemote, to show that it opens a working account. Events have to be
// taken between two flows, or those of the first would count against the second.
struct Seen {
    std::string name, type, vault;
    json data;
    bool secure;
};

// Records for each event whether it came by the plain or the secure call, so a test can demand
// that credentials use the secure one.
class Recorder : public INMSubscriber {
public:
    void notify(const std::string& name, const std::string& type, const std::string& data, std::string vault) override
    {
        // With exceptions turned off, text that is not JSON becomes a discarded value and does not
        // throw into the code that sent the event.
        add({name, type, vault, json::parse(data, nullptr, false), false});
    }
    void notifySecure(const std::string& name, const std::string& type, const SecureString& data,
                      std::string vault) override
    {
        add({name, type, vault, json::parse(std::string(data.data(), data.size()), nullptr, false), true});
    }
    void notifyHelper(const std::string&, const std::string&, const std::string&) override {}

    // Hands over what was recorded and leaves the list empty, as moving from a vector guarantees,
    // so the next call returns later events only. The lock is held until the result has been
    // built.
    std::vector<Seen> take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(seen_);
    }

private:
    void add(Seen s)
    {
        // Only names that begin with "nextcloud" are kept. Events from elsewhere would break the
        // checks that count how many arrived.
        if (s.name.rfind("nextcloud", 0) != 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(std::move(s));
    }
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

Recorder& recorder()
{
    // The initializer runs once, at the first use, so there is one subscription however many tests
    // run; a second would record each event twice. The static pointer keeps the recorder alive for
    // the whole run.
    static std::shared_ptr<Recorder> instance = [] {
        auto r = std::make_shared<Recorder>();
        NotificationManager::instance().addSubscriber(r);
        return r;
    }();
    return *instance;
}

class NextcloudFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder outlives the fixture, so events left over from an earlier test are dropped
        // first.
        recorder().take();
        // The fake is reached through Apache and has to be told that address, so that the links it
        // gives out lead back through Apache.
        configure({{"public_base", apache.origin()}});
    }
    void configure(const json& settings)
    {
        HttpRequest request;
        request.setUrl(fake.origin() + "/_test/configure");
        request.setBody(settings.dump());
        // ASSERT returns from this helper only; the test that called it goes on, already marked as
        // failed.
        ASSERT_EQ(HttpClient::performPost(request)->getStatusCode(), 200);
    }
    // Counts the polls since this test's fake started, not since the last flow; each comparison
    // adds 0 or 1.
    int polls()
    {
        HttpRequest request;
        request.setUrl(fake.origin() + "/_test/requests");
        int count = 0;
        for (const json& r : json::parse(HttpClient::performGet(request)->getBody()))
            count += r["path"] == "/login/v2/poll";
        return count;
    }
    // The one event of that name, checked to be the only kind of ending.
    Seen only(const std::vector<Seen>& seen, const std::string& name)
    {
        std::vector<Seen> found;
        for (const Seen& s : seen)
            if (s.name == name)
                found.push_back(s);
        // ASSERT cannot be used in a function that returns a value. The failure is noted and the
        // test goes on, with an empty Seen if nothing matched.
        EXPECT_EQ(found.size(), 1u) << name;
        return found.empty() ? Seen{} : found[0];
    }

    // Apache is given the fake's port when it is built, so the fake has to be declared first.
    ScriptServer fake{"cloud_fakes.py", {}};
    Apache apache{fake.port()};
    TestSupport::TempDir local;
};

} // namespace

TEST_F(NextcloudFlow, GrantHandsOverAWorkingAccount)
{
    // The first poll finds no grant and the second does, so two of the three allowed polls are
    // sent.
    configure({{"grant_at_poll", 2}});
    // A path after the host is not part of the server address.
    NextCloudAdaptor::pollForAuthDetails(apache.origin() + "/nextcloud/index.php", false, "", "vault-1", 3, 10);
    EXPECT_FALSE(NextCloudAdaptor::isPolling());
    EXPECT_EQ(polls(), 2);

    const auto seen = recorder().take();
    const Seen open = only(seen, "nextcloud_open_url");
    EXPECT_FALSE(open.secure);
    EXPECT_EQ(open.type, "utils");
    EXPECT_EQ(open.data["url"], apache.origin() + "/login/v2/flow/abc");
    const Seen got = only(seen, "nextcloud_auth_rcvd");
    EXPECT_TRUE(got.secure) << "the app password travels only as a secure event";
    EXPECT_EQ(got.vault, "vault-1");
    const json& record = got.data;
    EXPECT_EQ(record["result"], true) << record;
    // The WebDAV address is put together from the host and the login name; the path given at the
    // start does not show up in it.
    EXPECT_EQ(record["auth_info"]["url"], apache.origin() + "/remote.php/dav/files/alice/");
    EXPECT_EQ(record["auth_info"]["username"], "alice");
    EXPECT_EQ(record["auth_info"]["password"], "app-password");
    EXPECT_EQ(record["auth_info"]["bypass_SSL_cert"], false);
    EXPECT_EQ(record["auth_info"]["type"], "1");
    // The user's details are filled from what the flow knows: the login name stands as email and
    // the server address as name.
    EXPECT_EQ(record["user_info"]["email"], "alice");
    EXPECT_EQ(record["user_info"]["name"], apache.origin() + "/");
    EXPECT_EQ(record["cloud"], "Nextcloud");
    EXPECT_EQ(record["cloud_id"], 13);
    EXPECT_FALSE(record.contains("sync_error_code_new"));

    auto remote = SyncUtils::createRemote(13, record.dump());
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->getRemoteName(), "Nextcloud");
    EXPECT_EQ(remote->getRemoteType(), 13);
    writeFile(local / "v", "vault");
    const json up = parsed(remote->upload(13, "/vault.kelvradbsync", local / "v"));
    ASSERT_FALSE(up.contains("error_code")) << up;
    // Reads the server's own folder on disk and does not ask the adaptor, which shows where files
    // really go: below Kelvra in the account's folder.
    EXPECT_EQ(readFile(apache.folder("alice") + "Kelvra/vault.kelvradbsync"), "vault");
    EXPECT_EQ(parsed(remote->getFileMeta(13, "/vault.kelvradbsync"))["revision"], up["revision"]);
}

TEST_F(NextcloudFlow, EndsWithoutCredentials)
{
    // No grant was configured, so all three tries are used up.
    NextCloudAdaptor::pollForAuthDetails(apache.origin(), false, "", "vault-2", 3, 10);
    EXPECT_EQ(polls(), 3) << "n attempts send n polls";
    const Seen done = only(recorder().take(), "nextcloud_auth_done");
    EXPECT_EQ(done.data, json({{"triesLeft", 0}}));
    EXPECT_EQ(done.vault, "vault-2");

    // The polling call blocks this thread, so the stop has to come from another one.
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        NextCloudAdaptor::stopPolling();
    });
    NextCloudAdaptor::pollForAuthDetails(apache.origin(), false, "", "vault-2", 100, 50);
    // A thread still joinable when destroyed ends the whole process, so it is joined before
    // anything else.
    stopper.join();
    // How many tries fit into the pause depends on the machine, so only the bounds are checked:
    // some were used and some are left.
    const int left = only(recorder().take(), "nextcloud_auth_done").data["triesLeft"];
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 100);
}

TEST_F(NextcloudFlow, RefusedCredentialsGiveNoAuthType)
{
    // The grant itself succeeds, but its password is not the one the WebDAV server takes. The
    // outcome still arrives as nextcloud_auth_rcvd, so a receiver has to look at result and not
    // just at the event's name.
    configure({{"grant_at_poll", 1}, {"app_password", "not-the-password"}});
    NextCloudAdaptor::pollForAuthDetails(apache.origin(), false, "", "vault-3", 2, 10);
    const json record = only(recorder().take(), "nextcloud_auth_rcvd").data;
    EXPECT_EQ(record["result"], false);
    EXPECT_EQ(record["error_code"], -970);
    EXPECT_EQ(record["error"], "Cannot determine Auth Type for NextCloud");
    EXPECT_FALSE(record["auth_info"].contains("type"));
}

TEST_F(NextcloudFlow, StartFailuresAreReported)
{
    configure({{"login_status", 404}});
    const std::string noScheme = apache.origin().substr(std::string("http://").size());
    const struct {
        std::string server;
        // A negative code is the adaptor's own, while a positive one such as 35, a failed TLS
        // handshake, is curl's error number passed on.
        int code;
    } cases[] = {
        {apache.origin(), -969}, // the server refused the login flow
        {"", -969},              // no address at all
        {noScheme, 35},          // no scheme: tried over TLS, which this server does not speak
    };
    for (const auto& c : cases) {
        NextCloudAdaptor::pollForAuthDetails(c.server, false, "", "vault-4", 3, 10);
        EXPECT_FALSE(NextCloudAdaptor::isPolling()) << c.server;
        const auto seen = recorder().take();
        // This has to stop the test, since seen[0] is read next. It also shows that a failed start
        // is not followed by a second, closing event.
        ASSERT_EQ(seen.size(), 1u) << c.server;
        EXPECT_EQ(seen[0].name, "nextcloud_auth");
        EXPECT_TRUE(seen[0].secure);
        EXPECT_EQ(seen[0].data["error_code"], c.code) << c.server;
        // The sign is dropped before adding: -969 gives 1303969 and 35 gives 1303035.
        EXPECT_EQ(seen[0].data["sync_error_code_new"], 1303000 + std::abs(c.code));
        EXPECT_EQ(seen[0].data["result"], false);
    }
    EXPECT_EQ(polls(), 0);
}

// With the chain check bypassed, the key the user was shown stands in for it: the login flow and
// the account's WebDAV requests reach only the server with that key.
TEST_F(NextcloudFlow, TrustedKeyHoldsTheFlowAndTheAccount)
{
    // Two TLS servers with different keys stand before the same fake, so the key is what tells
    // them apart. The fixture's own Apache speaks plain HTTP and plays no part here.
    Apache trusted(Apache::Tls{}, fake.port());
    Apache other(Apache::Tls{}, fake.port());
    const std::string pin = WifiUtils::peerKeyPin(trusted.origin());
    ASSERT_FALSE(pin.empty());
    // If both had the same key, the refusals below would prove nothing.
    ASSERT_NE(pin, WifiUtils::peerKeyPin(other.origin()));

    configure({{"public_base", trusted.origin()}, {"grant_at_poll", 1}});
    NextCloudAdaptor::pollForAuthDetails(trusted.origin(), true, pin, "vault-5", 2, 10);
    const json record = only(recorder().take(), "nextcloud_auth_rcvd").data;
    ASSERT_EQ(record["result"], true) << record;
    // The pin is stored in the record, so the remote made from it later is held to the same key.
    EXPECT_EQ(record["auth_info"]["wifisync_pin"], pin);
    EXPECT_EQ(record["auth_info"]["bypass_SSL_cert"], true);
    EXPECT_EQ(polls(), 1);

    auto remote = SyncUtils::createRemote(13, record.dump());
    ASSERT_TRUE(remote);
    writeFile(local / "v", "vault");
    const json up = parsed(remote->upload(13, "/vault.kelvradbsync", local / "v"));
    ASSERT_FALSE(up.contains("error_code")) << up;
    EXPECT_EQ(readFile(trusted.folder("alice") + "Kelvra/vault.kelvradbsync"), "vault");

    // The same account moved to a server with another certificate is refused before anything is sent.
    json moved = record;
    // Only the address changes; the record still carries the pin of the first server.
    moved["auth_info"]["url"] = other.origin() + "/remote.php/dav/files/alice/";
    auto stray = SyncUtils::createRemote(13, moved.dump());
    ASSERT_TRUE(stray);
    EXPECT_TRUE(parsed(stray->upload(13, "/vault.kelvradbsync", local / "v")).contains("error_code"));
    EXPECT_FALSE(std::filesystem::exists(other.folder("alice") + "Kelvra/vault.kelvradbsync"));

    // A flow started at another server fails at its start.
    configure({{"public_base", other.origin()}, {"grant_at_poll", 1}});
    NextCloudAdaptor::pollForAuthDetails(other.origin(), true, pin, "vault-5", 2, 10);
    const Seen refused = only(recorder().take(), "nextcloud_auth");
    EXPECT_EQ(refused.data["result"], false);
    // The code is curl's own for a key that does not match the pin, so the connection ended before
    // any request was sent.
    EXPECT_EQ(refused.data["error_code"], CURLE_SSL_PINNEDPUBKEYNOTMATCH);

    // A start answer that sends the polls to another server gets no grant from it.
    NextCloudAdaptor::pollForAuthDetails(trusted.origin(), true, pin, "vault-5", 2, 10);
    const auto seen = recorder().take();
    // The fake was set to grant at the first poll, so running out of tries means that no poll got
    // through to it.
    EXPECT_EQ(only(seen, "nextcloud_auth_done").data["triesLeft"], 0);
    // The one poll is that of the successful flow at the top, as the count runs over the whole
    // test.
    EXPECT_EQ(polls(), 1) << "no poll reached the fake through the other server";
}
