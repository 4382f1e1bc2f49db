// The OAuth base: authorised requests, the refresh rule, the installation of sign-in records,
// the refresh itself against a local token endpoint, and the pending browser sign-ins.
#include "AdapterTestSupport.h"

#include "../support/FakeHttpServer.h"
#include "sync/adapter/OAuthAdaptor.h"
#include "sync/adapter/OAuthAdaptorTokenRefresher.h"
#include "sync/adapter/OAuthSignIn.h"
#include "utils/Clock.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using namespace Kelvra;
using namespace AdapterTest;
using json = nlohmann::json;

namespace {

// The smallest refreshing service: the base does the work, the probe only names its token
// endpoint and reads the endpoint's answer the way a service would.
class ProbeAdaptor : public OAuthAdaptorTokenRefresher {
public:
    // The probe takes default Rules, so the expectations below describe the base when a service
    // sets no rule of its own.
    ProbeAdaptor() : OAuthAdaptorTokenRefresher(Rules{}) {}
    std::string download(int, const std::string&, const std::string&) override { return "{}"; }
    std::string upload(int, const std::string&, const std::string&) override { return "{}"; }
    std::string remove(int, const std::string&) override { return "{}"; }
    std::string createFolder(int, const std::string&) override { return "{}"; }
    std::string getFileMeta(int, const std::string&) override { return "{}"; }
    std::string getFolderMeta(int, const std::string&) override { return "{}"; }
    bool clearAllDataFromAdaptor() override { return true; }
    int getRemoteType() const override { return 99; }
    std::string getRemoteName() const override { return "probe"; }
    std::string revokeAuthentication() override { return "{}"; }

    // Fixes the address, body and content type, so that a test varies only the two inputs that
    // decide the Authorization and Dropbox-API-Arg headers.
    HttpRequest request(const std::string& token, const std::string& argument = "")
    {
        return prepareRequest("https://service/x", "body", "application/json", token, argument);
    }
    // Must be set before updateAccessToken() is called, since the address of the fake server is
    // known only at run time.
    std::string endpoint;

protected:
    std::string tokenEndpoint() const override { return endpoint; }
    // Turns the endpoint's answer into the same shape that setAuthentication() takes, so a refresh
    // and a sign-in install their tokens alike.
    std::string refreshRecord(const HttpResponse& response) const override
    {
        // With the last argument false, a body that is not JSON gives a discarded value instead of
        // an exception; it then fails the is_object() test below.
        const json body = json::parse(response.getBody(), nullptr, false);
        if (response.isError() || !body.is_object())
            return json{{"result", false}, {"error_code", response.getStatusCode()}}.dump();
        json auth = body;
        // The answer gives a lifetime while the adaptor keeps a point in time: 3600 becomes now +
        // 3600. A missing expires_in counts as 0, which makes the new token due at once.
        auth["epoch_expires_in"] = currentTimeSeconds() + body.value("expires_in", 0);
        return json{{"result", true}, {"auth_info", auth}}.dump();
    }
};

std::string signedIn(const json& auth) { return json{{"result", true}, {"auth_info", auth}}.dump(); }

// Writes two lowercase digits for each byte, high half first, so "r " becomes "7220". The loop
// variable is unsigned because a negative char would give a negative index into digits.
std::string toHex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0x0f];
    }
    return hex;
}

} // namespace

TEST(OAuthAdaptor, PreparesAuthorisedRequests)
{
    ProbeAdaptor adaptor;
    adaptor.setAccessToken("own-token");
    const auto own = adaptor.request("").getHeaders();
    EXPECT_EQ(own.at("Authorization"), "Bearer own-token");
    EXPECT_EQ(own.at("Content-Type"), "application/json");
    EXPECT_EQ(own.count("Dropbox-API-Arg"), 0u);
    // A token passed in takes precedence over the installed one, while the empty string above
    // stands for the installed one.
    EXPECT_EQ(adaptor.request("given").getHeaders().at("Authorization"), "Bearer given");
    // kNoAccessToken is distinct from the empty string: it leaves the Authorization header out,
    // even though the adaptor holds a token.
    const auto client = adaptor.request(OAuthAdaptor::kNoAccessToken, R"({"path":"/x"})").getHeaders();
    EXPECT_EQ(client.count("Authorization"), 0u);
    EXPECT_EQ(client.at("Dropbox-API-Arg"), R"({"path":"/x"})");
    EXPECT_EQ(adaptor.request("").getBody(), "body");
}

TEST(OAuthAdaptorTokenRefresher, RefreshesSixtySecondsAhead)
{
    ProbeAdaptor adaptor;
    const auto now = static_cast<std::uint64_t>(currentTimeSeconds());
    // The first two cases lie one second on either side of the 60-second margin; exactly 60 is
    // left untested. An expiry of 0 counts as due under the default rules, and kNeverExpires is
    // exempt from the margin.
    const struct {
        std::uint64_t expiry;
        bool due;
    } cases[] = {{now + 61, false}, {now + 59, true}, {0, true}, {OAuthAdaptorTokenRefresher::kNeverExpires, false}};
    for (const auto& c : cases) {
        adaptor.setEpochExpiresIn(c.expiry);
        // The call only answers whether a refresh is due and sends nothing, so the probe needs no
        // endpoint here.
        EXPECT_EQ(adaptor.updateTokenIfRequired(), c.due) << c.expiry - now;
    }
}

TEST(OAuthAdaptorTokenRefresher, InstallsRecordsAndHandsThemOn)
{
    ProbeAdaptor adaptor;
    std::vector<json> handedOn;
    adaptor.setAuthentication(signedIn({{"access_token", "a1"},
                                        {"refresh_token", "r1"},
                                        {"epoch_expires_in", 100},
                                        {"cloud_client_id", "id"},
                                        {"cloud_client_sceret", "s"}}));
    EXPECT_EQ(adaptor.getRefreshToken(), "r1");
    EXPECT_EQ(adaptor.getEpochExpiresIn(), 100u);
    EXPECT_TRUE(handedOn.empty()) << "no callback yet";

    adaptor.setAuthRefreshCallback([&](const std::string& auth) { handedOn.push_back(json::parse(auth)); });
    // This record brings expires_in but no epoch_expires_in. Only the latter sets the expiry, so
    // the 100 of the first record stays.
    adaptor.setAuthentication(signedIn({{"access_token", "a2"}, {"expires_in", 3600}}));
    EXPECT_EQ(adaptor.getAccessToken(), "a2");
    EXPECT_EQ(adaptor.getRefreshToken(), "r1");
    EXPECT_EQ(adaptor.getEpochExpiresIn(), 100u) << "a record without an expiry keeps the one in use";
    ASSERT_EQ(handedOn.size(), 1u);
    // The exact comparison also shows that only the refresh token is filled in: the client id and
    // secret of the first record are not added to what is handed on.
    EXPECT_EQ(handedOn[0], json({{"access_token", "a2"}, {"expires_in", 3600}, {"refresh_token", "r1"}}))
        << "what reaches the stored record is the record's auth_info, with the kept refresh token";

    // Covers a result of false, text that does not parse and a record with no result at all. Two
    // of them carry the token "x", so a wrongful installation would show in getAccessToken().
    for (const char* failed : {R"({"error_code":400,"result":false,"auth_info":{"access_token":"x"}})", "not json",
                               R"({"auth_info":{"access_token":"x"}})"}) {
        adaptor.setAuthentication(failed);
        EXPECT_EQ(adaptor.getAccessToken(), "a2") << failed;
    }
    EXPECT_EQ(handedOn.size(), 1u) << "a record that is not signed in reaches nobody";
    // The values are percent-encoded, or the & and = inside the token would split the form into
    // wrong fields. A space becomes %20, not a plus sign.
    EXPECT_EQ(OAuthAdaptorTokenRefresher::refreshForm("r&x=1", "id", "s e"),
              "grant_type=refresh_token&refresh_token=r%26x%3D1&client_id=id&client_secret=s%20e");
}

// The refresh posts the grant without the bearer token, reads the answer through the service's
// parser and installs it; a refused refresh changes nothing.
TEST(OAuthAdaptorTokenRefresher, RefreshPostsTheGrantAndInstallsTheAnswer)
{
    auto& fake = KelvraTest::FakeHttpServer::shared();
    // The two answers are served in order: the first refresh gets the 200 and the second the 400.
    writeFile(fake.dir() + "/canned.json",
              json{{"POST /canned/oauth/token",
                    json::array({{{"status", 200}, {"body", R"({"access_token":"fresh","expires_in":3600})"}},
                                 {{"status", 400}, {"body", R"({"error":"invalid_grant"})"}}})}}
                  .dump());
    // The server is shared with other tests, so its log is emptied before requests are counted.
    fake.clearEvents();
    ProbeAdaptor adaptor;
    adaptor.endpoint = fake.url("http", "/canned/oauth/token");
    adaptor.setAuthentication(signedIn({{"access_token", "stale"},
                                        {"refresh_token", "r 1"},
                                        {"epoch_expires_in", currentTimeSeconds() + 10},
                                        {"cloud_client_id", "id"},
                                        {"cloud_client_sceret", "secret"}}));
    // Set after the record is installed, so handedOn counts refreshes alone.
    std::vector<json> handedOn;
    adaptor.setAuthRefreshCallback([&](const std::string& auth) { handedOn.push_back(json::parse(auth)); });
    ASSERT_TRUE(adaptor.updateTokenIfRequired());

    adaptor.updateAccessToken();
    const auto sent = fake.events("request");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "POST");
    EXPECT_EQ(KelvraTest::FakeHttpServer::header(sent[0], "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(KelvraTest::FakeHttpServer::header(sent[0], "Authorization"), "");
    const std::string form = "grant_type=refresh_token&refresh_token=r%201&client_id=id&client_secret=secret";
    // The fake logs the body as hex digits, so the expected form is converted before comparing.
    EXPECT_EQ(sent[0]["body_hex"], toHex(form));
    EXPECT_EQ(adaptor.getAccessToken(), "fresh");
    EXPECT_EQ(adaptor.getRefreshToken(), "r 1");
    // The new expiry lies 3600 seconds ahead, well outside the 60-second margin, whereas the old
    // one was only 10 seconds away.
    EXPECT_FALSE(adaptor.updateTokenIfRequired());
    ASSERT_EQ(handedOn.size(), 1u);
    EXPECT_EQ(handedOn[0]["access_token"], "fresh");
    EXPECT_EQ(handedOn[0]["refresh_token"], "r 1");

    // Taken before the second refresh, which meets the 400 answer, to show that a refusal leaves
    // the expiry alone as well as the token.
    const auto expiry = adaptor.getEpochExpiresIn();
    adaptor.updateAccessToken();
    EXPECT_EQ(fake.events("request").size(), 2u);
    EXPECT_EQ(adaptor.getAccessToken(), "fresh");
    EXPECT_EQ(adaptor.getEpochExpiresIn(), expiry);
    EXPECT_EQ(handedOn.size(), 1u) << "a refused refresh reaches no stored record";
}

TEST(OAuthSignIn, EveryStateIsFreshAndServesOnce)
{
    // A set drops duplicates, so five entries after five rounds prove that no state was repeated.
    std::set<std::string> states;
    for (int i = 0; i < 5; ++i) {
        const OAuthSignIn::Pending p = OAuthSignIn::begin(2);
        EXPECT_GE(p.state.size(), 43u);
        EXPECT_GE(p.codeVerifier.size(), 43u);
        EXPECT_FALSE(p.codeChallenge.empty());
        states.insert(p.state);
    }
    EXPECT_EQ(states.size(), 5u);

    const OAuthSignIn::Pending pending = OAuthSignIn::begin(2);
    // The failed attempt under another service number must not use up the state, because the next
    // line still has to get the verifier with it.
    EXPECT_FALSE(OAuthSignIn::take(6, pending.state)) << "a state of another service";
    EXPECT_EQ(OAuthSignIn::take(2, pending.state), pending.codeVerifier);
    EXPECT_FALSE(OAuthSignIn::take(2, pending.state)) << "used up";
    EXPECT_FALSE(OAuthSignIn::take(2, ""));
}
