/*
 * Downloads from a local fake HTTP server into a scratch folder and checks the result code, the
 * message and what is left on disk. The rule behind most cases is that the target changes only on
 * success: a failed download keeps the previous content and leaves no temporary file. The server,
 * its event log and the quitting flag outlive a single test, so the fixture resets the log and the
 * flag before each one. Where it matters whether a request was sent at all, the tests count the
 * server's "request" events.
 */
#include "../support/FakeHttpServer.h"
#include "NetTestSupport.h"

#include "utils/AppExiting.h"
#include "utils/FileDownload.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

using namespace Kelvra;
using KelvraTest::FakeHttpServer;

namespace {

// GoogleTest builds a new fixture object for each test, so the scratch folder is fresh every time
// while the server behind the reference is shared.
class FileDownloadTest : public ::testing::Test {
protected:
    // Points the client at the server's test CA and drops events logged by earlier tests, which
    // would otherwise spoil the request counts.
    void SetUp() override
    {
        KelvraTest::useDirectConnection(server.caPath());
        appExitingFlag().store(0);
        server.clearEvents();
    }
    // The flag is shared state: left at 1 by the quitting test, it would make later downloads
    // report failure.
    void TearDown() override { appExitingFlag().store(0); }

    // Names in the scratch folder: a download leaves no temporary file behind.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            out.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to be comparable with a
        // literal list.
        std::sort(out.begin(), out.end());
        return out;
    }

    FakeHttpServer& server = FakeHttpServer::shared();
    KelvraTest::ScratchDir dir;
};

// Each case starts with a file holding "previous" and ends with either that or "fresh".
TEST_F(FileDownloadTest, OutcomesReplaceTheFileOnlyOnSuccess)
{
    struct Case {
        const char* name;
        std::string url;
        int code;
        std::string message;
        bool replaced;
    };
    // In the redirect case %3F and %3D keep the inner query within the "to" parameter, which
    // decodes to /respond?body=fresh. Apart from the empty answer, the failures carry a curl code
    // but share one message, so only the code tells the causes apart.
    const Case cases[] = {
        {"plain http", server.url("http", "/respond?body=fresh"), 0, "", true},
        {"tls with the test ca", server.url("https", "/respond?body=fresh"), 0, "", true},
        {"after redirects", server.url("http", "/redirect/3?to=/respond%3Fbody%3Dfresh"), 0, "", true},
        {"empty answer", server.url("http", "/empty"), DownloadCodes::kEmptyFile, "Empty file downloaded", false},
        {"not found page is no download", server.url("http", "/status/404"), CURLE_HTTP_RETURNED_ERROR,
         "Empty file downloaded", false},
        {"server error page is no download", server.url("http", "/status/500"), CURLE_HTTP_RETURNED_ERROR,
         "Empty file downloaded", false},
        {"redirect loop", server.url("http", "/loop"), CURLE_TOO_MANY_REDIRECTS, "Empty file downloaded", false},
        {"redirect to a local file", server.url("http", "/redirect-to?url=file:///etc/hostname"),
         CURLE_UNSUPPORTED_PROTOCOL, "Empty file downloaded", false},
        {"certificate for another host", server.url("https_wrong_host", "/respond?body=x"),
         CURLE_PEER_FAILED_VERIFICATION, "Empty file downloaded", false},
        {"not tls at all", "https://127.0.0.1:" + std::to_string(server.port("garbage_tls")) + "/",
         CURLE_SSL_CONNECT_ERROR, "Empty file downloaded", false},
        {"nobody listening", "http://127.0.0.1:1/", CURLE_COULDNT_CONNECT, "Empty file downloaded", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.file("image.png");
        // Written anew for every case, so "fresh" left by an earlier success cannot make a later
        // one pass.
        KelvraTest::writeWhole(target, "previous");
        const DownloadResult r = downloadToFile({c.url, target, false, nullptr});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(KelvraTest::readWhole(target), c.replaced ? "fresh" : "previous");
        EXPECT_EQ(names(), std::vector<std::string>{"image.png"});
    }
}

// With httpsOnly set, a plain address is refused before anything is sent (0 requests). For the
// redirected case the server sees the TLS request alone (1), because the plain second hop is
// refused.
TEST_F(FileDownloadTest, HttpsOnlyRefusesPlainHttpAlsoAfterARedirect)
{
    struct Case {
        const char* name;
        std::string url;
        int code;
        bool replaced;
        size_t requests;
    };
    const std::string plain = server.url("http", "/respond?body=fresh");
    const Case cases[] = {
        {"tls", server.url("https", "/respond?body=fresh"), 0, true, 1},
        {"plain http", plain, CURLE_UNSUPPORTED_PROTOCOL, false, 0},
        {"tls redirected to plain http", server.url("https", "/redirect-to?url=" + plain), CURLE_UNSUPPORTED_PROTOCOL,
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearEvents();
        const std::string target = dir.file("icon.png");
        KelvraTest::writeWhole(target, "previous");
        DownloadRequest request{c.url, target, false, nullptr};
        request.httpsOnly = true;
        EXPECT_EQ(downloadToFile(request).code, c.code);
        EXPECT_EQ(KelvraTest::readWhole(target), c.replaced ? "fresh" : "previous");
        EXPECT_EQ(server.events("request").size(), c.requests);
    }
}

// Covers a target that does not exist yet. The size 5000001 is 19531 * 256 + 65, so the body ends
// in the middle of the byte pattern, with value 64 at index 5000000.
TEST_F(FileDownloadTest, NewFileAndLargeBody)
{
    const std::string target = dir.file("setup.bin");
    const DownloadResult r = downloadToFile({server.url("http", "/bytes?size=5000001"), target, false, nullptr});
    ASSERT_EQ(r.code, 0) << r.message;
    const std::string got = KelvraTest::readWhole(target);
    ASSERT_EQ(got.size(), 5000001u);
    // The loop stops at the first wrong byte and reports once, instead of failing separately for
    // millions of positions.
    bool patternHolds = true;
    for (size_t i = 0; i < got.size() && patternHolds; ++i)
        patternHolds = static_cast<unsigned char>(got[i]) == i % 256;
    EXPECT_TRUE(patternHolds);

    // A failed download to a new name must not create the file, not even an empty one.
    const DownloadResult failed = downloadToFile({server.url("http", "/status/404"), dir.file("none"), false, nullptr});
    EXPECT_NE(failed.code, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}

// The parent folder is missing, hence ENOENT. No request is logged, so the destination is tried
// before the network is used.
TEST_F(FileDownloadTest, DestinationThatCannotBeWritten)
{
    const DownloadResult r =
        downloadToFile({server.url("http", "/respond?body=x"), dir.file("no/such/folder/file"), false, nullptr});
    EXPECT_EQ(r.code, DownloadCodes::kCannotWriteDestination);
    EXPECT_EQ(r.message, std::strerror(ENOENT));
    EXPECT_TRUE(server.events("request").empty());
}

TEST_F(FileDownloadTest, ProgressCallback)
{
    struct Case {
        const char* name;
        bool showProgress;
        int answer; // what the callback returns once bytes have arrived
        int code;
        bool called;
    };
    // In the last case the callback would abort with 1 if it were called, so code 0 confirms that
    // it was not.
    const Case cases[] = {
        {"reports and goes on", true, 0, 0, true},
        {"non-zero aborts", true, 1, CURLE_ABORTED_BY_CALLBACK, true},
        {"not asked to show progress", false, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.file("big");
        KelvraTest::writeWhole(target, "previous");
        std::atomic<bool> called{false};
        // Starts at -1, a value no real total has, so the later comparison cannot pass by
        // accident.
        double lastTotal = -1;
        DownloadProgressCallback progress = [&](void* user, double total, double now, double, double) {
            EXPECT_EQ(user, nullptr);
            called = true;
            lastTotal = total;
            // Returns 0 until bytes have arrived, because curl may report progress before the body
            // starts. The abort therefore hits a running transfer, with part of the new content
            // already received.
            return now > 0 ? c.answer : 0;
        };
        const DownloadResult r =
            downloadToFile({server.url("http", "/bytes?size=3000000"), target, c.showProgress, progress});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(called.load(), c.called);
        if (c.code == 0) {
            EXPECT_EQ(KelvraTest::readWhole(target).size(), 3000000u);
            if (c.called) {
                EXPECT_EQ(lastTotal, 3000000.0);
            }
        } else {
            EXPECT_EQ(KelvraTest::readWhole(target), "previous");
        }
        EXPECT_EQ(names(), std::vector<std::string>{"big"});
    }
}

// A quitting flag set beforehand does not hold the request back, as the one logged event shows,
// but the result is kExiting and the fetched body does not replace the file.
TEST_F(FileDownloadTest, QuittingStillTransfersButReportsFailure)
{
    const std::string target = dir.file("image.png");
    KelvraTest::writeWhole(target, "previous");
    appExitingFlag().store(1);
    const DownloadResult r = downloadToFile({server.url("http", "/respond?body=fresh"), target, false, nullptr});
    EXPECT_EQ(r.code, DownloadCodes::kExiting);
    EXPECT_EQ(r.message, "Exiting program");
    EXPECT_EQ(server.events("request").size(), 1u);
    EXPECT_EQ(KelvraTest::readWhole(target), "previous");
    EXPECT_EQ(names(), std::vector<std::string>{"image.png"});
}

} // namespace
