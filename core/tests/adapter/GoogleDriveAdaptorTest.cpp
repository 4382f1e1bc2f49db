// The Google Drive adaptor and its sign-in against a local fake of the Drive API v3 over TLS.
#include "ServiceFake.h"

#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/GoogleDriveAdaptor.h"
#include "utils/Clock.h"
#include "utils/Url.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using namespace AdapterTest;
using json = nlohmann::json;

namespace {

// Runs GoogleDriveAdaptor and its static sign-in calls against a local fake, and checks both the
// JSON that comes back and the requests the fake has logged. The fixture first points Google's
// endpoints at the fake and then signs the adaptor in with the record built here, so a test body
// starts with a usable account. Tests steer the fake through configure (page size, accepted
// tokens, quota, injected errors), call the adaptor and then read the log. Request counts cover
// the whole test so far, so a call added early in a test can shift a number expected later.
std::string signedIn(std::int64_t expiresIn = 3600)
{
    // The expiry is an absolute time in seconds, now plus expiresIn. The default leaves an hour,
    // so a refresh seen in a test was caused by a refused token and not by the clock.
    return json{{"result", true},
                {"auth_info",
                 {{"access_token", "drive-token"},
                  {"refresh_token", "drive-refresh"},
                  {"epoch_expires_in", currentTimeSeconds() + expiresIn},
                  {"cloud_client_id", "kelvra-client"},
                  {"cloud_client_sceret", "kelvra-secret"},
                  {"cloud_redirect_link", "kelvraauth://oauth"}}}}
        .dump();
}

class DriveFake : public ::testing::Test {
protected:
    // The endpoints are set through static calls and not on the adaptor, so they are set again for
    // each test to the fake which that test built. The static sign-in functions, which have no
    // adaptor object to ask, find the fake in the same way.
    void SetUp() override
    {
        CloudServiceSettings::setEndpoint(CloudServiceSettings::Endpoint::GoogleApis, fake.origin());
        CloudServiceSettings::setEndpoint(CloudServiceSettings::Endpoint::GoogleAccounts, fake.origin());
        adaptor.setAuthentication(signedIn());
    }

    // Members are destroyed in reverse order, so the fake declared first is still there while the
    // adaptor is torn down.
    ServiceFake fake{"gdrive"};
    TestSupport::TempDir local;
    GoogleDriveAdaptor adaptor;
};

// The whole answer to a sign-in refused for its state. It is compared for equality, so an extra
// field such as an error code would fail the check too.
const json kRefused = {{"result", false}, {"cloud", "Google Drive"}, {"cloud_id", 4}};

} // namespace

// A build whose client the screens do not name signs in with its own client from the sign-in
// page through the code exchange to the stored record.
TEST_F(DriveFake, SignInWithTheBuildsClientUsesItThroughout)
{
    // The built-in client is set through a static call and would outlast this test, so the former
    // one is kept and put back further down. An ASSERT before that point could leave the function
    // early and skip the restore, hence only EXPECT is used here.
    const auto kept = CloudServiceSettings::builtInClient(RemoteGoogleDrive);
    CloudServiceSettings::setBuiltInClient(RemoteGoogleDrive, {"kelvra-client", "kelvra-secret", "kelvraauth://oauth"});
    Url link(GoogleDriveAdaptor::getAuthLink(json::object()));
    EXPECT_EQ(link.queryValue("client_id"), "kelvra-client");
    EXPECT_EQ(link.queryValue("redirect_uri"), "kelvraauth://oauth");
    const json unnamed = {{"cloud_client_id", ""}, {"cloud_client_sceret", ""}, {"cloud_redirect_link", ""}};
    // The state is read back out of the link because sign-in wants one that it gave out itself;
    // the next test shows a made-up state being refused.
    const json record = parsed(GoogleDriveAdaptor::getUserInformation(
        signInRequest("code=good-code&state=" + link.queryValue("state"), unnamed)));
    CloudServiceSettings::setBuiltInClient(RemoteGoogleDrive, kept);
    EXPECT_EQ(record["result"], true) << record;
    EXPECT_EQ(record["auth_info"]["cloud_client_id"], "kelvra-client");
    EXPECT_EQ(record["auth_info"]["cloud_client_sceret"], "kelvra-secret") << "the record can be refreshed";
    EXPECT_EQ(record["auth_info"]["cloud_redirect_link"], "kelvraauth://oauth");
}

TEST_F(DriveFake, SignInAsksForTheAppFolderOnly)
{
    Url link(GoogleDriveAdaptor::getAuthLink(
        {{"cloud_client_id", "kelvra-client"}, {"cloud_redirect_link", "kelvraauth://oauth"}}));
    EXPECT_EQ(link.path(), "/o/oauth2/auth");
    std::vector<std::string> keys;
    for (const auto& pair : link.query())
        keys.push_back(pair.first);
    // Comparing vectors fixes the order of the parameters as well as their names, and lets no
    // tenth one slip in.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"scope", "state", "redirect_uri", "response_type", "client_id",
                                        "approval_prompt", "access_type", "code_challenge", "code_challenge_method"}));
    // The scope is built on a configured endpoint, so here it begins with the fake's origin.
    EXPECT_EQ(link.queryValue("scope"), fake.origin() + "/auth/drive.appfolder");
    // Google hands out a refresh token only for offline access; without it the account would end
    // with its first access token.
    EXPECT_EQ(link.queryValue("access_type"), "offline");

    const json record = parsed(
        GoogleDriveAdaptor::getUserInformation(signInRequest("code=good-code&state=" + link.queryValue("state"))));
    EXPECT_EQ(record["result"], true) << record;
    EXPECT_EQ(record["cloud"], "Google Drive");
    EXPECT_EQ(record["auth_info"]["refresh_token"], "drive-refresh");
    EXPECT_EQ(record["auth_info"]["expires_in"], 3599);
    EXPECT_EQ(record["user_info"]["name"], "Ada Lovelace");
    EXPECT_EQ(record["user_info"]["email"], "ada@example.org");
    // The user id is not given by Google: it is the hash of name and email, written as decimal
    // text.
    EXPECT_EQ(record["user_info"]["user_id"],
              std::to_string(GoogleDriveAdaptor::accountKey("Ada Lovelace", "ada@example.org")));
    EXPECT_EQ(fake.requests("/drive/v3/about").at(0)["headers"]["cache-control"], "no-cache");

    // A forged state, a refusal and a failed exchange.
    EXPECT_EQ(parsed(GoogleDriveAdaptor::getUserInformation(signInRequest("code=good-code&state=x"))), kRefused);
    // A newly issued state passes the state check, so the failure below comes from exchanging the
    // code "old".
    const std::string fresh = Url(GoogleDriveAdaptor::getAuthLink(json::object())).queryValue("state");
    const json failed = parsed(GoogleDriveAdaptor::getUserInformation(signInRequest("code=old&state=" + fresh)));
    EXPECT_EQ(failed["error_code"], 400);
    EXPECT_EQ(failed["error_string"], "Bad Request");
    EXPECT_FALSE(failed.contains("auth_info"));
    // One exchange for the good code and one for the old one. If the forged state were checked
    // only after the exchange, there would be three.
    EXPECT_EQ(fake.requests("/oauth2/v4/token").size(), 2u);
    EXPECT_EQ(fake.requests("/drive/v3/about").size(), 1u) << "no account request after a failed exchange";
}

TEST_F(DriveFake, AccountKeyIsFnv1aOfTheJoinedTexts)
{
    // With no bytes to hash, the result is the starting value of 32-bit FNV-1a.
    EXPECT_EQ(GoogleDriveAdaptor::accountKey("", ""), 2166136261u);
    // One step of the hash: 2166136261 xor 0x61, times the prime 16777619, modulo 2^32.
    EXPECT_EQ(GoogleDriveAdaptor::accountKey("a", ""), 0xe40c292cu);
    // The texts are joined without a separator, so both calls hash "abc". Adding one would change
    // the user id of accounts already stored.
    EXPECT_EQ(GoogleDriveAdaptor::accountKey("ab", "c"), GoogleDriveAdaptor::accountKey("a", "bc"));
}

TEST_F(DriveFake, FilesRoundTripByResourceId)
{
    // Drive addresses files by id, so a name is looked up first. A name with no match is a 404
    // from that lookup.
    EXPECT_EQ(parsed(adaptor.getFileMeta(4, "/vault.kelvradbsync")),
              json({{"error_code", 404}, {"error_state", 4}, {"error_string", "Cannot find resource id in response"}}));
    // An empty folder has null under Contains and not an empty array, so code that walks the
    // listing has to expect both forms.
    EXPECT_EQ(parsed(adaptor.getFolderMeta(4, "appDataFolder")), json({{"Contains", nullptr}}));

    writeFile(local / "v", "vault bytes");
    const json up = parsed(adaptor.upload(4, "/vault.kelvradbsync", local / "v"));
    ASSERT_FALSE(up.contains("error_code")) << up;
    const json created = fake.requests("/upload/drive/v3/files", "POST").at(0);
    EXPECT_EQ(created["headers"]["content-type"], "multipart/related; boundary=kelvra_boundary");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the body begins with the boundary.
    EXPECT_EQ(created["body"].get<std::string>().rfind("\n--kelvra_boundary\n", 0), 0u);

    const json meta = parsed(adaptor.getFileMeta(4, "/vault.kelvradbsync"));
    EXPECT_EQ(meta["revision"], up["revision"]);
    EXPECT_EQ(meta["size"], 11);
    EXPECT_EQ(meta["type"], "file");
    EXPECT_EQ(meta["trashed"], false);

    writeFile(local / "v", "new content");
    ASSERT_FALSE(parsed(adaptor.upload(4, "/vault.kelvradbsync", local / "v")).contains("error_code"));
    // Drive allows several files of the same name, so a second POST would leave two vaults side by
    // side. The update has to go to the id that the lookup found.
    const auto patches = fake.requests("/upload/drive/v3/files/", "PATCH");
    ASSERT_EQ(patches.size(), 1u) << "an existing name gets new content";
    EXPECT_EQ(patches[0]["body"], "new content");
    // Multipart framing is needed for the create call, which sends metadata along with the
    // content; the update sends the bare bytes.
    EXPECT_FALSE(patches[0]["headers"].contains("content-type"));

    const json down = parsed(adaptor.download(4, "/vault.kelvradbsync", local / "d"));
    EXPECT_FALSE(down.contains("error_code")) << down;
    EXPECT_EQ(down["name"], "vault.kelvradbsync");
    EXPECT_FALSE(down.value("revision", "").empty());
    EXPECT_EQ(readFile(local / "d"), "new content");

    writeFile(local / "empty", "");
    ASSERT_FALSE(parsed(adaptor.upload(4, "/empty.kelvraattach", local / "empty")).contains("error_code"));
    // An empty file can be uploaded, but downloading it is reported as an error and leaves no
    // local file, so an empty answer cannot pass for a vault.
    EXPECT_EQ(parsed(adaptor.download(4, "/empty.kelvraattach", local / "e"))["error_code"], kEmptyFileDownloaded);
    EXPECT_FALSE(Utility::isFile(local / "e"));
    // error_state tells which operation failed: in these tests 4 comes from getFileMeta, 5 from
    // getFolderMeta, 7 from download and 8 from upload.
    EXPECT_EQ(parsed(adaptor.download(4, "/absent.kelvraattach", local / "a"))["error_state"], 7);
    EXPECT_EQ(parsed(adaptor.upload(4, "/x.kelvraattach", local / "none"))["error_code"], kLocalFileMissing);

    // The sync engine removes by path; the listing's ids are removed as they are.
    EXPECT_EQ(adaptor.remove(4, "/empty.kelvraattach"), "{}");
    // A second removal is an error here, whereas the folder remote answers "{}" for a file that is
    // already gone.
    EXPECT_EQ(parsed(adaptor.remove(4, "/empty.kelvraattach"))["error_code"], 404);
    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor());
    EXPECT_EQ(parsed(adaptor.getFolderMeta(4, "appDataFolder")), json({{"Contains", nullptr}}));
}

TEST_F(DriveFake, LookupsReadEveryPageAndTakeTheNewest)
{
    // Seven files at three to a page make pages of 3, 3 and 1, so a lookup that stopped after the
    // first page would miss four of them.
    fake.configure({{"page_size", 3}});
    writeFile(local / "f", "first");
    for (int i = 0; i < 7; ++i)
        ASSERT_FALSE(
            parsed(adaptor.upload(4, "/a" + std::to_string(i) + ".kelvraattach", local / "f")).contains("error_code"));
    EXPECT_EQ(parsed(adaptor.getFolderMeta(4, "appDataFolder"))["Contains"].size(), 7u);
    EXPECT_EQ(parsed(adaptor.getFileMeta(4, "/a0.kelvraattach"))["name"], "a0.kelvraattach")
        << "the oldest file lies on the last page";
}

TEST_F(DriveFake, StaleTokenIsRefreshedOnceAndRepeated)
{
    std::vector<json> handedOn;
    adaptor.setAuthRefreshCallback([&](const std::string& auth) { handedOn.push_back(json::parse(auth)); });
    // The fake no longer takes drive-token but still honours drive-refresh, so the account can be
    // renewed without a new sign-in.
    fake.configure({{"token", "rotated-elsewhere"}, {"refresh", "drive-refresh"}});
    writeFile(local / "f", "f");
    // The token is refused although it has not expired yet: one refresh, the same request again.
    const json up = parsed(adaptor.upload(4, "/a.kelvraattach", local / "f"));
    EXPECT_FALSE(up.contains("error_code")) << up;
    ASSERT_EQ(handedOn.size(), 1u);
    EXPECT_NE(handedOn[0]["access_token"], "drive-token");
    EXPECT_EQ(handedOn[0]["refresh_token"], "drive-refresh") << "the refresh answer had none: the kept one";
    EXPECT_EQ(fake.requests("/oauth2/v4/token").size(), 1u);
    // Repeating the refused request must not create the file twice.
    EXPECT_EQ(fake.requests("/upload/drive/v3/files", "POST").size(), 1u);

    // A refresh that is refused leaves a 401 as the answer, after one more try.
    fake.configure({{"token", "gone"}, {"refresh", "revoked"}});
    EXPECT_EQ(parsed(adaptor.getFileMeta(4, "/a.kelvraattach"))["error_code"], 401);
    EXPECT_EQ(handedOn.size(), 1u) << "a failed refresh hands nothing on";
}

TEST_F(DriveFake, QuotaAndServiceErrors)
{
    // The content is 15 bytes long, well over the quota of 3.
    fake.configure({{"quota", 3}});
    writeFile(local / "f", "more than three");
    const json full = parsed(adaptor.upload(4, "/vault.kelvradbsync", local / "f"));
    // The code is negative, so a full drive cannot be confused with an HTTP status.
    EXPECT_EQ(full["error_code"], -971);
    EXPECT_EQ(full["error_state"], 8);

    fake.configure(
        {{"inject",
          json::array(
              {{{"prefix", "/drive/v3/files/"}, {"status", 403}, {"body", "Rate limit page"}, {"times", 1}}})}});
    EXPECT_EQ(parsed(adaptor.getFolderMeta(4, "appDataFolder")),
              json({{"error_code", 403}, {"error_state", 5}, {"error_string", "Rate limit page"}}));
    fake.configure({{"inject", json::array({{{"prefix", "/drive/v3/files/"}, {"status", 503}, {"times", 1}}})}});
    // The status is kept and the text says that the lookup failed. That sets an unreachable
    // service apart from a missing file, which gives 404 and another text; taking one for the
    // other could lead a caller to upload over a vault that exists.
    EXPECT_EQ(parsed(adaptor.getFileMeta(4, "/vault.kelvradbsync")),
              json({{"error_code", 503},
                    {"error_state", 4},
                    {"error_string", "Could not connect to find resource id for mentioned file"}}));

    writeFile(local / "v", "ok");
    fake.configure({{"quota", 1 << 20}});
    ASSERT_FALSE(parsed(adaptor.upload(4, "/vault.kelvradbsync", local / "v")).contains("error_code"));
    // This prefix goes one letter beyond the slash, so it does not catch a listing request, whose
    // path ends there or goes on with a query. The id can still be looked up, and it is the
    // request for the content that meets the error page.
    fake.configure({{"inject", json::array({{{"prefix", "/drive/v3/files/f"},
                                             {"method", "GET"},
                                             {"status", 500},
                                             {"body", "<html>error page</html>"}}})}});
    const json broken = parsed(adaptor.download(4, "/vault.kelvradbsync", local / "page"));
    EXPECT_EQ(broken["error_code"], 500);
    EXPECT_FALSE(Utility::isFile(local / "page")) << "an error page is never the vault file";

    EXPECT_FALSE(parsed(adaptor.revokeAuthentication()).contains("error_code"));
    const json revoke = fake.requests("/o/oauth2/revoke").at(0);
    EXPECT_EQ(revoke["method"], "POST");
    // Logged paths include the query, so equality with the bare path shows that none was sent.
    EXPECT_EQ(revoke["path"], "/o/oauth2/revoke") << "the token stays out of the address";
}
