// What the services with expiring tokens share: installing a sign-in record, the expiry rule,
// the refresh ahead of time and what reaches the refresh callback; each against its own fake.
#include "ServiceFake.h"

#include "sync/adapter/BoxAdaptor.h"
#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/GoogleDriveAdaptor.h"
#include "sync/adapter/OneDriveBusinessAdaptor.h"
#include "utils/Clock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kelvra;
using namespace AdapterTest;
using json = nlohmann::json;
using CloudServiceSettings::Endpoint;

namespace {

struct Service {
    const char* fake;
    // Every one of these is pointed at the same fake, so no request of the adaptor leaves for the
    // real service.
    std::vector<Endpoint> endpoints;
    // A factory and not an object, because each test needs a fresh adaptor and GoogleTest copies
    // the parameters, which a unique_ptr would not allow.
    std::function<std::unique_ptr<OAuthAdaptorTokenRefresher>()> make;
    const char* token;       // the fake's first access token
    const char* refreshPath; // where the refresh grant goes
    bool zeroExpiryIsDue;    // a record without an expiry makes the token due at once
};

const Service kServices[] = {
    {"box",
     {Endpoint::BoxApi, Endpoint::BoxUpload, Endpoint::BoxAccount},
     [] { return std::make_unique<BoxAdaptor>(); },
     "box-token",
     "/oauth2/token",
     true},
    {"gdrive",
     {Endpoint::GoogleApis, Endpoint::GoogleAccounts},
     [] { return std::make_unique<GoogleDriveAdaptor>(); },
     "drive-token",
     "/oauth2/v4/token",
     false},
    {"graph",
     {Endpoint::MicrosoftGraph, Endpoint::MicrosoftIdentity},
     [] { return std::make_unique<OneDriveBusinessAdaptor>(); },
     "graph-token",
     "/common/oauth2/v2.0/token/",
     false},
};

// Test names carry the service, not the bytes of the parameter.
void PrintTo(const Service& s, std::ostream* os) { *os << s.fake; }

std::string record(const Service& s, const std::string& refresh, const json& expiry)
{
    json auth = {{"access_token", s.token},
                 {"refresh_token", refresh},
                 {"cloud_client_id", "kelvra-client"},
                 {"cloud_client_sceret", "kelvra-secret"},
                 {"cloud_redirect_link", "kelvraauth://oauth"}};
    // A null expiry leaves the key out altogether, which is how a test gets a record without an
    // expiry.
    if (!expiry.is_null())
        auth["epoch_expires_in"] = expiry;
    return json{{"result", true}, {"auth_info", auth}}.dump();
}

class TokenRefresh : public ::testing::TestWithParam<Service> {
protected:
    void SetUp() override
    {
        for (Endpoint e : GetParam().endpoints)
            CloudServiceSettings::setEndpoint(e, fake.origin());
        adaptor = GetParam().make();
        // The callback is in place before any record, so the installation itself is handed on too.
        // Tests that look at refreshes alone clear handedOn afterwards.
        adaptor->setAuthRefreshCallback([this](const std::string& auth) { handedOn.push_back(json::parse(auth)); });
    }
    // Counts the grants that reached the fake, whether it accepted or refused them.
    std::size_t refreshes() const { return fake.requests(GetParam().refreshPath).size(); }

    ServiceFake fake{GetParam().fake};
    std::unique_ptr<OAuthAdaptorTokenRefresher> adaptor;
    std::vector<json> handedOn;
};

} // namespace

TEST_P(TokenRefresh, InstallingARecordHandsItsTokensOn)
{
    const auto later = currentTimeSeconds() + 3600;
    // Only the Box row has a token that begins with b, so it alone gets "box-refresh".
    adaptor->setAuthentication(record(GetParam(), GetParam().token[0] == 'b' ? "box-refresh" : "r1", later));
    EXPECT_EQ(adaptor->getAccessToken(), GetParam().token);
    EXPECT_EQ(adaptor->getEpochExpiresIn(), static_cast<std::uint64_t>(later));
    ASSERT_EQ(handedOn.size(), 1u);
    EXPECT_EQ(handedOn[0]["access_token"], GetParam().token);
    // The callback gets the client's details along with the tokens, not the tokens alone.
    EXPECT_EQ(handedOn[0]["cloud_client_sceret"], "kelvra-secret");

    // A later record without a refresh token keeps the one in use, and says so to the callback.
    adaptor->setAuthentication(json{{"result", true}, {"auth_info", {{"access_token", "a2"}}}}.dump());
    EXPECT_EQ(adaptor->getAccessToken(), "a2");
    EXPECT_EQ(handedOn.back()["refresh_token"], adaptor->getRefreshToken());
    EXPECT_FALSE(adaptor->getRefreshToken().empty());

    // No expiry: the token is due at once where the service says so, else the old expiry stays.
    adaptor->setAuthentication(record(GetParam(), "r2", nullptr));
    // Where the flag is false, the expiry still in force is that of the first record, 3600 seconds
    // ahead, so nothing is due.
    EXPECT_EQ(adaptor->updateTokenIfRequired(), GetParam().zeroExpiryIsDue);

    const std::size_t calls = handedOn.size();
    for (const char* refused : {R"({"result":false,"auth_info":{"access_token":"x"}})", "not json", "{}"})
        adaptor->setAuthentication(refused);
    // The record with "r2" brought the service's first token back in place of "a2", and the three
    // refused ones must leave it there.
    EXPECT_EQ(adaptor->getAccessToken(), GetParam().token);
    EXPECT_EQ(handedOn.size(), calls) << "a record that is not signed in reaches nobody";
}

TEST_P(TokenRefresh, DueTokenIsRefreshedBeforeTheRequest)
{
    // Tells the fake which refresh token to accept; the record below carries the same one.
    fake.configure({{"refresh", "old-refresh"}});
    // With 59 seconds left the token is still valid but inside the 60-second margin, so the file
    // request must refresh it first.
    adaptor->setAuthentication(record(GetParam(), "old-refresh", currentTimeSeconds() + 59));
    // Drops the entry made by the installation, so that the single one expected below comes from
    // the refresh.
    handedOn.clear();
    const json listed = parsed(adaptor->getFileMeta(adaptor->getRemoteType(), "/vault.kelvradbsync"));
    EXPECT_EQ(listed["error_code"], 404) << "the request went with the new token: " << listed;
    EXPECT_EQ(refreshes(), 1u);
    ASSERT_EQ(handedOn.size(), 1u);
    EXPECT_NE(handedOn[0]["access_token"], GetParam().token);
    EXPECT_NE(handedOn[0]["refresh_token"], "");
    // Checks that the expiry is a point in time: a bare lifetime such as 3600 would be far below
    // the current time. The bound of 3000 leaves room for the time the test takes.
    EXPECT_GT(handedOn[0]["epoch_expires_in"].get<std::int64_t>(), currentTimeSeconds() + 3000);
    EXPECT_EQ(adaptor->getAccessToken(), handedOn[0]["access_token"]);
    EXPECT_FALSE(adaptor->updateTokenIfRequired());
    const std::string form = fake.requests(GetParam().refreshPath).at(0)["body"];
    // Only the beginning of the form is compared, so a service may add fields of its own after the
    // secret.
    EXPECT_EQ(form.rfind("grant_type=refresh_token&refresh_token=old-refresh&client_id=kelvra-client&client_secret="
                         "kelvra-secret",
                         0),
              0u)
        << form;
}

TEST_P(TokenRefresh, AnswerWithoutRefreshTokenKeepsTheOneInUse)
{
    fake.configure({{"refresh", "kept-refresh"}, {"omit_refresh_token", true}});
    // An expiry five seconds in the past makes the refresh due on the very next request.
    adaptor->setAuthentication(record(GetParam(), "kept-refresh", currentTimeSeconds() - 5));
    handedOn.clear();
    adaptor->getFileMeta(adaptor->getRemoteType(), "/vault.kelvradbsync");
    ASSERT_EQ(handedOn.size(), 1u);
    EXPECT_EQ(handedOn[0]["refresh_token"], "kept-refresh") << "the stored record must keep a refresh token";
    EXPECT_EQ(adaptor->getRefreshToken(), "kept-refresh");
}

TEST_P(TokenRefresh, RefusedRefreshChangesNothing)
{
    // The fake accepts only "another" while the record carries "revoked-refresh", so the grant is
    // refused.
    fake.configure({{"refresh", "another"}});
    adaptor->setAuthentication(record(GetParam(), "revoked-refresh", currentTimeSeconds() - 5));
    handedOn.clear();
    const auto expiry = adaptor->getEpochExpiresIn();
    const json result = parsed(adaptor->getFileMeta(adaptor->getRemoteType(), "/vault.kelvradbsync"));
    EXPECT_TRUE(result.contains("error_code")) << result;
    // At least one attempt is required, but the number is left open.
    EXPECT_GE(refreshes(), 1u);
    EXPECT_TRUE(handedOn.empty());
    EXPECT_EQ(adaptor->getAccessToken(), GetParam().token);
    EXPECT_EQ(adaptor->getRefreshToken(), "revoked-refresh");
    // With token, refresh token and expiry all unchanged, the adaptor still counts the token as
    // due, and a later request can try again.
    EXPECT_EQ(adaptor->getEpochExpiresIn(), expiry);
}

// GoogleTest allows only letters, digits and underscores in these names and requires them to be
// unique, which binds the fake names in kServices.
INSTANTIATE_TEST_SUITE_P(Services, TokenRefresh, ::testing::ValuesIn(kServices),
                         [](const auto& info) { return std::string(info.param.fake); });
