// The Box adaptor and its sign-in against a local fake of Box API 2.0 over TLS.
#include "ServiceFake.h"

#include "sync/adapter/BoxAdaptor.h"
#include "sync/adapter/CloudServiceSettings.h"
#include "utils/Clock.h"
#include "utils/Url.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using namespace AdapterTest;
using json = nlohmann::json;

namespace {

// Builds a signed-in record of the shape setAuthentication takes. The expiry is an absolute time:
// the clock's seconds plus expiresIn, so the default leaves an hour and a negative value gives a
// token already past its time. The spelling "cloud_client_sceret" is the record's real key and
// must stay as it is.
std::string signedIn(const std::string& token = "box-token", std::int64_t expiresIn = 3600)
{
    return json{{"result", true},
                {"auth_info",
                 {{"access_token", token},
                  {"refresh_token", "box-refresh"},
                  {"epoch_expires_in", currentTimeSeconds() + expiresIn},
                  {"cloud_client_id", "kelvra-client"},
                  {"cloud_client_sceret", "kelvra-secret"},
                  {"cloud_redirect_link", "kelvraauth://oauth"}}}}
        .dump();
}

// Gives each test its own fake service, scratch folder and signed-in adaptor. The endpoints are
// set for the whole process and are not put back; each SetUp overwrites them with the origin of
// its own fake.
class BoxFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        using CloudServiceSettings::Endpoint;
        // All three Box hosts become one origin, so a test tells them apart by path alone, such as
        // /2.0/folders for the API and /api/2.0/files/content for uploads.
        for (Endpoint e : {Endpoint::BoxApi, Endpoint::BoxUpload, Endpoint::BoxAccount})
            CloudServiceSettings::setEndpoint(e, fake.origin());
        adaptor.setAuthentication(signedIn());
    }
    // Starts a new sign-in on each call and returns the state from its link, for tests that need a
    // redirect the adaptor will recognise.
    std::string state() { return Url(BoxAdaptor::getAuthLink(json::object())).queryValue("state"); }

    // Declared first, so it is destroyed last and is still running while the adaptor is torn down.
    ServiceFake fake{"box"};
    TestSupport::TempDir local;
    BoxAdaptor adaptor;
};

// The whole reply when a sign-in is turned away without a reason. Tests compare for equality, so
// an added error or error_code field would fail them.
const json kRefused = {{"result", false}, {"cloud", "Box"}, {"cloud_id", 6}};

} // namespace

TEST_F(BoxFake, SignInExchangesTheCodeOfAFreshState)
{
    // Here the caller names the client and the redirect; the next test covers a caller that names
    // neither.
    Url link(
        BoxAdaptor::getAuthLink({{"cloud_client_id", "kelvra-client"}, {"cloud_redirect_link", "kelvraauth://oauth"}}));
    EXPECT_EQ(link.path(), "/api/oauth2/authorize");
    // The count and the indexes fix the order of the parameters as well as their values:
    // client_id, state, redirect_uri, response_type.
    ASSERT_EQ(link.query().size(), 4u);
    EXPECT_EQ(link.query()[0], (std::pair<std::string, std::string>("client_id", "kelvra-client")));
    EXPECT_EQ(link.query()[1].first, "state");
    EXPECT_EQ(link.query()[2], (std::pair<std::string, std::string>("redirect_uri", "kelvraauth://oauth")));
    EXPECT_EQ(link.query()[3], (std::pair<std::string, std::string>("response_type", "code")));

    // The redirect must carry the state of the link above, since a state that was never handed out
    // is refused before any exchange.
    const json record =
        parsed(BoxAdaptor::getUserInformation(signInRequest("code=good-code&state=" + link.queryValue("state"))));
    EXPECT_EQ(record["result"], true) << record;
    EXPECT_EQ(record["cloud"], "Box");
    EXPECT_EQ(record["cloud_id"], 6);
    EXPECT_EQ(record["auth_info"]["access_token"], "box-token");
    EXPECT_EQ(record["auth_info"]["refresh_token"], "box-refresh");
    EXPECT_EQ(record["auth_info"]["expires_in"], 3600);
    // The service answers with a lifetime of 3600 seconds and the record adds the absolute time.
    // The margin of 5 seconds allows for the clock moving between the exchange and this check.
    EXPECT_NEAR(record["auth_info"]["epoch_expires_in"].get<double>(), currentTimeSeconds() + 3600, 5);
    EXPECT_EQ(record["auth_info"]["cloud_client_sceret"], "kelvra-secret");
    EXPECT_EQ(record["user_info"],
              json({{"name", "Ada Lovelace"}, {"email", "ada@example.org"}, {"user_id", "11446498"}}));

    const auto exchanges = fake.requests("/oauth2/token");
    ASSERT_EQ(exchanges.size(), 1u);
    // The whole body is compared, so the order of the fields counts too. The client's secret
    // travels here and not in a header, which the next check confirms.
    EXPECT_EQ(exchanges[0]["body"], "code=good-code&client_id=kelvra-client&client_secret=kelvra-secret&grant_type="
                                    "authorization_code");
    EXPECT_FALSE(exchanges[0]["headers"].contains("authorization"));
    // The profile is read with the token just received, so this request can only follow the
    // exchange.
    EXPECT_EQ(fake.requests("/2.0/users/me")[0]["headers"]["authorization"], "Bearer box-token");
}

// A build whose client the screens do not name signs in with its own client from the sign-in
// page through the code exchange to the stored record.
TEST_F(BoxFake, SignInWithTheBuildsClientUsesItThroughout)
{
    // The built-in client is shared by the whole process, so the old one is kept and put back for
    // tests that run later.
    const auto kept = CloudServiceSettings::builtInClient(RemoteBox);
    CloudServiceSettings::setBuiltInClient(RemoteBox, {"kelvra-client", "kelvra-secret", "kelvraauth://oauth"});
    Url link(BoxAdaptor::getAuthLink(json::object()));
    EXPECT_EQ(link.queryValue("client_id"), "kelvra-client");
    EXPECT_EQ(link.queryValue("redirect_uri"), "kelvraauth://oauth");
    // Empty strings count as not named: the built-in values must replace them in the exchange and
    // in the record.
    const json unnamed = {{"cloud_client_id", ""}, {"cloud_client_sceret", ""}, {"cloud_redirect_link", ""}};
    const json record = parsed(
        BoxAdaptor::getUserInformation(signInRequest("code=good-code&state=" + link.queryValue("state"), unnamed)));
    // Put back before the checks; the record already holds its own copy of what was used.
    CloudServiceSettings::setBuiltInClient(RemoteBox, kept);
    EXPECT_EQ(record["result"], true) << record;
    EXPECT_EQ(record["auth_info"]["cloud_client_id"], "kelvra-client");
    EXPECT_EQ(record["auth_info"]["cloud_client_sceret"], "kelvra-secret") << "the record can be refreshed";
    EXPECT_EQ(record["auth_info"]["cloud_redirect_link"], "kelvraauth://oauth");
}

TEST_F(BoxFake, RefusedForgedAndFailedSignIns)
{
    // Taken before the forged attempt and used after it, so a forged redirect must not disturb a
    // sign-in that is still open.
    const std::string fresh = state();
    EXPECT_EQ(parsed(BoxAdaptor::getUserInformation(signInRequest("code=good-code&state=forged"))), kRefused);
    // This redirect carries a valid state and a good code besides the error. The error decides,
    // and the code is left unused.
    const json denied = parsed(BoxAdaptor::getUserInformation(
        signInRequest("error=access_denied&error_description=&code=good-code&state=" + fresh)));
    EXPECT_EQ(denied["error"], "access_denied");
    EXPECT_FALSE(denied.contains("error_string")) << "an empty description gives none";
    EXPECT_TRUE(fake.requests("/oauth2/token").empty()) << "neither exchanges a code";

    // A new state gets this redirect past the state check, so the failure comes from the exchange:
    // status 400 and the service's own text.
    const json stale = parsed(BoxAdaptor::getUserInformation(signInRequest("code=stale&state=" + state())));
    EXPECT_EQ(stale["result"], false);
    EXPECT_EQ(stale["error_code"], 400);
    EXPECT_EQ(stale["error_string"], "Invalid refresh token");
    EXPECT_FALSE(stale.contains("auth_info"));
    // Input that cannot be parsed gives the plain refusal and no exception.
    EXPECT_EQ(parsed(BoxAdaptor::getUserInformation("not json")), kRefused);
}

TEST_F(BoxFake, FilesRoundTripInTheProgramsFolder)
{
    // The 404 is the adaptor's own answer. It lists the folder, does not find the name and stops,
    // as the request counts below show. State 4 marks a failed metadata read; a failed download
    // gives 7.
    const json missing = parsed(adaptor.getFileMeta(6, "/vault.kelvradbsync"));
    EXPECT_EQ(missing, json({{"error", "404"},
                             {"error_code", 404},
                             {"error_state", 4},
                             {"error_string", "File not found"},
                             {"result", false}}));
    // Even a metadata read creates the program's folder when the root has none.
    EXPECT_EQ(fake.requests("/2.0/folders", "POST").size(), 1u) << "the folder was made in the root";
    EXPECT_TRUE(fake.requests("/2.0/files/").empty()) << "no metadata request for a missing name";

    writeFile(local / "v", "vault bytes");
    const json up = parsed(adaptor.upload(6, "/vault.kelvradbsync", local / "v"));
    ASSERT_EQ(up["result"], true) << up;
    EXPECT_EQ(up["name"], "vault.kelvradbsync");
    EXPECT_EQ(up["size"], 11);
    const std::string form = fake.requests("/api/2.0/files/content").at(0)["body"];
    // The form keeps the leading slash of the path, while the stored name reported above has none.
    EXPECT_NE(form.find("filename=\"/vault.kelvradbsync\""), std::string::npos);
    // The form ends in two bare line feeds after the closing boundary, not in CRLF. Comparing the
    // tail pins these exact bytes.
    const std::string closing = "\r\n--kelvra_boundary--\n\n";
    EXPECT_EQ(form.substr(form.size() - closing.size()), closing);

    const json meta = parsed(adaptor.getFileMeta(6, "/vault.kelvradbsync"));
    EXPECT_EQ(meta["revision"], up["revision"]);
    EXPECT_EQ(meta["content_hash"], up["content_hash"]);

    const json down = parsed(adaptor.download(6, "/vault.kelvradbsync", local / "d"));
    EXPECT_EQ(down["revision"], up["revision"]) << down;
    EXPECT_EQ(readFile(local / "d"), "vault bytes");
    // Content comes from a second address that the service redirects to, so the fetch shows up
    // under its own path.
    const auto fetched = fake.requests("/_dl/");
    ASSERT_EQ(fetched.size(), 1u) << "the download followed the service's redirect";
    EXPECT_FALSE(fetched[0]["headers"].contains("authorization")) << "no bearer token to another host";

    writeFile(local / "v", "second version");
    const json again = parsed(adaptor.upload(6, "/vault.kelvradbsync", local / "v"));
    EXPECT_EQ(again["size"], 14) << again;
    // The shorter path counts both uploads and the longer one only the first: 2 against 1 means
    // that the second upload used another address.
    EXPECT_EQ(fake.requests("/api/2.0/files/", "POST").size(), 2u);
    EXPECT_EQ(fake.requests("/api/2.0/files/content").size(), 1u) << "the second went up as a new version";

    writeFile(local / "empty", "");
    ASSERT_EQ(parsed(adaptor.upload(6, "/empty.kelvraattach", local / "empty"))["result"], true);
    // An empty file uploads normally, but downloading it is reported as an error of its own and
    // leaves no local file behind.
    EXPECT_EQ(parsed(adaptor.download(6, "/empty.kelvraattach", local / "e"))["error_code"], kEmptyFileDownloaded);
    EXPECT_FALSE(Utility::isFile(local / "e"));
    EXPECT_EQ(parsed(adaptor.upload(6, "/x.kelvraattach", local / "none"))["error_code"], kLocalFileMissing);

    EXPECT_EQ(parsed(adaptor.remove(6, "/vault.kelvradbsync"))["result"], true);
    EXPECT_EQ(parsed(adaptor.download(6, "/vault.kelvradbsync", local / "gone"))["error_code"], 404);
    // An empty path names nothing to delete and gives an empty object, with no result field to
    // read.
    EXPECT_EQ(adaptor.remove(6, ""), "{}");
}

TEST_F(BoxFake, ProgramsFolderIsFoundByExactNameAndTypeAndEveryPage)
{
    // A folder of another case is not the program's.
    HttpRequest request;
    // Makes the folder "kelvra" straight through the API, past the adaptor. The parent id "0" is
    // the root, where the adaptor looks for its own folder.
    request.setUrl(fake.origin() + "/2.0/folders");
    request.setHeaders({{"Authorization", "Bearer box-token"}, {"Content-Type", "application/json"}});
    request.setBody(R"({"name":"kelvra","parent":{"id":"0"}})");
    ASSERT_EQ(HttpClient::performPost(request)->getStatusCode(), 201);
    writeFile(local / "f", "f");
    ASSERT_EQ(parsed(adaptor.upload(6, "/a.kelvraattach", local / "f"))["result"], true);
    // One of the two requests is the test's own above; the other is the adaptor's, which did not
    // accept the lower-case name.
    EXPECT_EQ(fake.requests("/2.0/folders", "POST").size(), 2u) << "\"Kelvra\" was made beside \"kelvra\"";

    // More entries than one answer holds: the lookup reads on.
    fake.configure({{"seed_files", 1005}});
    // The 1005 seeded files run from seed-0000 style counting up to number 1004, so the last one
    // is out of reach of a first page of 1000 entries.
    EXPECT_EQ(parsed(adaptor.getFileMeta(6, "/seed-1004.kelvraattach"))["name"], "seed-1004.kelvraattach");
    EXPECT_FALSE(fake.requests("/2.0/folders/").empty());
    bool readSecondPage = false;
    // Finding the file is not enough: a request with offset=1000 shows that the lookup really went
    // on to the next page.
    for (const json& r : fake.requests("/2.0/folders/"))
        readSecondPage = readSecondPage || r["path"].get<std::string>().find("offset=1000") != std::string::npos;
    EXPECT_TRUE(readSecondPage);
}

TEST_F(BoxFake, ServiceFailuresKeepTheirCodeAndText)
{
    // The upload makes the folder known to the adaptor, so the first injected failure meets the
    // listing of that folder.
    writeFile(local / "f", "f");
    ASSERT_EQ(parsed(adaptor.upload(6, "/a.kelvraattach", local / "f"))["result"], true);
    // A JSON object supplies "error" from its code, empty when it has none, and its text from the
    // first context error before the message. Any other body is passed on as text, with the status
    // as "error": 502 gives "502".
    const struct {
        const char* name;
        json rule;
        json expected;
    } cases[] = {
        {"conflict with context",
         {{"status", 409},
          {"body", R"({"code":"item_name_in_use","message":"taken","context_info":{"errors":[{"message":"first"}]}})"}},
         {{"error", "item_name_in_use"}, {"error_code", 409}, {"error_state", 5}, {"error_string", "first"}}},
        {"object without code",
         {{"status", 400}, {"body", R"({"message":"bad"})"}},
         {{"error", ""}, {"error_code", 400}, {"error_state", 5}, {"error_string", "bad"}}},
        {"an error page",
         {{"status", 502}, {"body", "<html>gateway</html>"}},
         {{"error", "502"}, {"error_code", 502}, {"error_state", 5}, {"error_string", "<html>gateway</html>"}}},
        {"empty body",
         {{"status", 500}, {"body", ""}},
         {{"error", "500"}, {"error_code", 500}, {"error_state", 5}, {"error_string", ""}}},
    };
    for (const auto& c : cases) {
        json rule = c.rule;
        // The prefix matches listings of the root as well as of the program's folder. That matters
        // from the second case on, when the folder has been forgotten and the root is listed
        // first. One use per rule keeps it out of the next case.
        rule.update({{"prefix", "/2.0/folders/"}, {"method", "GET"}, {"times", 1}});
        fake.configure({{"inject", json::array({rule})}});
        json got = parsed(adaptor.getFileMeta(6, "/a.kelvraattach"));
        EXPECT_EQ(got["result"], false) << c.name;
        // The result is checked above, so it is removed to let the rest be compared as a whole,
        // which also catches extra fields.
        got.erase("result");
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // The failed listing dropped the cached folder: the next operation looks in the root again.
    const auto rootListings = fake.requests("/2.0/folders/0/").size();
    EXPECT_EQ(parsed(adaptor.getFileMeta(6, "/a.kelvraattach"))["result"], true);
    // Exactly one more root listing: the folder is looked up again once.
    EXPECT_EQ(fake.requests("/2.0/folders/0/").size(), rootListings + 1);

    // An error page in place of the file's bytes is a failure and never the local file.
    fake.configure({{"inject", json::array({{{"prefix", "/2.0/files/"},
                                             {"method", "GET"},
                                             {"status", 500},
                                             {"body", "<html>error page</html>"}}})}});
    // The error page must not end up in the target path, where a caller would take it for the
    // file's content.
    const json broken = parsed(adaptor.download(6, "/a.kelvraattach", local / "page"));
    EXPECT_EQ(broken["error_code"], 500);
    EXPECT_EQ(broken["error_state"], 7);
    EXPECT_FALSE(Utility::isFile(local / "page"));

    fake.configure({{"inject", json::array({{{"prefix", "/2.0/files/"}, {"status", 200}, {"body", "not json"}}})}});
    const json odd = parsed(adaptor.getFileMeta(6, "/a.kelvraattach"));
    // The lookup itself succeeded, so the result stays true, but a caller cannot count on a
    // revision being there.
    EXPECT_EQ(odd["result"], true) << "a reply that is no JSON object adds nothing";
    EXPECT_FALSE(odd.contains("revision"));
}

TEST_F(BoxFake, ClearingAndRevoking)
{
    writeFile(local / "f", "f");
    ASSERT_EQ(parsed(adaptor.upload(6, "/a.kelvraattach", local / "f"))["result"], true);
    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor());
    // The folder is deleted with its contents in one request, so the files need no deletes of
    // their own.
    EXPECT_EQ(fake.requests("/2.0/folders/", "DELETE").at(0)["path"].get<std::string>().find("recursive=true") !=
                  std::string::npos,
              true);
    // The first clearing also forgets the folder's id, so this one has nothing to delete and
    // reports false.
    EXPECT_FALSE(adaptor.clearAllDataFromAdaptor()) << "with no folder known, Box refuses the empty id";
    EXPECT_EQ(parsed(adaptor.getFileMeta(6, "/a.kelvraattach"))["error_code"], 404);

    EXPECT_EQ(parsed(adaptor.revokeAuthentication())["result"], true);
    EXPECT_EQ(fake.requests("/oauth2/revoke").at(0)["body"],
              "client_id=kelvra-client&client_secret=kelvra-secret&token=box-token");
    EXPECT_EQ(parsed(adaptor.getFileMeta(6, "/a.kelvraattach"))["error_code"], 401) << "the token is gone";
    // An adaptor that was never given a record has no token to revoke and returns an empty object.
    EXPECT_EQ(BoxAdaptor().revokeAuthentication(), "{}");
}
