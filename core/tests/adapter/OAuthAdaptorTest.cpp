// The OAuth base: authorised requests, the refresh rule, the reading of refreshed records, and
// the pending browser sign-ins.
#include "sync/adapter/OAuthAdaptor.h"
#include "sync/adapter/OAuthAdaptorTokenRefresher.h"
#include "sync/adapter/OAuthSignIn.h"
#include "utils/Clock.h"
#include "utils/HttpRequest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

using namespace Kelvra;
using json = nlohmann::json;

namespace {

// The smallest service: its requests and records, no network.
class ProbeAdaptor : public OAuthAdaptor, public OAuthAdaptorTokenRefresher {
public:
    ProbeAdaptor() : OAuthAdaptorTokenRefresher(kNeverExpires) {}
    void setAuthentication(const std::string& record) override
    {
        RecordTokens tokens;
        if (!readRecord(record, tokens))
            return;
        if (!tokens.accessToken.empty())
            setAccessToken(tokens.accessToken);
        setRefreshToken(tokens.refreshToken);
        if (tokens.epochExpiresIn != 0)
            setEpochExpiresIn(tokens.epochExpiresIn);
        lastAuthInfo = tokens.authInfo;
    }
    std::string download(int, const std::string&, const std::string&) override { return "{}"; }
    std::string upload(int, const std::string&, const std::string&) override { return "{}"; }
    std::string remove(int, const std::string&) override { return "{}"; }
    std::string createFolder(int, const std::string&) override { return "{}"; }
    std::string getFileMeta(int, const std::string&) override { return "{}"; }
    std::string getFolderMeta(int, const std::string&) override { return "{}"; }
    bool clearAllDataFromAdaptor() override { return true; }
    int getRemoteType() const override { return 99; }
    std::string getRemoteName() const override { return "probe"; }
    void setAuthRefreshCallback(AuthRefreshCallback) override {}
    std::string revokeAuthentication() override { return "{}"; }
    void updateAccessToken() override {}

    HttpRequest request(const std::string& token, const std::string& argument = "")
    {
        return prepareRequest("https://service/x", "body", "application/json", token, argument);
    }
    std::string lastAuthInfo;
};

} // namespace

TEST(OAuthAdaptor, PreparesAuthorisedRequests)
{
    ProbeAdaptor adaptor;
    adaptor.setAccessToken("own-token");
    const auto own = adaptor.request("").getHeaders();
    EXPECT_EQ(own.at("Authorization"), "Bearer own-token");
    EXPECT_EQ(own.at("Content-Type"), "application/json");
    EXPECT_EQ(own.count("Dropbox-API-Arg"), 0u);
    EXPECT_EQ(adaptor.request("given").getHeaders().at("Authorization"), "Bearer given");
    const auto client = adaptor.request(OAuthAdaptor::kNoAccessToken, R"({"path":"/x"})").getHeaders();
    EXPECT_EQ(client.count("Authorization"), 0u);
    EXPECT_EQ(client.at("Dropbox-API-Arg"), R"({"path":"/x"})");
    EXPECT_EQ(adaptor.request("").getBody(), "body");
}

TEST(OAuthAdaptorTokenRefresher, RefreshesSixtySecondsAhead)
{
    ProbeAdaptor adaptor;
    const auto now = static_cast<std::uint64_t>(currentTimeSeconds());
    const struct {
        std::uint64_t expiry;
        bool due;
    } cases[] = {{now + 61, false}, {now + 59, true}, {0, true}, {OAuthAdaptorTokenRefresher::kNeverExpires, false}};
    for (const auto& c : cases) {
        adaptor.setEpochExpiresIn(c.expiry);
        EXPECT_EQ(adaptor.updateTokenIfRequired(), c.due) << c.expiry - now;
    }
}

TEST(OAuthAdaptorTokenRefresher, KeepsTheRefreshTokenAnAnswerLacks)
{
    ProbeAdaptor adaptor;
    adaptor.setAuthentication(
        R"({"result":true,"auth_info":{"access_token":"a1","refresh_token":"r1","epoch_expires_in":100}})");
    EXPECT_EQ(adaptor.getRefreshToken(), "r1");
    EXPECT_EQ(adaptor.getEpochExpiresIn(), 100u);

    adaptor.setAuthentication(R"({"result":true,"auth_info":{"access_token":"a2","expires_in":3600}})");
    EXPECT_EQ(adaptor.getAccessToken(), "a2");
    EXPECT_EQ(adaptor.getRefreshToken(), "r1");
    EXPECT_EQ(json::parse(adaptor.lastAuthInfo)["refresh_token"], "r1") << "what reaches the stored record keeps it";

    for (const char* failed : {R"({"error_code":400,"result":false,"auth_info":{"access_token":"x"}})", "not json",
                               R"({"auth_info":{"access_token":"x"}})"}) {
        adaptor.setAuthentication(failed);
        EXPECT_EQ(adaptor.getAccessToken(), "a2") << failed;
    }
    EXPECT_EQ(OAuthAdaptorTokenRefresher::refreshForm("r&x=1", "id", "s e"),
              "grant_type=refresh_token&refresh_token=r%26x%3D1&client_id=id&client_secret=s%20e");
}

TEST(OAuthSignIn, EveryStateIsFreshAndServesOnce)
{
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
    EXPECT_FALSE(OAuthSignIn::take(6, pending.state)) << "a state of another service";
    EXPECT_EQ(OAuthSignIn::take(2, pending.state), pending.codeVerifier);
    EXPECT_FALSE(OAuthSignIn::take(2, pending.state)) << "used up";
    EXPECT_FALSE(OAuthSignIn::take(2, ""));
}
