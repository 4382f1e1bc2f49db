// The iCloud adaptor and its sign-in against a local fake of the CloudKit web services over TLS.
#include "ServiceFake.h"

#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/ICloudAdaptor.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

using namespace Kelvra;
using namespace AdapterTest;
using json = nlohmann::json;

namespace {

// Exercises ICloudAdaptor against a local fake of CloudKit and checks its JSON answers together
// with the calls it makes. Sign-in uses static functions that read the API token and container
// from the request, while file calls go through the adaptor that the fixture signed in with a web
// token. Uploading a new file takes a chain of calls, and operations() reduces the fake's log to
// the names of those steps so that their order can be compared. Tests use configure to rotate
// tokens, expire assets, inject errors or shrink pages before the call they are about.
const std::string kContainer = "iCloud.io.kelvra.test";
// Parentheses give 64 copies of the letter; braces would choose the list constructor and give two
// characters.
const std::string kApiToken(64, 'a');

json client() { return {{"cloud_api_token", kApiToken}, {"cloud_container", kContainer}}; }

// Builds the kind of record that a successful sign-in leaves behind, without the user's details.
// The default token is the one the sign-in test presents and has accepted.
std::string signedIn(const std::string& token = "web-token-0")
{
    json record = client();
    // update adds to the object and keeps the keys it does not name, so the API token and
    // container from client() stay in the record.
    record.update({{"result", true}, {"auth_info", {{"webAuthToken", token}}}, {"cloud", "iCloud"}, {"cloud_id", 3}});
    return record.dump();
}

class CloudKitFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloudServiceSettings::setEndpoint(CloudServiceSettings::Endpoint::CloudKit, fake.origin());
        adaptor.setAuthentication(signedIn());
    }
    // Turns each logged path into the step it stands for. A database call keeps what follows
    // "/private/", so ".../production/private/records/lookup?..." becomes "records/lookup". An
    // asset path has no such part and loses its last segment instead, so "/_asset/up/7" becomes
    // "/_asset/up".
    std::vector<std::string> operations()
    {
        std::vector<std::string> names;
        for (const json& r : fake.requests()) {
            std::string path = r["path"].get<std::string>();
            // The query is cut off first, since a slash inside it would mislead the search for the
            // last segment.
            path = path.substr(0, path.find('?'));
            const std::size_t at = path.find("/private/");
            // 9 is the length of "/private/".
            names.push_back(at != std::string::npos ? path.substr(at + 9) : path.substr(0, path.rfind('/')));
        }
        return names;
    }

    ServiceFake fake{"cloudkit"};
    TestSupport::TempDir local;
    ICloudAdaptor adaptor;
};

} // namespace

TEST_F(CloudKitFake, SignInReadsTheTokenAndTheUser)
{
    EXPECT_EQ(ICloudAdaptor::getAuthLink(client()), "https://idmsa.example/signin?x=1")
        << "the status is not looked at";
    EXPECT_EQ(ICloudAdaptor::getAuthLink({{"cloud_container", kContainer}}), "");
    EXPECT_EQ(fake.requests().size(), 1u) << "no request without the API token";

    json request = client();
    // CloudKit returns to a scheme made of "cloudkit-" and the container's id, with the web token
    // in the query.
    request["auth_result_url"] = "cloudkit-" + kContainer + "://?ckWebAuthToken=web-token-0";
    const json record = parsed(ICloudAdaptor::getUserInformation(request.dump()));
    EXPECT_EQ(record["result"], true) << record;
    // Equality on the whole object shows that auth_info holds the web token alone; the API token
    // and container stay at the top level of the record.
    EXPECT_EQ(record["auth_info"], json({{"webAuthToken", "web-token-0"}}));
    EXPECT_EQ(record["user_info"],
              json({{"name", "Ada Lovelace"}, {"email", "ada@example.org"}, {"user_id", "_0a1b2c"}}));
    EXPECT_EQ(record["user_id"], "_0a1b2c");
    EXPECT_EQ(record["cloud_api_token"], kApiToken);

    // Name parts can be missing. A given name alone must come without a trailing space, and no
    // parts at all give an empty name, not a failed sign-in.
    fake.configure({{"name_components", {{"givenName", "Ada"}}}});
    EXPECT_EQ(parsed(ICloudAdaptor::getUserInformation(request.dump()))["user_info"]["name"], "Ada");
    fake.configure({{"name_components", json::object()}});
    EXPECT_EQ(parsed(ICloudAdaptor::getUserInformation(request.dump()))["user_info"]["name"], "");

    request["auth_result_url"] = "cloudkit-" + kContainer + "://?ckWebAuthToken=stale";
    const json refused = parsed(ICloudAdaptor::getUserInformation(request.dump()));
    EXPECT_EQ(refused["result"], false);
    EXPECT_EQ(refused["error"], "AUTHENTICATION_REQUIRED");
    EXPECT_EQ(refused["error_state"], 3);
    EXPECT_FALSE(refused.contains("auth_info")) << "nothing for setAuthentication to take";

    // The two requests that follow lack something the sign-in needs. The count taken here must
    // still hold at the end, which shows that both were answered without asking the service.
    const std::size_t before = fake.requests().size();
    request["auth_result_url"] = "";
    EXPECT_EQ(parsed(ICloudAdaptor::getUserInformation(request.dump())), json({{"cloud", "iCloud"},
                                                                               {"cloud_api_token", kApiToken},
                                                                               {"cloud_container", kContainer},
                                                                               {"cloud_id", 3},
                                                                               {"result", false}}));
    request.erase("cloud_container");
    // Without a container the answer is an empty object, while a missing web token still returned
    // the client's fields with result false.
    EXPECT_EQ(ICloudAdaptor::getUserInformation(request.dump()), "{}");
    EXPECT_EQ(fake.requests().size(), before);
}

TEST_F(CloudKitFake, FilesRoundTripAsRecordsWithAnAsset)
{
    const json missing = parsed(adaptor.getFileMeta(3, "/vault.kelvradbsync"));
    EXPECT_EQ(
        missing,
        json({{"error", "NOT_FOUND"}, {"error_code", 404}, {"error_state", 4}, {"error_string", "Record not found"}}));

    // The log covers the whole test, so the calls already made are counted here and skipped below,
    // leaving those of this upload.
    const std::size_t before = fake.requests().size();
    writeFile(local / "v", "vault bytes");
    const json up = parsed(adaptor.upload(3, "/vault.kelvradbsync", local / "v"));
    ASSERT_FALSE(up.contains("error_code")) << up;
    // The name keeps its leading slash, where the Google Drive adaptor reports it without one.
    EXPECT_EQ(up["name"], "/vault.kelvradbsync");
    EXPECT_EQ(up["size"], 11);
    const std::vector<std::string> all = operations();
    const std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
    // The order is forced: the lookup finds out whether the record exists, the first modify
    // creates it, assets/upload yields the address for the bytes, and the last modify ties the
    // stored asset to the record.
    EXPECT_EQ(sent, (std::vector<std::string>{"records/lookup", "records/modify", "assets/upload", "/_asset/up",
                                              "records/modify"}));
    // This loop would pass on an empty list, but the comparison above has already shown that an
    // asset was sent.
    for (const json& r : fake.requests("/_asset/up/"))
        EXPECT_EQ(r["path"].get<std::string>().find("ckWebAuthToken"), std::string::npos)
            << "the asset address gets no token";

    const json meta = parsed(adaptor.getFileMeta(3, "/vault.kelvradbsync"));
    EXPECT_EQ(meta["revision"], up["revision"]);
    // The revision is the time in milliseconds as text, so a revision of 1700000000123 goes with a
    // modified time of 1700000000.
    EXPECT_EQ(meta["modified"].get<std::uint64_t>(), std::stoull(up["revision"].get<std::string>()) / 1000)
        << "seconds, the revision keeps CloudKit's milliseconds";

    const json down = parsed(adaptor.download(3, "/vault.kelvradbsync", local / "d"));
    EXPECT_EQ(down["revision"], up["revision"]) << down;
    EXPECT_EQ(readFile(local / "d"), "vault bytes");

    writeFile(local / "v", "second");
    const json again = parsed(adaptor.upload(3, "/vault.kelvradbsync", local / "v"));
    EXPECT_NE(again["revision"], up["revision"]) << again;
    // Two of the three belong to the first upload, creation and asset, and one to the second,
    // which has no record to create.
    const auto modifies = fake.requests("/database/1/" + kContainer + "/production/private/records/modify");
    EXPECT_EQ(modifies.size(), 3u) << "an existing record is updated, not created";
    // CloudKit uses the change tag to notice that a record was altered since it was read, so an
    // update has to send the tag it found.
    EXPECT_NE(json::parse(modifies.back()["body"].get<std::string>())["operations"][0]["record"]["recordChangeTag"],
              "");

    // Folder calls give an empty object and not an error.
    EXPECT_EQ(adaptor.createFolder(3, "/x"), "{}");
    EXPECT_EQ(adaptor.getFolderMeta(3, "/"), "{}");
}

TEST_F(CloudKitFake, RotatedTokenIsUsedAtOnceAndHandedOn)
{
    std::vector<json> handedOn;
    adaptor.setAuthRefreshCallback([&](const std::string& auth) { handedOn.push_back(json::parse(auth)); });
    fake.configure({{"rotate", true}});
    writeFile(local / "v", "vault");
    // The fake takes only the newest token, so every step of the upload proves the adoption.
    EXPECT_FALSE(parsed(adaptor.upload(3, "/vault.kelvradbsync", local / "v")).contains("error_code"));
    EXPECT_FALSE(parsed(adaptor.getFileMeta(3, "/vault.kelvradbsync")).contains("error_code"));
    ASSERT_GE(handedOn.size(), 2u);
    // Just the web token is handed on, not a whole record. Storing this text in place of the
    // record would lose the API token and the container.
    EXPECT_EQ(handedOn.back().size(), 1u);
    EXPECT_NE(handedOn.back()["webAuthToken"], "web-token-0");

    // This adaptor starts from the first token, which the calls above have since replaced.
    // CloudKit answers a token it no longer takes with 421.
    ICloudAdaptor stale;
    stale.setAuthentication(signedIn());
    const json refused = parsed(stale.getFileMeta(3, "/vault.kelvradbsync"));
    EXPECT_EQ(refused["error"], "AUTHENTICATION_REQUIRED");
    EXPECT_EQ(refused["error_code"], 421);
}

TEST_F(CloudKitFake, FailedTransfersNeverBecomeTheLocalFile)
{
    writeFile(local / "v", "vault");
    ASSERT_FALSE(parsed(adaptor.upload(3, "/vault.kelvradbsync", local / "v")).contains("error_code"));
    // A file already lies at the target, so the check below sees what a failed download leaves at
    // an existing path.
    writeFile(local / "d", "the local copy");
    fake.configure({{"expired_assets", true}});
    const json expired = parsed(adaptor.download(3, "/vault.kelvradbsync", local / "d"));
    // The asset address answers 410, Gone; the failure lies in the transfer and so is reported
    // with the state for downloads.
    EXPECT_EQ(expired["error_code"], 410);
    EXPECT_EQ(expired["error_state"], 7);
    EXPECT_NE(readFile(local / "d"), "<html><body>Gone</body></html>");

    fake.configure(
        {{"inject", json::array({{{"prefix", "/database/"}, {"status", 502}, {"body", "<html>bad gateway</html>"}}})}});
    // A gateway's page is not JSON and names no CloudKit error, so error stays empty and the page
    // itself becomes error_string.
    EXPECT_EQ(
        parsed(adaptor.getFileMeta(3, "/vault.kelvradbsync")),
        json({{"error", ""}, {"error_code", 502}, {"error_state", 4}, {"error_string", "<html>bad gateway</html>"}}));

    const json noFile = parsed(adaptor.upload(3, "/other.kelvraattach", local / "none"));
    EXPECT_EQ(noFile["error_code"], kLocalFileMissing);
    EXPECT_EQ(noFile["error_state"], 8);
    EXPECT_EQ(parsed(adaptor.remove(3, "/absent.kelvraattach"))["error_code"], 404);
    EXPECT_EQ(parsed(adaptor.download(3, "/absent.kelvraattach", local / "a"))["error_code"], 404);
}

// A CloudKit call answered with an error status is a failure, also when its body is empty or
// an object that names no CloudKit error.
TEST_F(CloudKitFake, ErrorStatusIsAFailureWhateverItsBody)
{
    writeFile(local / "v", "vault");
    ASSERT_FALSE(parsed(adaptor.upload(3, "/vault.kelvradbsync", local / "v")).contains("error_code"));
    const std::string base = "/database/1/" + kContainer + "/production/private/";
    // Each case names the call that is made to fail and the error_state expected for the
    // operation. For the upload it is records/modify, so its lookup still succeeds and the failure
    // comes in the middle of the chain.
    const struct {
        const char* operation;
        const char* call;
        int state;
    } cases[] = {{"meta", "records/lookup", 4}, {"upload", "records/modify", 8}, {"remove", "records/modify", 9}};
    for (const auto& c : cases)
        for (const char* body : {"", "{}"}) {
            fake.configure({{"inject", json::array({{{"prefix", base + c.call}, {"status", 503}, {"body", body}}})}});
            const std::string operation = c.operation;
            const std::string answer = operation == "meta"     ? adaptor.getFileMeta(3, "/vault.kelvradbsync")
                                       : operation == "upload" ? adaptor.upload(3, "/vault.kelvradbsync", local / "v")
                                                               : adaptor.remove(3, "/vault.kelvradbsync");
            const json result = parsed(answer);
            // result is const, and operator[] on a const object must not be given a missing key.
            // value() yields 0 instead, which fails the comparison and prints the answer.
            EXPECT_EQ(result.value("error_code", 0), 503) << operation << " with body '" << body << "': " << answer;
            EXPECT_EQ(result.value("error_state", 0), c.state) << operation;
        }
}

TEST_F(CloudKitFake, ClearingDeletesEveryPage)
{
    // Five records at two to a page make pages of 2, 2 and 1, so deleting the first page alone
    // would leave three behind.
    fake.configure({{"page_size", 2}});
    writeFile(local / "f", "f");
    for (const char* name : {"/a", "/b", "/c", "/d", "/e"})
        ASSERT_FALSE(parsed(adaptor.upload(3, name, local / "f")).contains("error_code"));
    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor());
    EXPECT_EQ(parsed(adaptor.getFileMeta(3, "/e"))["error_code"], 404);
    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor()) << "nothing left to delete";
}
