// The WebDAV adaptor against a real server: Apache httpd with mod_dav on 127.0.0.1, started
// by the test as an unprivileged process.
#include "AdapterTestSupport.h"

#include "../support/FakeHttpServer.h"
#include "sync/adapter/WebDAVAdaptor.h"
#include "utils/Log.h"
#include "utils/NetworkConfig.h"
#include "utils/Utility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace Kelvra;
using namespace AdapterTest;
using json = nlohmann::json;

namespace {

// The static inside the function starts the server at the first call and keeps it until the
// process ends, so these tests share one httpd and whatever earlier tests left in its folders.
Apache& apache()
{
    static Apache server;
    return server;
}

// Builds the record that setAuthentication() takes, in the shape a sign-in returns: "result"
// beside an "auth_info" object. The type has to fit the location: the tests use "1" with /basic
// and "2" with /digest.
std::string account(const std::string& url, const std::string& type, const std::string& password = "p")
{
    return json{{"result", true},
                {"auth_info",
                 {{"url", url}, {"username", "u"}, {"password", password}, {"bypass_SSL_cert", false}, {"type", type}}}}
        .dump();
}

// collectLog is installed by its address and can carry no state of its own, so the lines land in a
// global. A test clears it before installing the callback, or it would judge lines of an earlier
// test.
std::vector<std::string> g_logLines;
void collectLog(const char* line) { g_logLines.emplace_back(line); }

class WebDAVRemote : public ::testing::Test {
protected:
    // Points the adaptor at one location and works out where its files lie on disk, so that a test
    // can check what the server stored without asking the adaptor. The adaptor keeps its files in
    // a Kelvra folder below the account's address: "/vault.kelvradbsync" under "digest" is
    // Kelvra/vault.kelvradbsync in that location's folder.
    void use(const std::string& location, const std::string& type, const std::string& password = "p")
    {
        adaptor.setAuthentication(account(apache().origin() + "/" + location, type, password));
        serverFolder = apache().folder(location) + "Kelvra/";
    }

    TestSupport::TempDir local;
    WebDAVAdaptor adaptor;
    std::string serverFolder;
};

} // namespace

TEST(WebDAVSignIn, FindsTheMethodTheServerAccepts)
{
    const struct {
        const char* location;
        const char* type;
    } cases[] = {{"digest", "2"}, {"basic", "1"}};
    for (const auto& c : cases) {
        const std::string url = apache().origin() + "/" + c.location;
        // The request names no "type", so the sign-in has to find the method by asking the server.
        // What it finds comes back in "auth_info", the part a later setAuthentication() reads.
        const json record = parsed(WebDAVAdaptor::getUserInformation(
            json{{"url", url}, {"username", "u"}, {"password", "p"}, {"bypass_SSL_cert", false}}.dump()));
        EXPECT_EQ(record["result"], true) << record;
        EXPECT_EQ(record["auth_info"]["type"], c.type) << c.location;
        EXPECT_EQ(record["auth_info"]["url"], url);
        EXPECT_EQ(record["auth_info"]["password"], "p");
        EXPECT_EQ(record["user_info"]["name"], "u");
        // The id is computed again from the address and the user name alone, so it must not depend
        // on the password or on the method found.
        EXPECT_EQ(record["user_id"], WebDAVAdaptor::accountId(url, "u"));
        EXPECT_EQ(record["cloud"], "WebDAV");
        EXPECT_EQ(record["cloud_id"], 9);
    }
}

TEST(WebDAVSignIn, ReportsWhyTheServerWasRefused)
{
    auto& fake = KelvraTest::FakeHttpServer::shared();
    writeFile(fake.dir() + "/canned.json",
              R"({"/canned/plain*": {"status": 200, "body": "<html><body>hello</body></html>"}})");
    // The first two rows share their text but not their code: a wrong password ends in -970, while
    // the 405 of /plain is passed on as it is. In the third row a status of 200 is not enough,
    // since an HTML page is no WebDAV answer.
    const struct {
        std::string url, password;
        int code;
        const char* error;
    } cases[] = {
        {apache().origin() + "/digest", "wrong", -970, "Cannot determine Auth Type for Webdav"},
        {apache().origin() + "/plain", "p", 405, "Cannot determine Auth Type for Webdav"},
        {fake.url("http", "/canned/plain"), "p", -979, "WebDav server sent an invalid response."},
    };
    for (const auto& c : cases) {
        const json record = parsed(WebDAVAdaptor::getUserInformation(
            json{{"url", c.url}, {"username", "u"}, {"password", c.password}}.dump()));
        EXPECT_EQ(record["result"], false) << c.url;
        EXPECT_EQ(record["error_code"], c.code) << c.url;
        EXPECT_EQ(record["error"], c.error) << c.url;
        // The empty default covers a record without "auth_info". In either form a refused sign-in
        // must not hand the password back.
        EXPECT_FALSE(record.value("auth_info", json::object()).contains("password")) << c.url;
    }
}

// An address typed without a scheme is tried over TLS only, also when the certificate check is
// to be skipped: the password never goes out over plain HTTP unasked.
TEST(WebDAVSignIn, AddressWithoutSchemeUsesTls)
{
    const std::string hostAndPath = apache().origin().substr(std::string("http://").size()) + "/basic";
    for (bool bypass : {false, true}) {
        const json record = parsed(WebDAVAdaptor::getUserInformation(
            json{{"url", hostAndPath}, {"username", "u"}, {"password", "p"}, {"bypass_SSL_cert", bypass}}.dump()));
        EXPECT_EQ(record["result"], false) << "Apache speaks plain HTTP here";
        // 35 is libcurl's CURLE_SSL_CONNECT_ERROR. The account is valid at /basic, so a fallback
        // to plain HTTP would have signed in and shown up as a result of true.
        EXPECT_EQ(record["error_code"], 35) << "a TLS handshake was tried: " << record;
    }
}

TEST_F(WebDAVRemote, RoundTripCarriesTheServersRevision)
{
    use("digest", "2");
    // The 404 needs a location without a vault file, so nothing that ran earlier against this
    // server may have uploaded one under /digest. State 4 marks the failed request as a file
    // query.
    const json before = parsed(adaptor.getFileMeta(9, "/vault.kelvradbsync"));
    EXPECT_EQ(before["error_code"], 404);
    EXPECT_EQ(before["error_state"], 4);

    writeFile(local / "v1", "first vault");
    const json up = parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "v1"));
    ASSERT_FALSE(up.contains("error_code")) << up;
    EXPECT_EQ(readFile(serverFolder + "vault.kelvradbsync"), "first vault");
    const json meta = parsed(adaptor.getFileMeta(9, "/vault.kelvradbsync"));
    // If the upload and the query named the stored version differently, comparing the two would
    // report a change nobody made.
    EXPECT_EQ(meta["revision"], up["revision"]) << "a later query of the unchanged file matches the upload";

    const json down = parsed(adaptor.download(9, "/vault.kelvradbsync", local / "down"));
    ASSERT_FALSE(down.contains("error_code")) << down;
    EXPECT_EQ(down["revision"], up["revision"]);
    EXPECT_EQ(readFile(local / "down"), "first vault");

    // Within the same second: a new version is a new revision all the same.
    writeFile(local / "v2", "second vault, longer");
    // The body grows from 11 to 20 bytes. Apache's default entity tag is built from size and
    // modification time, so the two versions differ even when their times are close.
    const json again = parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "v2"));
    ASSERT_FALSE(again.contains("error_code")) << again;
    EXPECT_NE(again["revision"], up["revision"]);
}

TEST_F(WebDAVRemote, DeletesAreAcceptedByTheServer)
{
    use("basic", "1");
    writeFile(local / "a", "attachment");
    const std::string attachment = "/0b7a1f32-9c1e-4c55-8a4e-1f2d3c4b5a69.kelvraattach";
    ASSERT_FALSE(parsed(adaptor.upload(9, attachment, local / "a")).contains("error_code"));
    // serverFolder ends in a slash and the remote path begins with one, so the first character is
    // dropped before they are joined.
    ASSERT_TRUE(Utility::isFile(serverFolder + attachment.substr(1)));

    const json removed = parsed(adaptor.remove(9, attachment));
    EXPECT_FALSE(removed.contains("error_code")) << removed;
    EXPECT_EQ(removed["responsehttpcode"], 204);
    EXPECT_FALSE(Utility::isFile(serverFolder + attachment.substr(1)));

    // The attachment is gone by now, so a file is stored again: clearing has to remove a folder
    // that still has content, and the folder itself with it.
    ASSERT_FALSE(parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "a")).contains("error_code"));
    EXPECT_TRUE(adaptor.clearAllDataFromAdaptor());
    EXPECT_FALSE(std::filesystem::exists(serverFolder));
}

// Only an answer that worked and brought nothing is an empty download; a refusal or a missing
// file stays that failure, so that it is never taken for a remote without a vault.
TEST_F(WebDAVRemote, FailedDownloadsKeepTheirCause)
{
    use("digest", "2");
    writeFile(local / "x", "x");
    ASSERT_FALSE(parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "x")).contains("error_code"));
    // Written straight to the server's disk, past the adaptor. The upload before it guarantees
    // that the Kelvra folder exists by then.
    writeFile(serverFolder + "empty.kelvraattach", "");

    const json empty = parsed(adaptor.download(9, "/empty.kelvraattach", local / "empty"));
    EXPECT_EQ(empty["error_code"], kEmptyFileDownloaded);
    EXPECT_EQ(empty["error_string"], "Empty file downloaded from cloud.");
    EXPECT_FALSE(Utility::isFile(local / "empty"));

    const json missing = parsed(adaptor.download(9, "/absent.kelvraattach", local / "missing"));
    EXPECT_EQ(missing["error_code"], 404);
    // The state tells which request failed, whatever the code: 7 for a download here, 8 for the
    // upload further down, 4 for a file query.
    EXPECT_EQ(missing["error_state"], 7);
    EXPECT_FALSE(Utility::isFile(local / "missing"));

    WebDAVAdaptor refused;
    refused.setAuthentication(account(apache().origin() + "/digest", "2", "wrong"));
    // The target already holds a file when the download is refused, and it is gone afterwards. A
    // caller that wants to keep an earlier copy has to download to another path.
    writeFile(local / "old", "previous download");
    const json denied = parsed(refused.download(9, "/vault.kelvradbsync", local / "old"));
    EXPECT_EQ(denied["error_code"], 401) << denied;
    EXPECT_FALSE(Utility::isFile(local / "old")) << "no error page lands in the local file";

    // The target is the temporary folder itself, which cannot be opened as a file. The failure
    // therefore arises on the local side although the remote file exists.
    EXPECT_EQ(parsed(adaptor.download(9, "/vault.kelvradbsync", local.path()))["error_code"], kLocalFileNotWritable);
    const json noLocal = parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "absent"));
    EXPECT_EQ(noLocal["error_code"], kLocalFileMissing);
    EXPECT_EQ(noLocal["error_state"], 8);
}

TEST_F(WebDAVRemote, ConnectionDetailsReachTheCallbackAfterAnUpload)
{
    use("basic", "1");
    std::vector<json> reported;
    // The lambda refers to a local of this body, while the adaptor belongs to the fixture and
    // outlives it. No transfer may run once the body has returned.
    adaptor.setAuthRefreshCallback([&](const std::string& details) { reported.push_back(json::parse(details)); });
    writeFile(local / "v", "vault");
    ASSERT_FALSE(parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "v")).contains("error_code"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0]["url"], apache().origin() + "/basic");
    EXPECT_EQ(reported[0]["username"], "u");
    EXPECT_EQ(reported[0]["type"], "1");
    EXPECT_EQ(reported[0]["bypass_SSL_cert"], false);
    // Reading an absent key of a mutable json gives null, so this holds whether "headers" is null
    // or left out. It is filled only after an upload had to be sent without its Expect header.
    EXPECT_TRUE(reported[0]["headers"].is_null());
}

// Remote type 14 sends no authentication method on downloads and file queries, so libcurl
// offers Basic; a Digest-only server refuses that.
TEST_F(WebDAVRemote, WlanClientTypeLeavesTheMethodToTheLibrary)
{
    use("digest", "2");
    writeFile(local / "v", "vault");
    ASSERT_FALSE(parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "v")).contains("error_code"));
    // The same query as type 9 succeeds first, so the 401 on the next line can come only from the
    // changed remote type and not from the account or the file.
    EXPECT_FALSE(parsed(adaptor.getFileMeta(9, "/vault.kelvradbsync")).contains("error_code"));
    EXPECT_EQ(parsed(adaptor.getFileMeta(14, "/vault.kelvradbsync"))["error_code"], 401);
}

TEST(WebDAVHelpers, EncodeAddressesAndNameAccounts)
{
    // Scheme, host and slashes stay as they are, and other special bytes become lower-case hex. A
    // percent sign is encoded too, so "%20" turns into "%2520": the input must be a plain address,
    // and encoding it twice changes it.
    EXPECT_EQ(WebDAVAdaptor::percentEncodeUrl("https://h:8/a b/%20/\xC3\xA4?q"), "https://h:8/a%20b/%2520/%c3%a4%3fq");
    // The scheme and a final slash do not count for the id, so an account keeps it when its
    // address is typed differently. The user name does count.
    EXPECT_EQ(WebDAVAdaptor::accountId("https://server/dav", "ann"),
              WebDAVAdaptor::accountId("http://server/dav/", "ann"));
    EXPECT_NE(WebDAVAdaptor::accountId("https://server/dav", "ann"),
              WebDAVAdaptor::accountId("https://server/dav", "bob"));
    for (int i = 0; i < WebDAVAuthType::kCount; ++i)
        EXPECT_EQ(WebDAVAuthType::index(WebDAVAuthType::text(i)), i);
    // Values outside the table do not make the round trip above: an index out of range reads as
    // "2", and an unknown text as index 3.
    EXPECT_EQ(WebDAVAuthType::text(7), "2");
    EXPECT_EQ(WebDAVAuthType::index("bogus"), 3);

    WebDAVAdaptor adaptor;
    // Only the address is given. The root gains its final slash, to which remote paths are
    // appended, and "-17" is the type as long as no method has been set.
    adaptor.init({{"url", "http://127.0.0.1:1/dav"}});
    EXPECT_EQ(adaptor.rootUrl(), "http://127.0.0.1:1/dav/");
    EXPECT_EQ(adaptor.authType(), "-17");
    // No server is expected on port 1, so a request would end in a connection error. The 404 shows
    // that the path is turned down before anything is sent.
    const json climbing = parsed(adaptor.getFileMeta(9, "/../../secret"));
    EXPECT_EQ(climbing["error_code"], 404) << "a path that climbs out of the folder names nothing";
}

// The account's password and the address it was typed into never reach a log line, whatever
// the level: not from the sign-in, nor from the transfers.
TEST_F(WebDAVRemote, NoSecretReachesTheLog)
{
    g_logLines.clear();
    setLogLevel(LogVerbose);
    setLogCallback(&collectLog);
    const std::string secret = "s3cret-P4ss";
    const std::string url = apache().origin() + "/basic";
    // This password is wrong and the next one right, so both the refused and the accepted sign-in
    // write their lines.
    WebDAVAdaptor::getUserInformation(json{{"url", url}, {"username", "u"}, {"password", secret}}.dump());
    WebDAVAdaptor::getUserInformation(json{{"url", url}, {"username", "u"}, {"password", "p"}}.dump());
    use("basic", "1");
    writeFile(local / "v", "vault");
    adaptor.upload(9, "/vault.kelvradbsync", local / "v");
    adaptor.download(9, "/vault.kelvradbsync", local / "d");
    adaptor.clearAllDataFromAdaptor();
    // Taken off before the checks, so that neither they nor later tests add lines to the
    // collection.
    setLogCallback(nullptr);
    setLogLevel(LogError);
    // Without this, a log that stayed empty would pass the loop below.
    EXPECT_GT(g_logLines.size(), 5u) << "the operations were logged";
    for (const std::string& line : g_logLines) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        // The working password is the single letter "p", too common to search for alone. This
        // looks for it in the form user:password@host of an address.
        EXPECT_EQ(line.find(":p@"), std::string::npos) << line;
        EXPECT_EQ(line.find(apache().origin()), std::string::npos) << line;
    }
}

// A large body goes out streamed, also when Digest makes the library send it twice.
TEST_F(WebDAVRemote, LargeUploadUnderDigest)
{
    use("digest", "2");
    // 3145745 bytes, an odd count, so the last block of a transfer is only partly filled.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    // Keeps the low byte of i * 31, for example 23 for i = 9 (279 - 256). As 31 is odd, all 256
    // byte values occur before the pattern repeats, zero included, so lost or shifted bytes and
    // text handling would show.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31);
    writeFile(local / "big", bytes);
    const json up = parsed(adaptor.upload(9, "/big.kelvraattach", local / "big"));
    ASSERT_FALSE(up.contains("error_code")) << up;
    EXPECT_EQ(readFile(serverFolder + "big.kelvraattach"), bytes);
    ASSERT_FALSE(parsed(adaptor.download(9, "/big.kelvraattach", local / "back")).contains("error_code"));
    EXPECT_EQ(readFile(local / "back"), bytes);
}

// Apache refuses "Expect: 100-continue" at /noexpect/ with 417: the upload is sent again without
// the header, and that form reaches the stored connection details.
TEST_F(WebDAVRemote, UploadRefusedForItsExpectHeaderIsSentWithoutIt)
{
    use("noexpect", "1");
    std::vector<json> reported;
    adaptor.setAuthRefreshCallback([&](const std::string& details) { reported.push_back(json::parse(details)); });
    writeFile(local / "v", "vault bytes");
    const json up = parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "v"));
    ASSERT_FALSE(up.contains("error_code")) << up;
    EXPECT_FALSE(up.value("revision", "").empty()) << up;
    EXPECT_EQ(readFile(serverFolder + "vault.kelvradbsync"), "vault bytes");
    // Two PUT requests were needed, yet the details are reported once, after the upload has
    // succeeded. The empty value stands for a header that is to be left out.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0]["headers"], json({{"Expect", ""}}));

    writeFile(local / "v", "second version");
    const json again = parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "v"));
    EXPECT_FALSE(again.contains("error_code")) << again;
    EXPECT_EQ(readFile(serverFolder + "vault.kelvradbsync"), "second version");
}

// Servers the Apache fixture cannot play: scripted answers of the shared fake over TLS.
class ScriptedDAV : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The accounts ask for the certificate check, so the fake's own authority has to be
        // configured before the first request.
        NetworkConfig::getInstance().setFromJson(
            {{"proxy_info_object", {{"proxy_type", 0}}}, {"net_config_ca_cert_path", fake.caPath()}});
        // The fake is shared and keeps its events, so they are dropped here. Otherwise the request
        // counts below would include those of earlier tests.
        fake.clearEvents();
    }
    // Overwrites the whole script, so a test has to list every route it needs in one call and
    // before its first request.
    void script(const json& routes) { writeFile(fake.dir() + "/canned.json", routes.dump()); }
    // With the Kelvra folder added by the adaptor, a file "a" is asked for at
    // /canned/<folder>/Kelvra/a, the form the scripted routes use.
    void useFolder(const std::string& folder)
    {
        adaptor.setAuthentication(account(fake.url("https", "/canned/" + folder), "1"));
    }
    std::vector<json> requests(const std::string& method, const std::string& path)
    {
        std::vector<json> found;
        for (const json& e : fake.events("request"))
            if (e["method"] == method && e["path"] == path)
                found.push_back(e);
        return found;
    }

    KelvraTest::FakeHttpServer& fake = KelvraTest::FakeHttpServer::shared();
    TestSupport::TempDir local;
    WebDAVAdaptor adaptor;
};

// A server that refuses the first PUT is asked again without an "Expect" header; the adaptor
// keeps that form for its later uploads and reports it with the connection details.
TEST_F(ScriptedDAV, RefusedUploadIsRetriedWithoutExpect)
{
    // The array is answered in turn: 417 to the first PUT, 201 with a tag to the second. The route
    // with the star catches the adaptor's other requests.
    script({{"PUT /canned/expect/Kelvra/a.kelvraattach",
             json::array({{{"status", 417}}, {{"status", 201}, {"headers", {"ETag:\"tag-a\""}}}})},
            {"PUT /canned/expect/Kelvra/b.kelvraattach", {{"status", 201}, {"headers", {"ETag:\"tag-b\""}}}},
            {"/canned/expect*", {{"status", 404}}}});
    useFolder("expect");
    std::vector<json> reported;
    adaptor.setAuthRefreshCallback([&](const std::string& details) { reported.push_back(json::parse(details)); });
    writeFile(local / "f", "file");

    const json first = parsed(adaptor.upload(9, "/a.kelvraattach", local / "f"));
    EXPECT_FALSE(first.contains("error_code")) << first;
    EXPECT_FALSE(first.value("revision", "").empty());
    const auto attempts = requests("PUT", "/canned/expect/Kelvra/a.kelvraattach");
    ASSERT_EQ(attempts.size(), 2u);
    // attempts[1] is the retry. A header that was not sent reads as an empty string.
    EXPECT_EQ(KelvraTest::FakeHttpServer::header(attempts[1], "Expect"), "");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0]["headers"], json({{"Expect", ""}}));

    const json second = parsed(adaptor.upload(9, "/b.kelvraattach", local / "f"));
    EXPECT_FALSE(second.contains("error_code")) << second;
    EXPECT_EQ(requests("PUT", "/canned/expect/Kelvra/b.kelvraattach").size(), 1u) << "the kept form goes at once";
    // Both uploads send the same local file, so the difference can only come from the server's
    // tags.
    EXPECT_NE(second["revision"], first["revision"]);
}

// Without an entity tag in the answer and without a query that names the stored version, the
// upload has no revision to report: the local file's time would never match a later query.
TEST_F(ScriptedDAV, UploadWithoutAnyServerRevisionReportsNone)
{
    script({{"PUT /canned/notag/Kelvra/vault.kelvradbsync", {{"status", 201}}},
            {"PROPFIND /canned/notag/Kelvra/vault.kelvradbsync", {{"status", 500}, {"body", "broken"}}},
            {"/canned/notag*", {{"status", 404}}}});
    useFolder("notag");
    writeFile(local / "v", "vault");
    const json up = parsed(adaptor.upload(9, "/vault.kelvradbsync", local / "v"));
    // The key is absent, not empty. A caller has to check for it before comparing revisions.
    EXPECT_FALSE(up.contains("revision")) << up;
    EXPECT_EQ(requests("PROPFIND", "/canned/notag/Kelvra/vault.kelvradbsync").size(), 1u);
}

// A good answer that is no multistatus (a captive portal's or a proxy's page) says nothing about
// the vault file: it is an error of the server, never "not found", which would read as a remote
// emptied on purpose. A multistatus without the file still is "not found".
TEST_F(ScriptedDAV, APageInPlaceOfAMultistatusIsNoMissingFile)
{
    script(
        {{"PROPFIND /canned/portal/Kelvra/vault.kelvradbsync",
          {{"status", 200}, {"headers", {"Content-Type: text/html"}}, {"body", "<html><body>Sign in</body></html>"}}},
         {"PROPFIND /canned/portal/Kelvra/gone.kelvradbsync",
          {{"status", 207},
           {"body", R"(<D:multistatus xmlns:D="DAV:"><D:response><D:href>/gone</D:href><D:propstat><D:prop/>)"
                    R"(<D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response></D:multistatus>)"}}},
         {"/canned/portal*", {{"status", 404}}}});
    useFolder("portal");
    const json page = parsed(adaptor.getFileMeta(9, "/vault.kelvradbsync"));
    // The same code that a sign-in gives for an answer that is no WebDAV, although the status was
    // 200.
    EXPECT_EQ(page["error_code"], -979) << page;
    EXPECT_EQ(page["error_state"], 4);
    const json gone = parsed(adaptor.getFileMeta(9, "/gone.kelvradbsync"));
    EXPECT_EQ(gone["error_code"], 404) << gone;
}

// Clearing the remote logs its outcome by code: a server's answer text stays out of the log.
TEST_F(ScriptedDAV, ClearingLogsNoAnswerBody)
{
    script({{"DELETE /canned/clear/Kelvra/", {{"status", 500}, {"body", "internal detail 7f3a"}}}});
    useFolder("clear");
    g_logLines.clear();
    setLogLevel(LogVerbose);
    setLogCallback(&collectLog);
    // The outcome is kept and checked only after the callback is removed, so that logging is
    // restored even if an expectation fails.
    const bool cleared = adaptor.clearAllDataFromAdaptor();
    setLogCallback(nullptr);
    setLogLevel(LogError);
    EXPECT_FALSE(cleared);
    // Proves that the clearing left a line of its own, since an empty log would hold no answer
    // text either.
    bool logged = false;
    for (const std::string& line : g_logLines) {
        EXPECT_EQ(line.find("7f3a"), std::string::npos) << line;
        logged = logged || line.find("clear all") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}
