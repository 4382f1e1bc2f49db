// The OneDrive for Business adaptor and its sign-in against a local fake of Microsoft Graph
// and the identity platform over TLS.
#include "ServiceFake.h"

#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/OneDriveBusinessAdaptor.h"
#include "utils/Clock.h"
#include "utils/Url.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using namespace AdapterTest;
using json = nlohmann::json;

namespace {

// The expiry an hour ahead keeps the token outside the refresh margin, so refresh requests do not
// mix with the file requests that the tests count.
std::string signedIn()
{
    return json{{"result", true},
                {"auth_info",
                 {{"access_token", "graph-token"},
                  {"refresh_token", "graph-refresh"},
                  {"epoch_expires_in", currentTimeSeconds() + 3600},
                  {"cloud_client_id", "kelvra-client"},
                  {"cloud_client_sceret", "kelvra-secret"},
                  {"cloud_redirect_link", "kelvraauth://oauth"}}}}
        .dump();
}

// Gives each test its own fake, folder and signed-in adaptor, so the request log and the stored
// files start anew.
class GraphFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Graph and the identity platform are both played by one fake, so sign-in and file
        // requests end up in the same log. Its address is known only once it runs, hence the
        // setting in SetUp().
        CloudServiceSettings::setEndpoint(CloudServiceSettings::Endpoint::MicrosoftGraph, fake.origin());
        CloudServiceSettings::setEndpoint(CloudServiceSettings::Endpoint::MicrosoftIdentity, fake.origin());
        adaptor.setAuthentication(signedIn());
    }

    // Declared first so that the fake is running before the adaptor is made and is stopped only
    // after the adaptor is gone.
    ServiceFake fake{"graph"};
    TestSupport::TempDir local;
    OneDriveBusinessAdaptor adaptor;
};

const std::string kApproot = "/v1.0/me/drive/special/approot";

} // namespace

// A build whose client the screens do not name signs in with its own client from the sign-in
// page through the code exchange to the stored record.
TEST_F(GraphFake, SignInWithTheBuildsClientUsesItThroughout)
{
    // The built-in client belongs to the process and not to this adaptor, so it is saved here and
    // put back once the sign-in is done; otherwise later tests would sign in with this one.
    const auto kept = CloudServiceSettings::builtInClient(RemoteOneDriveBusiness);
    CloudServiceSettings::setBuiltInClient(RemoteOneDriveBusiness,
                                           {"kelvra-client", "kelvra-secret", "kelvraauth://oauth"});
    // An empty object names no client, which makes the link fall back on the built-in one.
    Url link(OneDriveBusinessAdaptor::getAuthLink(json::object()));
    EXPECT_EQ(link.queryValue("client_id"), "kelvra-client");
    EXPECT_EQ(link.queryValue("redirect_uri"), "kelvraauth://oauth");
    // The three empty strings overwrite the defaults that signInRequest() fills in. An empty value
    // has to count as unnamed, just like a missing key.
    const json unnamed = {{"cloud_client_id", ""}, {"cloud_client_sceret", ""}, {"cloud_redirect_link", ""}};
    // The state must be the one from the link, since getAuthLink() began the sign-in that this
    // call completes.
    const json record = parsed(OneDriveBusinessAdaptor::getUserInformation(
        signInRequest("code=good-code&state=" + link.queryValue("state"), unnamed)));
    CloudServiceSettings::setBuiltInClient(RemoteOneDriveBusiness, kept);
    EXPECT_EQ(record["result"], true) << record;
    EXPECT_EQ(record["auth_info"]["cloud_client_id"], "kelvra-client");
    EXPECT_EQ(record["auth_info"]["cloud_client_sceret"], "kelvra-secret") << "the record can be refreshed";
    EXPECT_EQ(record["auth_info"]["cloud_redirect_link"], "kelvraauth://oauth");
}

TEST_F(GraphFake, SignInWithPrincipalNameAndNoTenantWideRight)
{
    Url link(OneDriveBusinessAdaptor::getAuthLink(
        {{"cloud_client_id", "kelvra-client"}, {"cloud_redirect_link", "kelvraauth://oauth"}}));
    EXPECT_EQ(link.path(), "/common/oauth2/v2.0/authorize");
    EXPECT_EQ(link.queryValue("scope"), "User.Read Files.ReadWrite.AppFolder offline_access");
    EXPECT_EQ(link.queryValue("redirect_uri"), "kelvraauth://oauth");

    const json record = parsed(
        OneDriveBusinessAdaptor::getUserInformation(signInRequest("code=good-code&state=" + link.queryValue("state"))));
    EXPECT_EQ(record["result"], true) << record;
    EXPECT_EQ(record["cloud"], "One Drive");
    EXPECT_EQ(record["cloud_id"], 12);
    // The address-like name goes into name only; email stays empty and is not filled from it.
    EXPECT_EQ(
        record["user_info"],
        json({{"name", "ada@contoso.example"}, {"email", ""}, {"user_id", "48d31887-5fad-4d73-a9f5-3c356e68a038"}}));
    EXPECT_EQ(record["auth_info"]["refresh_token"], "graph-refresh");

    // A declined sign-in comes back without a code or a state and still gives a full error record.
    // The plus sign in the description is decoded to a space.
    const json denied = parsed(OneDriveBusinessAdaptor::getUserInformation(
        signInRequest("error=access_denied&error_description=AADSTS65004+declined")));
    EXPECT_EQ(denied, json({{"cloud", "One Drive"},
                            {"cloud_id", 12},
                            {"error", "access_denied"},
                            {"error_string", "AADSTS65004 declined"},
                            {"result", false}}));

    // A refused account request fails the sign-in instead of making an account without a name.
    fake.configure({{"inject", json::array({{{"prefix", "/v1.0/me/"}, {"status", 401}, {"body", ""}}})}});
    // The state of the first link was used up by the successful sign-in, so a new link is needed.
    // The injected 401 covers only paths under /v1.0/me/, which leaves the code exchange working
    // and fails just the account request.
    const std::string fresh = Url(OneDriveBusinessAdaptor::getAuthLink(json::object())).queryValue("state");
    const json refused =
        parsed(OneDriveBusinessAdaptor::getUserInformation(signInRequest("code=good-code&state=" + fresh)));
    EXPECT_EQ(refused["result"], false);
    EXPECT_EQ(refused["error_code"], 401);
    EXPECT_EQ(refused["error_state"], 3);
    EXPECT_FALSE(refused.contains("auth_info"));
}

TEST_F(GraphFake, FilesRoundTripThroughUploadSessions)
{
    // Asked before anything is uploaded, so the service's own error code and the 404 must both
    // come through in the record.
    const json missing = parsed(adaptor.getFileMeta(12, "/vault.kelvradbsync"));
    EXPECT_EQ(missing["error"], "itemNotFound");
    EXPECT_EQ(missing["error_code"], 404);
    EXPECT_EQ(missing["error_state"], 4);

    writeFile(local / "v", "abc");
    const json up = parsed(adaptor.upload(12, "/vault.kelvradbsync", local / "v"));
    ASSERT_FALSE(up.contains("error_code")) << up;
    EXPECT_EQ(up["size"], 3);
    EXPECT_FALSE(up.value("revision", "").empty());
    const auto puts = fake.requests("/_up/", "PUT");
    ASSERT_EQ(puts.size(), 1u);
    // Both ends of the range are inclusive: three bytes run from 0 to 2, followed by the total of
    // 3.
    EXPECT_EQ(puts[0]["headers"]["content-range"], "bytes 0-2/3");
    EXPECT_EQ(puts[0]["headers"]["content-length"], "3");
    EXPECT_FALSE(puts[0]["headers"].contains("authorization")) << "the session address is pre-authorised";
    // Counts lookups of the app folder itself. The prefix search also finds longer paths such as
    // the folder's /children, so each path is compared in full.
    const auto folderAsks = [&] {
        std::size_t n = 0;
        for (const json& r : fake.requests(kApproot, "GET"))
            n += r["path"] == kApproot;
        return n;
    };
    EXPECT_EQ(folderAsks(), 1u) << "the first upload asks for the folder";
    writeFile(local / "w", "w");
    ASSERT_FALSE(parsed(adaptor.upload(12, "/w", local / "w")).contains("error_code"));
    EXPECT_EQ(folderAsks(), 1u) << "a later upload does not";

    // The name is given without its leading slash and must still lead to the same file and
    // revision.
    EXPECT_EQ(parsed(adaptor.getFileMeta(12, "vault.kelvradbsync"))["revision"], up["revision"]);
    const json down = parsed(adaptor.download(12, "/vault.kelvradbsync", local / "d"));
    EXPECT_EQ(down["revision"], up["revision"]) << down;
    EXPECT_EQ(readFile(local / "d"), "abc");
    EXPECT_FALSE(fake.requests("/_dl/").at(0)["headers"].contains("authorization"));

    // An empty file can be stored, but downloading it is reported with a code of its own. The
    // upload below names a local file that does not exist and fails with another.
    writeFile(local / "empty", "");
    ASSERT_FALSE(parsed(adaptor.upload(12, "/empty.kelvraattach", local / "empty")).contains("error_code"));
    EXPECT_EQ(parsed(adaptor.download(12, "/empty.kelvraattach", local / "e"))["error_code"], kEmptyFileDownloaded);
    EXPECT_EQ(parsed(adaptor.upload(12, "/x.kelvraattach", local / "none"))["error_code"], kLocalFileNotWritable);

    EXPECT_EQ(adaptor.remove(12, "/empty.kelvraattach"), "{}");
    // For a nested path the answer describes the innermost folder, here b.
    EXPECT_EQ(parsed(adaptor.createFolder(12, "/a/b")), json({{"id", "id-b"}, {"name", "b"}}));
    // The path argument does not narrow the listing. Three entries are left: the files
    // vault.kelvradbsync and w, and one folder; the empty file was removed and /x.kelvraattach was
    // never stored.
    const json listing = parsed(adaptor.getFolderMeta(12, "/ignored"));
    ASSERT_EQ(listing["Contains"].size(), 3u) << listing;
    EXPECT_EQ(listing["Contains"][0]["type"], "folder");
    // Callers can't rely on a size for every entry, since folders come without that key.
    EXPECT_FALSE(listing["Contains"][0].contains("size"));
    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor());
    EXPECT_TRUE(parsed(adaptor.getFolderMeta(12, ""))["Contains"].empty());
}

TEST_F(GraphFake, LargeFilesGoInFragmentsTheServiceAccepts)
{
    // Two full fragments and a rest of 1234 bytes must give exactly three PUT requests, the last
    // one shorter than the others.
    std::string bytes(static_cast<std::size_t>(OneDriveBusinessAdaptor::kFragmentSize * 2 + 1234), '\0');
    // Since 7 and 256 share no factor, the pattern runs through all 256 byte values, so zero bytes
    // and line breaks have to survive the transfer too.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    writeFile(local / "big", bytes);
    const json up = parsed(adaptor.upload(12, "/big.kelvraattach", local / "big"));
    ASSERT_FALSE(up.contains("error_code")) << up;
    EXPECT_EQ(fake.requests("/_up/", "PUT").size(), 3u);
    ASSERT_FALSE(parsed(adaptor.download(12, "/big.kelvraattach", local / "back")).contains("error_code"));
    EXPECT_EQ(readFile(local / "back"), bytes);
}

TEST_F(GraphFake, ListingFollowsItsPagesOnTheServiceOnly)
{
    // With two entries to a page, the five files need pages of 2, 2 and 1, and the listing has to
    // join them.
    fake.configure({{"page_size", 2}});
    writeFile(local / "f", "f");
    for (const char* name : {"/a", "/b", "/c", "/d", "/e"})
        ASSERT_FALSE(parsed(adaptor.upload(12, name, local / "f")).contains("error_code"));
    EXPECT_EQ(parsed(adaptor.getFolderMeta(12, ""))["Contains"].size(), 5u);

    // A continuation at another host gets no token, and the first page is no whole listing.
    fake.configure({{"next_link_elsewhere", true}});
    // The log still holds the page requests of the listing above, so the check below is for one
    // more than this count: the first page and nothing after it.
    const std::size_t before = fake.requests(kApproot + "/children").size();
    const json elsewhere = parsed(adaptor.getFolderMeta(12, ""));
    EXPECT_EQ(elsewhere.value("error_code", 0), 500) << elsewhere;
    EXPECT_EQ(elsewhere.value("error_state", 0), 5);
    EXPECT_FALSE(elsewhere.contains("Contains"));
    const auto sent = fake.requests(kApproot + "/children");
    ASSERT_EQ(sent.size(), before + 1) << "the link was not followed";
    for (const json& r : sent)
        EXPECT_EQ(r["headers"].value("host", "").rfind("localhost", 0), std::string::npos) << r["path"];
}

TEST_F(GraphFake, SessionAndServiceFailures)
{
    writeFile(local / "f", "f");
    // A success status whose body is an empty object and a plain refusal must end in the same
    // local error, with -1 in place of the HTTP status.
    for (int status : {201, 401}) {
        fake.configure(
            {{"inject",
              json::array({{{"prefix", kApproot + ":/x:/createUploadSession"}, {"status", status}, {"body", "{}"}}})}});
        EXPECT_EQ(parsed(adaptor.upload(12, "/x", local / "f")),
                  json({{"error_code", -1},
                        {"error_state", 8},
                        {"error_string", "Cannot prepare session to upload large file"}}));
    }
    EXPECT_TRUE(fake.requests("/_up/").empty()) << "no fragment without a session";

    // The first body is JSON whose error is a plain string: it is kept as error, and its
    // description becomes error_string. The second is not JSON, so the whole text becomes
    // error_string and there is no error key. Both keep the HTTP status 500 as error_code.
    const struct {
        std::string body;
        json expected;
    } cases[] = {
        {R"({"error":"invalid_grant","error_description":"expired"})",
         {{"error", "invalid_grant"}, {"error_code", 500}, {"error_state", 4}, {"error_string", "expired"}}},
        {"<html>proxy</html>", {{"error_code", 500}, {"error_state", 4}, {"error_string", "<html>proxy</html>"}}},
    };
    for (const auto& c : cases) {
        fake.configure({{"inject", json::array({{{"prefix", kApproot + ":/y"}, {"status", 500}, {"body", c.body}}})}});
        EXPECT_EQ(parsed(adaptor.getFileMeta(12, "/y")), c.expected);
    }
    // Revoking reports plain success as an empty object.
    EXPECT_EQ(adaptor.revokeAuthentication(), "{}");
}
