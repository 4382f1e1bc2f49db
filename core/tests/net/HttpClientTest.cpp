/*
 * Exercises HttpClient against a local fake HTTP server, comparing the response the caller gets
 * with the requests and connections the server logged. A response has one status for two kinds of
 * outcome: an HTTP status when the server answered, or a curl error code with curl's text as the
 * body when the transfer failed. The fixture resets the shared server's log and the quitting flag
 * around each test, and loops that count requests clear the log again for every case. Later tests
 * cover limits that callers cannot loosen, such as certificate checks, redirects and protocols,
 * and then time limits, quitting, file transfers and the network switch.
 */
#include "../support/FakeHttpServer.h"
#include "NetTestSupport.h"

#include "utils/AppExiting.h"
#include "utils/FileDownload.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/NetworkConfig.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Kelvra;
using KelvraTest::FakeHttpServer;

namespace {

// Holds a reference to the one shared server, so events logged by one test are still there when
// the next begins, until SetUp clears them.
class HttpClientTest : public ::testing::Test {
protected:
    // Also undoes what a test may have changed: the test for an untrusted certificate sets an
    // empty CA path, and this puts the right one back.
    void SetUp() override
    {
        KelvraTest::useDirectConnection(server.caPath());
        appExitingFlag().store(0);
        server.clearEvents();
    }
    // Quitting makes requests end with status -1, so the flag must not stay set for whatever test
    // runs next.
    void TearDown() override { appExitingFlag().store(0); }

    // The listener name selects the port and scheme, for example "https_wrong_host" for a
    // certificate that does not match. Addresses the fake server does not serve are set by hand in
    // the tests.
    HttpRequest requestFor(const std::string& listener, const std::string& path) const
    {
        HttpRequest r;
        r.setUrl(server.url(listener, path));
        return r;
    }

    // Gives the requests logged since the last clearEvents, in JSON form. Connections that never
    // got as far as a request are logged as a different event.
    std::vector<nlohmann::json> requests() const { return server.events("request"); }

    FakeHttpServer& server = FakeHttpServer::shared();
};

// Asks the linked curl for the text, so expected bodies follow its wording. For a failed transfer
// the status is the same number: a refused connection gives 7, CURLE_COULDNT_CONNECT.
std::string curlText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

// Sends every kind to a page that echoes the request, and checks the method and the exact bytes
// that arrived.
TEST_F(HttpClientTest, EachKindSendsItsMethodAndBody)
{
    KelvraTest::ScratchDir dir;
    // The length is given because the literal contains a zero byte: 9 characters, the zero and 9
    // more make 19. Without it the string would end after "from file".
    const std::string fileBody("from file\0with zero", 19);
    // Six bytes: a, zero, b, 0xff, zero, z. They show that a body is sent by length and not as C
    // text.
    const std::string binary("a\0b\xff\x00z", 6);
    struct Case {
        const char* name;
        HttpClient::RequestKind kind;
        std::string body;
        bool withFile;
        const char* method;
        std::string sent;       // the bytes the server received
        bool responseCollected; // the echo comes back as the response body
    };
    // For post, put and patch a non-empty body comes first, then the file, and with neither the
    // text "null" is sent. The raw put sends only its body, even if that is empty and a file is
    // set.
    const Case cases[] = {
        {"get", HttpClient::Get, "", false, "GET", "", true},
        {"post without body sends null", HttpClient::Post, "", false, "POST", "null", true},
        {"put without body sends null", HttpClient::Put, "", false, "PUT", "null", true},
        {"patch without body sends null", HttpClient::Patch, "", false, "PATCH", "null", true},
        {"raw put without body sends nothing", HttpClient::PutRaw, "", false, "PUT", "", true},
        {"raw put ignores the file", HttpClient::PutRaw, "", true, "PUT", "", true},
        {"raw put with body", HttpClient::PutRaw, "raw", false, "PUT", "raw", true},
        {"post body with zero bytes intact", HttpClient::Post, binary, false, "POST", binary, true},
        {"put body wins over file", HttpClient::Put, "text", true, "PUT", "text", true},
        {"post from file", HttpClient::Post, "", true, "POST", fileBody, true},
        {"patch from file", HttpClient::Patch, "", true, "PATCH", fileBody, true},
        {"delete", HttpClient::Delete, "", false, "DELETE", "", true},
        {"propfind", HttpClient::Propfind, "", false, "PROPFIND", "", true},
        {"mkcol does not collect", HttpClient::Mkcol, "", false, "MKCOL", "", false},
        {"move does not collect", HttpClient::Move, "", false, "MOVE", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearEvents();
        KelvraTest::writeWhole(dir.file("upload"), fileBody);
        // Opened anew for each case, as an upload moves the read position and a reused handle
        // would start at its end.
        std::FILE* file = std::fopen(dir.file("upload").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        HttpRequest r = requestFor("http", "/echo");
        r.setBody(c.body);
        if (c.withFile)
            r.setFile(file);
        auto response = HttpClient::performQuery(r, c.kind);
        // The request was given a bare FILE pointer, so the caller still owns it and may close it
        // only after performQuery has returned.
        std::fclose(file);

        ASSERT_EQ(response->getStatusCode(), 200) << response->getBody();
        const auto seen = requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0]["method"], c.method);
        // Compared as hex, since zero and 0xff bytes could not be carried reliably as JSON text.
        EXPECT_EQ(seen[0]["body_hex"], KelvraTest::hexOf(c.sent));
        // Checked only when bytes were sent, as a request without a body need not have this
        // header.
        if (!c.sent.empty()) {
            EXPECT_EQ(FakeHttpServer::header(seen[0], "Content-Length"), std::to_string(c.sent.size()));
        }
        // The echo page answers every kind, but for mkcol and move the client drops the body,
        // leaving an empty string.
        if (c.responseCollected) {
            EXPECT_EQ(nlohmann::json::parse(response->getBody())["method"], c.method);
        } else {
            EXPECT_EQ(response->getBody(), "");
        }
    }
}

// Makes sure each shorthand ends up with the same method and default body as the matching kind in
// the test above.
TEST_F(HttpClientTest, ShorthandsPickTheirKind)
{
    struct Case {
        std::unique_ptr<HttpResponse> (*call)(const HttpRequest&);
        const char* method;
        const char* body;
    };
    // Lambdas without captures convert to the plain function pointer in Case. The second argument
    // of performPut chooses the raw form: false sends "null", true sends nothing.
    const Case cases[] = {
        {&HttpClient::performGet, "GET", ""},
        {&HttpClient::performPost, "POST", "null"},
        {[](const HttpRequest& r) { return HttpClient::performPut(r, false); }, "PUT", "null"},
        {[](const HttpRequest& r) { return HttpClient::performPut(r, true); }, "PUT", ""},
        {&HttpClient::performDelete, "DELETE", ""},
        {&HttpClient::performPatch, "PATCH", "null"},
        {&HttpClient::performPropfind, "PROPFIND", ""},
        {&HttpClient::performMkcol, "MKCOL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        server.clearEvents();
        auto response = c.call(requestFor("http", "/echo"));
        EXPECT_EQ(response->getStatusCode(), 200);
        const auto seen = requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0]["method"], c.method);
        EXPECT_EQ(seen[0]["body_hex"], KelvraTest::hexOf(c.body));
    }
}

TEST_F(HttpClientTest, UploadFromLargeFileIsSentWhole)
{
    KelvraTest::ScratchDir dir;
    // 3145735 bytes: the extra 7 mean that reading in blocks of a power of two from 8 upwards
    // leaves a short last block.
    std::string data(3 * 1024 * 1024 + 7, '\0');
    // As 31 is odd, i * 31 % 256 runs through all 256 byte values before it repeats, so zero bytes
    // and high bytes are both uploaded.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 31) % 256);
    KelvraTest::writeWhole(dir.file("big"), data);
    std::FILE* file = std::fopen(dir.file("big").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    HttpRequest r = requestFor("http", "/respond?body=ok");
    r.setFile(file);
    auto response = HttpClient::performPut(r, false);
    std::fclose(file);
    ASSERT_EQ(response->getStatusCode(), 200);
    const auto seen = requests();
    ASSERT_EQ(seen.size(), 1u);
    // The length is checked as well because the pattern repeats every 256 bytes, and a mismatch
    // here reads better than two huge hex strings.
    EXPECT_EQ(seen[0]["body_len"], data.size());
    EXPECT_EQ(seen[0]["body_hex"], KelvraTest::hexOf(data));
}

// Upper case sorts before lower case in byte order, so "B-upper" (0x42) precedes "a-first" (0x61)
// and "b-second" (0x62), though it was listed third.
TEST_F(HttpClientTest, RequestHeadersGoInByteOrderOfTheirNames)
{
    HttpRequest r = requestFor("http", "/echo");
    r.setHeaders({{"b-second", "2"}, {"a-first", "1"}, {"B-upper", "3"}, {"X-Empty", ""}});
    auto response = HttpClient::performGet(r);
    ASSERT_EQ(response->getStatusCode(), 200);
    const auto seen = requests();
    ASSERT_EQ(seen.size(), 1u);
    std::vector<std::pair<std::string, std::string>> ours;
    // Picks out the test's own headers in the order received; curl adds others, such as Host, that
    // are of no interest here.
    for (const auto& h : seen[0]["headers"]) {
        const std::string name = h[0];
        if (name == "b-second" || name == "a-first" || name == "B-upper" || name == "X-Empty")
            ours.emplace_back(name, h[1]);
    }
    // A header with an empty value is not sent at all: the library treats "Name: " as "drop it".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B-upper", "3"}, {"a-first", "1"}, {"b-second", "2"}};
    EXPECT_EQ(ours, expected);
    // The test set no such header, so this value is what the client sends by default.
    EXPECT_EQ(FakeHttpServer::header(seen[0], "User-Agent"), "Mozilla/5.0");
}

// The inner address is escaped once for the "to" parameter, and its spaces twice: %2520 becomes
// %20 when the redirect is built and a space when the final page reads its query.
TEST_F(HttpClientTest, ResponseHeadersKeepRawValuesAndLastOneWins)
{
    // Two redirects (each with its own Content-Length and Location) end at a page with headers
    // "Name:" (nothing after it) and "X-Spaced:  padded ".
    auto response = HttpClient::performGet(requestFor(
        "http", "/redirect/1?to=/respond%3Fheader%3DName:%26header%3DX-Spaced:%2520padded%2520%26body%3Dend"));
    ASSERT_EQ(response->getStatusCode(), 200);
    EXPECT_EQ(response->getBody(), "end");
    // After redirects getUrl gives the address of the last page, not the one asked for.
    EXPECT_EQ(response->getUrl(), server.url("http", "/respond?header=Name:&header=X-Spaced:%20padded%20&body=end"));

    const auto headers = response->getHeaders();
    // The map keeps everything after the colon, including the space and the carriage return, while
    // getHeader trims both ends. For "X-Spaced" that is "  padded \r" against "padded".
    ASSERT_EQ(headers.count("Name"), 1u);
    EXPECT_EQ(headers.at("Name"), " \r");
    EXPECT_EQ(response->getHeader("Name"), "");
    // Names are matched with their case. getHeader returns an empty string for a missing name as
    // well as for an empty value, so only the map can tell the two apart.
    EXPECT_EQ(headers.count("name"), 0u);
    EXPECT_EQ(response->getHeader("name"), "");
    EXPECT_EQ(headers.at("X-Spaced"), "  padded \r");
    EXPECT_EQ(response->getHeader("X-Spaced"), "padded");
    // The redirects' Location stays; their "moved" length is replaced by the final page's.
    EXPECT_EQ(response->getHeader("Location").rfind("/respond", 0), 0u);
    // The final body "end" is three bytes long.
    EXPECT_EQ(response->getHeader("Content-Length"), "3");
    // The status line is passed along with the headers but must not be stored as one.
    EXPECT_EQ(headers.count("HTTP/1.1 200 OK\r"), 0u);
}

// An HTTP error keeps the server's page as the body, whereas a failed transfer has curl's code and
// text in its place.
TEST_F(HttpClientTest, OutcomesAndTheirStatus)
{
    struct Case {
        const char* name;
        std::string url;
        bool verify;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"not found keeps the page", server.url("http", "/status/404"), true, 404, "status 404 body"},
        {"server error keeps the page", server.url("http", "/status/500"), true, 500, "status 500 body"},
        {"empty answer", server.url("http", "/empty"), true, 200, ""},
        {"tls with the test ca", server.url("https", "/respond?body=secure"), true, 200, "secure"},
        {"certificate for another host", server.url("https_wrong_host", "/empty"), true, CURLE_PEER_FAILED_VERIFICATION,
         curlText(CURLE_PEER_FAILED_VERIFICATION)},
        {"asking to skip checks does not skip them", server.url("https_wrong_host", "/empty"), false,
         CURLE_PEER_FAILED_VERIFICATION, curlText(CURLE_PEER_FAILED_VERIFICATION)},
        {"nobody listening", "http://127.0.0.1:1/", true, CURLE_COULDNT_CONNECT, curlText(CURLE_COULDNT_CONNECT)},
        {"scheme outside http and https", "ftp://127.0.0.1:1/", true, CURLE_UNSUPPORTED_PROTOCOL,
         curlText(CURLE_UNSUPPORTED_PROTOCOL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest r;
        r.setUrl(c.url);
        // Case by case this passes true or false; the false one still expects the certificate
        // failure, so the setting does not turn the check off.
        r.setVerifySsl(c.verify);
        auto response = HttpClient::performGet(r);
        EXPECT_EQ(response->getStatusCode(), c.status);
        EXPECT_EQ(response->getBody(), c.body);
        // The table has no success status other than 200, so nothing is said here about the rest
        // of the 2xx range.
        EXPECT_EQ(response->isError(), c.status != 200);
    }
}

// With an empty CA path the server's certificate has no known issuer. The handshake fails even
// though the request asks to skip verification, so no HTTP request is logged.
TEST_F(HttpClientTest, UntrustedCertificateFailsWithoutTheTestCa)
{
    KelvraTest::useDirectConnection("");
    HttpRequest r = requestFor("https", "/empty");
    r.setVerifySsl(false);
    auto response = HttpClient::performGet(r);
    EXPECT_EQ(response->getStatusCode(), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(requests().empty());
}

// A failed TLS handshake is repeated once, and only once, before the error reaches the caller.
TEST_F(HttpClientTest, TlsConnectErrorIsTriedExactlyTwice)
{
    auto response = HttpClient::performGet(requestFor("https", "/empty"));
    ASSERT_EQ(response->getStatusCode(), 200); // the real TLS port works
    // Drops the connection made by the successful request, which would otherwise be counted below.
    server.clearEvents();

    HttpRequest r;
    r.setUrl("https://127.0.0.1:" + std::to_string(server.port("garbage_tls")) + "/");
    response = HttpClient::performGet(r);
    EXPECT_EQ(response->getStatusCode(), CURLE_SSL_CONNECT_ERROR);
    EXPECT_EQ(response->getBody(), curlText(CURLE_SSL_CONNECT_ERROR));
    // Counts connections and not requests, because on this port the handshake never gets far
    // enough for a request.
    EXPECT_EQ(server.events("connection").size(), 2u);
}

// The limit is ten followed redirects: /redirect/9 answers exactly ten and succeeds, /redirect/10
// answers eleven and fails. Post and propfind are held to it as well.
TEST_F(HttpClientTest, RedirectsAreLimitedForEveryKind)
{
    struct Case {
        const char* name;
        HttpClient::RequestKind kind;
        std::string path;
        int status;
    };
    // /redirect/N answers N+1 redirects before the final page.
    const Case cases[] = {
        {"ten redirects are followed", HttpClient::Get, "/redirect/9", 200},
        {"eleven are too many", HttpClient::Get, "/redirect/10", CURLE_TOO_MANY_REDIRECTS},
        {"a loop ends", HttpClient::Get, "/loop", CURLE_TOO_MANY_REDIRECTS},
        {"a loop ends for post", HttpClient::Post, "/loop", CURLE_TOO_MANY_REDIRECTS},
        {"a loop ends for propfind", HttpClient::Propfind, "/loop", CURLE_TOO_MANY_REDIRECTS},
        {"no redirect to a file", HttpClient::Get, "/redirect-to?url=file:///etc/hostname", CURLE_UNSUPPORTED_PROTOCOL},
        {"no redirect to ftp", HttpClient::Get, "/redirect-to?url=ftp://127.0.0.1:1/x", CURLE_UNSUPPORTED_PROTOCOL},
        {"http to https is fine", HttpClient::Get, "/redirect-to?url=" + server.url("https", "/empty"), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearEvents();
        auto response = HttpClient::performQuery(requestFor("http", c.path), c.kind);
        EXPECT_EQ(response->getStatusCode(), c.status) << response->getBody();
        // The first request plus ten followed redirects make eleven at most, so a loop is cut off
        // and not merely reported.
        EXPECT_LE(requests().size(), 11u);
    }
}

// Options are given as text with a kind that says how to read them. They may tighten the client's
// own limits, but not loosen them.
TEST_F(HttpClientTest, ExtraOptionsApplyByKindButNeverWeakenSafety)
{
    struct Case {
        const char* name;
        std::string path;
        std::vector<CurlOption> options;
        int status;
        std::string cookie; // the Cookie header the server saw
    };
    // FOLLOWLOCATION read as 0 shows itself as a bare 302. A limit of 50 still ends the loop,
    // while a limit of 1 stops /redirect/2, whose three redirects would pass under the normal ten.
    const Case cases[] = {
        {"text option reaches the library",
         "/echo",
         {{CURLOPT_COOKIE, "flavour=oat", CurlOption::Text}},
         200,
         "flavour=oat"},
        {"int option read from 0L", "/redirect/0", {{CURLOPT_FOLLOWLOCATION, "0L", CurlOption::Int}}, 302, ""},
        {"kind 3 is an int too", "/redirect/0", {{CURLOPT_FOLLOWLOCATION, "0", CurlOption::IntAlso}}, 302, ""},
        {"unknown kind is skipped", "/echo", {{CURLOPT_COOKIE, "skipped=1", 7}}, 200, ""},
        {"later options replace earlier ones",
         "/echo",
         {{CURLOPT_COOKIE, "first=1", CurlOption::Text}, {CURLOPT_COOKIE, "second=2", CurlOption::Text}},
         200,
         "second=2"},
        {"redirect limit cannot be raised",
         "/loop",
         {{CURLOPT_MAXREDIRS, "50", CurlOption::Long}},
         CURLE_TOO_MANY_REDIRECTS,
         ""},
        {"redirect limit can be lowered",
         "/redirect/2",
         {{CURLOPT_MAXREDIRS, "1", CurlOption::Long}},
         CURLE_TOO_MANY_REDIRECTS,
         ""},
        {"protocols cannot be widened",
         "/redirect-to?url=file:///etc/hostname",
         {{CURLOPT_REDIR_PROTOCOLS_STR, "all", CurlOption::Text}},
         CURLE_UNSUPPORTED_PROTOCOL,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearEvents();
        HttpRequest r = requestFor("http", c.path);
        r.setCurlOptions(c.options);
        auto response = HttpClient::performGet(r);
        EXPECT_EQ(response->getStatusCode(), c.status);
        // Only the echo cases concern cookies. The list is asserted to be non-empty first, since
        // back() on an empty vector is undefined.
        if (c.path == "/echo") {
            ASSERT_FALSE(requests().empty());
            EXPECT_EQ(FakeHttpServer::header(requests().back(), "Cookie"), c.cookie);
        }
    }

    // Even options that switch off both the peer and the host check leave the certificate for
    // another host refused.
    HttpRequest r = requestFor("https_wrong_host", "/empty");
    r.setCurlOptions(
        {{CURLOPT_SSL_VERIFYPEER, "0", CurlOption::Long}, {CURLOPT_SSL_VERIFYHOST, "0", CurlOption::Long}});
    EXPECT_EQ(HttpClient::performGet(r)->getStatusCode(), CURLE_PEER_FAILED_VERIFICATION);
}

// Covers both ways a slow transfer can end: the total limit in milliseconds, and the speed rule
// when the timeout is -1.
TEST_F(HttpClientTest, TimeLimits)
{
    struct Case {
        const char* name;
        std::string path;
        std::int64_t timeoutMs;
        std::vector<CurlOption> options;
        int status;
    };
    // With no total limit the low-speed rule (30 bytes per second) applies; its window is
    // shortened to one second here so that the cases stay quick.
    const std::vector<CurlOption> shortWindow = {{CURLOPT_LOW_SPEED_TIME, "1", CurlOption::Long}};
    // A wider window for the transfer that must go on, so that a busy machine's pause in the
    // server does not count as a slow peer.
    const std::vector<CurlOption> wideWindow = {{CURLOPT_LOW_SPEED_TIME, "4", CurlOption::Long}};
    // At one byte per interval, 50 bytes take about 1 s, well past 300 ms. 25 bytes at 0.1 s come
    // at 10 a second and last 2.5 s, longer than the one-second window. 150 bytes at 0.01 s come
    // at up to 100 a second, above the limit of 30.
    const Case cases[] = {
        {"total limit ends a stalled transfer", "/stall?bytes=10", 300, {}, CURLE_OPERATION_TIMEDOUT},
        {"total limit covers a slow body", "/drip?bytes=50&interval=0.02", 300, {}, CURLE_OPERATION_TIMEDOUT},
        {"no total limit: a stall ends by the speed rule", "/stall?bytes=10", -1, shortWindow,
         CURLE_OPERATION_TIMEDOUT},
        {"no total limit: under 30 bytes a second ends", "/drip?bytes=25&interval=0.1", -1, shortWindow,
         CURLE_OPERATION_TIMEDOUT},
        {"no total limit: above 30 bytes a second goes on", "/drip?bytes=150&interval=0.01", -1, wideWindow, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest r = requestFor("http", c.path);
        r.setTimeout(c.timeoutMs);
        r.setCurlOptions(c.options);
        auto response = HttpClient::performGet(r);
        EXPECT_EQ(response->getStatusCode(), c.status);
        if (c.status == CURLE_OPERATION_TIMEDOUT) {
            EXPECT_EQ(response->getBody(), curlText(CURLE_OPERATION_TIMEDOUT));
        }
    }
}

// Set beforehand, the flag keeps the request from being sent at all, unlike in downloadToFile,
// where the transfer still runs. Both situations here give status -1 and the same text.
TEST_F(HttpClientTest, QuittingStopsTransfers)
{
    appExitingFlag().store(1);
    auto before = HttpClient::performPost(requestFor("http", "/echo"));
    EXPECT_EQ(before->getStatusCode(), -1);
    EXPECT_EQ(before->getBody(), "Exiting application");
    EXPECT_TRUE(requests().empty());

    // Set while the transfer runs: whatever the transfer did, the caller hears "exiting".
    appExitingFlag().store(0);
    // The five bytes take about half a second, so after 150 ms the flag changes in the middle of
    // the transfer.
    std::thread quitter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        appExitingFlag().store(1);
    });
    auto during = HttpClient::performGet(requestFor("http", "/drip?bytes=5&interval=0.1"));
    // Joined right after the request, as destroying a thread that is still joinable would end the
    // process.
    quitter.join();
    EXPECT_EQ(during->getStatusCode(), -1);
    EXPECT_EQ(during->getBody(), "Exiting application");
    // The single entry belongs to the second request, which had therefore reached the server
    // before quitting began.
    EXPECT_EQ(requests().size(), 1u);
}

// For a get the file set on the request is where the body goes, whereas post, put and patch read
// from it. It is therefore opened for writing here.
TEST_F(HttpClientTest, GetIntoFileStreamsTheBodyAndKeepsErrorPagesOut)
{
    KelvraTest::ScratchDir dir;
    {
        std::FILE* file = std::fopen(dir.file("ok").c_str(), "wb");
        HttpRequest r = requestFor("http", "/bytes?size=300001");
        r.setFile(file);
        auto response = HttpClient::performGet(r);
        // Closing flushes what is still buffered, so it has to happen before the file is read
        // back.
        std::fclose(file);
        EXPECT_EQ(response->getStatusCode(), 200);
        EXPECT_EQ(response->getBody(), "");
        const std::string got = KelvraTest::readWhole(dir.file("ok"));
        ASSERT_EQ(got.size(), 300001u);
        // Samples the first byte, both sides of the pattern's wrap at 256, and the last byte,
        // whose value is 300000 % 256 = 224.
        for (size_t i : {size_t(0), size_t(255), size_t(256), size_t(300000)})
            EXPECT_EQ(static_cast<unsigned char>(got[i]), i % 256) << i;
    }
    {
        std::FILE* file = std::fopen(dir.file("missing").c_str(), "wb");
        HttpRequest r = requestFor("http", "/status/404");
        r.setFile(file);
        auto response = HttpClient::performGet(r);
        std::fclose(file);
        EXPECT_EQ(response->getStatusCode(), 404);
        EXPECT_TRUE(response->isError());
        // An error page goes into the response body even though a file was set, so the file stays
        // empty and cannot be mistaken for the wanted content.
        EXPECT_EQ(response->getBody(), "status 404 body");
        EXPECT_EQ(KelvraTest::readWhole(dir.file("missing")), "");
    }
}

// On Linux every write to /dev/full fails as if the disk were full, which gives a write error
// without filling anything.
TEST_F(HttpClientTest, FailedFileWriteEndsTheTransfer)
{
    std::FILE* file = std::fopen("/dev/full", "wb");
    ASSERT_NE(file, nullptr);
    // Without buffering the error appears at the write itself. With it, small writes could seem to
    // succeed and fail only at a later flush. setvbuf must come before any other operation on the
    // stream.
    std::setvbuf(file, nullptr, _IONBF, 0);
    HttpRequest r = requestFor("http", "/bytes?size=200000");
    r.setFile(file);
    auto response = HttpClient::performGet(r);
    std::fclose(file);
    EXPECT_EQ(response->getStatusCode(), CURLE_WRITE_ERROR);
}

} // namespace

// With the network switched off nothing leaves the process: requests and file downloads fail
// at once, and the server sees nothing.
TEST_F(HttpClientTest, NothingIsSentWhileTheNetworkIsOff)
{
    KelvraTest::ScratchDir dir;
    // This switch sits on a shared instance and SetUp does not reset it, so the test has to turn
    // it on again itself.
    NetworkConfig::getInstance().setEnabled(false);
    const auto get = HttpClient::performGet(requestFor("https", "/echo"));
    const auto post = HttpClient::performPost(requestFor("http", "/echo"));
    DownloadRequest fetch;
    fetch.url = server.url("https", "/respond?body=x");
    fetch.path = dir.path() + "/d";
    const DownloadResult download = downloadToFile(fetch);
    // Restored before the checks, so a failing one cannot leave the network off for later tests.
    NetworkConfig::getInstance().setEnabled(true);
    // The answer of an unresolvable host, which callers already handle.
    EXPECT_EQ(get->getStatusCode(), CURLE_COULDNT_RESOLVE_HOST);
    // Compared with a literal and not with curlText, so this wording is fixed whatever the linked
    // curl would say.
    EXPECT_EQ(get->getBody(), "Couldn't resolve host name");
    EXPECT_TRUE(get->isError());
    EXPECT_EQ(post->getStatusCode(), CURLE_COULDNT_RESOLVE_HOST);
    EXPECT_EQ(download.code, CURLE_COULDNT_RESOLVE_HOST);
    // Covers the get, the post and the file download together, as the log was last cleared in
    // SetUp.
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(HttpClient::performGet(requestFor("https", "/echo"))->isError()) << "switched on again";
}
