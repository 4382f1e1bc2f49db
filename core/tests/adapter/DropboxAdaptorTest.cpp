// The Dropbox adaptor and its sign-in against a local fake of the documented API v2.
#include "AdapterTestSupport.h"

#include "sync/adapter/CloudServiceSettings.h"
#include "sync/adapter/DropboxAdaptor.h"
#include "utils/Base64.h"
#include "utils/Crypto.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/Url.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Kelvra;
using namespace AdapterTest;
using json = nlohmann::json;

namespace {

// Gives each test its own fake service, scratch folder and adaptor. The hosts and the built-in
// client are set for the whole process, so each SetUp writes them anew. The record needs no more
// than a true result and an access token.
class DropboxFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloudServiceSettings::setDropboxHosts({fake.origin(), fake.origin(), fake.origin()});
        CloudServiceSettings::setBuiltInClient(RemoteDropbox, {"kelvra-client", "kelvra-secret", "kelvraauth://oauth"});
        adaptor.setAuthentication(R"({"result":true,"auth_info":{"access_token":"dropbox-token"}})");
    }

    // Changes how the fake behaves from here on, such as its quota, page size or injected
    // failures. ASSERT_EQ needs a function that returns void, and a failure leaves only this
    // helper, not the test that called it.
    void configure(const json& settings)
    {
        HttpRequest request;
        request.setUrl(fake.origin() + "/_test/configure");
        request.setBody(settings.dump());
        ASSERT_EQ(HttpClient::performPost(request)->getStatusCode(), 200);
    }
    // Fetches the fake's log of the requests it received, which lets tests check what was sent and
    // not only what came back.
    json requests()
    {
        HttpRequest request;
        request.setUrl(fake.origin() + "/_test/requests");
        return json::parse(HttpClient::performGet(request)->getBody());
    }
    // Compares the whole path, so /2/files/list_folder does not count its /continue requests. The
    // order of the log is kept, so back() is the latest match.
    std::vector<json> requestsTo(const std::string& path)
    {
        std::vector<json> found;
        for (const json& r : requests())
            if (r["path"] == path)
                found.push_back(r);
        return found;
    }

    // Declared first and so destroyed last, after the adaptor that talks to it.
    ScriptServer fake{"cloud_fakes.py", {}};
    TestSupport::TempDir local;
    DropboxAdaptor adaptor;
};

// Works out the S256 challenge independently of the adaptor: the SHA-256 digest in URL-safe Base64
// without padding. The 32 bytes of a digest encode to 44 characters, the last of them '=', which
// leaves 43.
std::string base64UrlSha256(const std::string& text)
{
    const auto digest = Crypto::sha256(text.data(), static_cast<std::int32_t>(text.size()), false);
    std::string encoded = base64Encode(digest->data, static_cast<std::size_t>(digest->length));
    encoded.erase(std::remove(encoded.begin(), encoded.end(), '='), encoded.end());
    std::replace(encoded.begin(), encoded.end(), '+', '-');
    std::replace(encoded.begin(), encoded.end(), '/', '_');
    return encoded;
}

// The raw value of one pair of a form body.
std::string formValue(const std::string& form, const std::string& key)
{
    // The "=" is part of the prefix, so asking for "code" does not match "code_verifier=...". The
    // value is returned still percent-encoded.
    for (const std::string& pair : Utility::splitAny(form, "&"))
        if (pair.rfind(key + "=", 0) == 0)
            return pair.substr(key.size() + 1);
    return {};
}

// Wraps a query in the JSON that getUserInformation reads, as if the browser had come back to the
// redirect address.
std::string redirect(const std::string& query)
{
    return json{{"auth_result_url", "kelvraauth://oauth?" + query}}.dump();
}

// The complete reply to a redirect that is not accepted, compared for equality so that no extra
// field slips in.
const json kRefused = {{"result", false}, {"cloud", "Dropbox"}, {"cloud_id", 2}};

} // namespace

TEST_F(DropboxFake, SignInChecksAFreshStateAndProvesTheVerifier)
{
    // The caller names no client, so the link carries the built-in one from SetUp.
    Url link(DropboxAdaptor::getAuthLink(json::object()));
    EXPECT_EQ(link.path(), "/oauth2/authorize");
    EXPECT_EQ(link.queryValue("client_id"), "kelvra-client");
    EXPECT_EQ(link.queryValue("redirect_uri"), "kelvraauth://oauth");
    EXPECT_EQ(link.queryValue("response_type"), "code");
    EXPECT_EQ(link.queryValue("code_challenge_method"), "S256");
    const std::string state = link.queryValue("state");
    // 43 characters of Base64 carry 258 bits, just enough for 32 random bytes.
    EXPECT_GE(state.size(), 43u);
    // Opening a second sign-in must leave the first one valid, since the first state is redeemed
    // below.
    Url other(DropboxAdaptor::getAuthLink(json::object()));
    EXPECT_NE(other.queryValue("state"), state) << "every sign-in gets its own state";

    const json record = parsed(DropboxAdaptor::getUserInformation(redirect("code=good-code&state=" + state)));
    EXPECT_EQ(record["result"], true) << record;
    EXPECT_EQ(record["auth_info"]["access_token"], "dropbox-token");
    EXPECT_EQ(record["user_info"],
              json({{"name", "Ada Lovelace"}, {"email", "ada@example.org"}, {"user_id", "dbid:AAA"}}));
    EXPECT_EQ(record["cloud"], "Dropbox");
    EXPECT_EQ(record["cloud_id"], 2);

    const auto exchanges = requestsTo("/oauth2/token");
    ASSERT_EQ(exchanges.size(), 1u);
    const std::string form = exchanges[0]["body"];
    // Hashing the verifier sent with the code must give the challenge sent in the link. This ties
    // the exchange to the sign-in that opened it.
    EXPECT_EQ(base64UrlSha256(formValue(form, "code_verifier")), link.queryValue("code_challenge"));
    EXPECT_EQ(formValue(form, "redirect_uri"), "kelvraauth%3A%2F%2Foauth") << "every value is form-encoded";

    // The same redirect again, and one whose state was never handed out, exchange nothing.
    EXPECT_EQ(parsed(DropboxAdaptor::getUserInformation(redirect("code=good-code&state=" + state))), kRefused);
    // Changes only the last character of a state that is still open, and picks 'B' when it already
    // is 'A', so the result always differs. A near match must be refused like any other.
    std::string forged = other.queryValue("state");
    forged.back() = forged.back() == 'A' ? 'B' : 'A';
    EXPECT_EQ(parsed(DropboxAdaptor::getUserInformation(redirect("code=good-code&state=" + forged))), kRefused);
    // Still the one exchange from the start: the used state and the forged one were both stopped
    // before a request went out.
    EXPECT_EQ(requestsTo("/oauth2/token").size(), 1u);
}

TEST_F(DropboxFake, SignInFailuresSendNoOrAFailedExchange)
{
    const std::string state = Url(DropboxAdaptor::getAuthLink(json::object())).queryValue("state");
    // The description arrives form-encoded, so each "+" has to come back as a space.
    const json refused = parsed(DropboxAdaptor::getUserInformation(
        redirect("error=access_denied&error_description=The+user+said+no&state=" + state)));
    EXPECT_EQ(refused["result"], false);
    EXPECT_EQ(refused["error"], "access_denied");
    EXPECT_EQ(refused["error_string"], "The user said no");
    EXPECT_TRUE(requestsTo("/oauth2/token").empty()) << "a refused sign-in exchanges no code";

    // A sign-in of its own, so that the state is accepted and the failure comes from the service's
    // answer to the code.
    const std::string second = Url(DropboxAdaptor::getAuthLink(json::object())).queryValue("state");
    const json badCode = parsed(DropboxAdaptor::getUserInformation(redirect("code=stale&state=" + second)));
    EXPECT_EQ(badCode["result"], false);
    EXPECT_EQ(badCode["error"], "invalid_grant");
    EXPECT_EQ(badCode["error_code"], 400);
    EXPECT_EQ(badCode["cloud_id"], 2);

    EXPECT_EQ(parsed(DropboxAdaptor::getUserInformation("not json")), kRefused);
}

TEST_F(DropboxFake, FilesRoundTripWithTheServicesRevision)
{
    // The path is given without its leading slash, and the request checked below shows that the
    // adaptor adds it.
    const json missing = parsed(adaptor.getFileMeta(2, "vault.kelvradbsync"));
    EXPECT_EQ(missing["error_code"], 409) << "the sync engine reads 409 as an empty remote";
    // The state tells which operation failed: 4 for metadata here, 5 for a listing, 7 for a
    // download and 8 for an upload.
    EXPECT_EQ(missing["error_state"], 4);
    EXPECT_EQ(json::parse(requestsTo("/2/files/get_metadata").back()["body"].get<std::string>())["path"],
              "/vault.kelvradbsync");

    writeFile(local / "v", "vault bytes");
    const json up = parsed(adaptor.upload(2, "/vault.kelvradbsync", local / "v"));
    // Success is read from the absence of error_code; these replies are not checked for a result
    // field.
    ASSERT_FALSE(up.contains("error_code")) << up;
    EXPECT_EQ(up["size"], 11);
    const json meta = parsed(adaptor.getFileMeta(2, "/vault.kelvradbsync"));
    // Upload, metadata and download must agree on the revision, or an unchanged file would look
    // changed.
    EXPECT_EQ(meta["revision"], up["revision"]);
    EXPECT_EQ(meta["path"], "/vault.kelvradbsync");
    EXPECT_GT(meta["modified"].get<long long>(), 0);

    const json down = parsed(adaptor.download(2, "/vault.kelvradbsync", local / "down"));
    EXPECT_EQ(down["revision"], up["revision"]);
    EXPECT_EQ(readFile(local / "down"), "vault bytes");

    const json absent = parsed(adaptor.download(2, "/absent.kelvraattach", local / "absent"));
    EXPECT_EQ(absent["error_code"], 409);
    EXPECT_EQ(absent["error_state"], 7);
    // The service's error body must not be left behind as the downloaded file.
    EXPECT_FALSE(Utility::isFile(local / "absent"));

    writeFile(local / "empty", "");
    ASSERT_FALSE(parsed(adaptor.upload(2, "/empty.kelvraattach", local / "empty")).contains("error_code"));
    // The upload of an empty file succeeds, but its download counts as an error of its own and
    // creates no local file.
    const json empty = parsed(adaptor.download(2, "/empty.kelvraattach", local / "got-empty"));
    EXPECT_EQ(empty["error_code"], kEmptyFileDownloaded);
    EXPECT_FALSE(Utility::isFile(local / "got-empty"));

    // The local file does not exist, so the error code is the program's own and not an HTTP
    // status.
    const json noLocal = parsed(adaptor.upload(2, "/x.kelvraattach", local / "nothing"));
    EXPECT_EQ(noLocal["error_code"], kLocalFileMissing);
    EXPECT_EQ(noLocal["error_state"], 8);
}

TEST_F(DropboxFake, FullStorageIsItsOwnFailure)
{
    // The fake now holds 4 bytes and the file has 20, so the upload runs into the limit.
    configure({{"quota", 4}});
    writeFile(local / "v", "more than four bytes");
    const json full = parsed(adaptor.upload(2, "/vault.kelvradbsync", local / "v"));
    // A negative code cannot be mistaken for an HTTP status, so callers can tell full storage from
    // other refusals.
    EXPECT_EQ(full["error_code"], -971);
    EXPECT_EQ(full["error_state"], 8);
    EXPECT_EQ(full["error_string"], "insufficient_space");
}

TEST_F(DropboxFake, ListingRemovingAndClearing)
{
    writeFile(local / "f", "f");
    for (const char* path : {"/vault.kelvradbsync", "/0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a69.kelvraattach"})
        ASSERT_FALSE(parsed(adaptor.upload(2, path, local / "f")).contains("error_code"));

    const json listing = parsed(adaptor.getFolderMeta(2, ""));
    ASSERT_EQ(listing["Contains"].size(), 2u) << "deleted entries are not listed: " << listing;
    // The vault was uploaded first but is listed second, so the order of the listing is not the
    // order of upload.
    EXPECT_EQ(listing["Contains"][1]["path"], "/vault.kelvradbsync");
    EXPECT_EQ(listing["Contains"][1]["type"], "file");

    // remove sends the path as given.
    EXPECT_EQ(parsed(adaptor.remove(2, "vault.kelvradbsync"))["error_code"], 409);
    EXPECT_EQ(json::parse(requestsTo("/2/files/delete_v2").back()["body"].get<std::string>())["path"],
              "vault.kelvradbsync");
    // With the slash the same name is found, and the reply describes the deleted entry.
    const json removed = parsed(adaptor.remove(2, "/vault.kelvradbsync"));
    EXPECT_EQ(removed["name"], "vault.kelvradbsync");
    EXPECT_EQ(removed["type"], "file");

    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor());
    EXPECT_TRUE(parsed(adaptor.getFolderMeta(2, ""))["Contains"].empty());
    // Having nothing to delete counts as success here, unlike in the Box adaptor.
    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor()) << "an empty remote is cleared at once";
}

// A listing of several pages is followed to its end through the cursor; a page that fails
// fails the listing, and clearing deletes what every page named.
TEST_F(DropboxFake, ListingFollowsEveryPage)
{
    // The five names differ only in their last digit, which also gives the order the listing is
    // checked against.
    writeFile(local / "f", "f");
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back("/0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a6" + std::to_string(i) + ".kelvraattach");
    for (const std::string& path : paths)
        ASSERT_FALSE(parsed(adaptor.upload(2, path, local / "f")).contains("error_code"));
    configure({{"list_page_size", 2}});

    const json listing = parsed(adaptor.getFolderMeta(2, ""));
    ASSERT_EQ(listing["Contains"].size(), 5u) << "three pages, the deleted entry left out: " << listing;
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(listing["Contains"][i]["path"], paths[i]);
    // The first page comes from the listing request itself, so three pages leave two requests for
    // more. The first of them continues after two entries, hence the cursor "from:2".
    const auto pages = requestsTo("/2/files/list_folder/continue");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(json::parse(pages[0]["body"].get<std::string>()), json({{"cursor", "from:2"}}));
    EXPECT_EQ(pages[0]["headers"]["authorization"], "Bearer dropbox-token");

    // Two failures are injected, one for the listing and one for the clearing below. Each gives up
    // at its first failed page, so the rule is used up before the last clearing.
    configure(
        {{"inject", json::array({{{"prefix", "/2/files/list_folder/continue"}, {"status", 500}, {"times", 2}}})}});
    const json broken = parsed(adaptor.getFolderMeta(2, ""));
    // value() supplies a default, because reading an absent key of a const object with [] is not
    // defined.
    EXPECT_EQ(broken.value("error_code", 0), 500) << broken;
    EXPECT_EQ(broken.value("error_state", 0), 5);
    // Deleting only what the first page named would leave files behind, so a broken listing must
    // make clearing report false.
    EXPECT_FALSE(adaptor.clearAllDataFromAdaptor()) << "a listing that broke off is no complete listing";

    // The same call now succeeds, which shows that the earlier failure left nothing behind in the
    // adaptor.
    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor());
    configure({{"list_page_size", 0}});
    EXPECT_TRUE(parsed(adaptor.getFolderMeta(2, ""))["Contains"].empty()) << "every page was cleared";
}

TEST_F(DropboxFake, RevokeAndTheTokenOfEachRequest)
{
    const json revoked = parsed(adaptor.revokeAuthentication());
    EXPECT_FALSE(revoked.contains("error_code")) << revoked;
    EXPECT_EQ(requestsTo("/2/auth/token/revoke").back()["method"], "POST");

    DropboxAdaptor unsigned_;
    // The record holds a usable token but a false result, so only the result can be what keeps the
    // token out.
    unsigned_.setAuthentication(R"({"result":false,"auth_info":{"access_token":"dropbox-token"}})");
    const json refused = parsed(unsigned_.getFileMeta(2, "/vault.kelvradbsync"));
    EXPECT_EQ(refused["error_code"], 401) << "a record without a true result installs no token";
    EXPECT_EQ(refused["error_string"], "invalid_access_token/..");
}
