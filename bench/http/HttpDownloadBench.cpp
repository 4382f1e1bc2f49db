// One GET of 100 MB from the local fake server into a file, through the HTTP client and through
// the file download: throughput, and how far the process's peak memory rose (the body must go
// to the file piece by piece, never be held whole).
#include "../../core/tests/support/FakeHttpServer.h"

#include "utils/FileDownload.h"
#include "utils/HttpClient.h"
#include "utils/HttpRequest.h"
#include "utils/HttpResponse.h"
#include "utils/NetworkConfig.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <sys/resource.h>

namespace {

// Each benchmark fetches the same body from one shared server into a file in that server's folder,
// and a run counts only if both the result and the file size are right. The setup goes through
// useTestCa() and server(), which settle the environment and the process-wide network settings
// before the first request. The peak memory is read before the loop and again in report(), so both
// benchmarks are judged by the same figures.
constexpr long long kBodySize = 100LL * 1024 * 1024;

// On Linux ru_maxrss is in kilobytes, hence the factor 1024. It is a high-water mark for the whole
// process and never falls.
long long peakRssBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

KelvraTest::FakeHttpServer& server()
{
    ::setenv("KELVRA_FAKE_HTTP_SERVER", KELVRA_FAKE_HTTP_SERVER_SCRIPT, 0);
    // libcurl reads its proxy from these variables by default, which could send requests for the
    // local server elsewhere.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        ::unsetenv(name);
    return KelvraTest::FakeHttpServer::shared();
}

std::string bodyUrl(const std::string& listener)
{
    return server().url(listener, "/bytes?size=" + std::to_string(kBodySize));
}

void useTestCa()
{
    Kelvra::NetworkConfig::getInstance().setFromJson(
        {{"proxy_info_object", {{"proxy_type", 0}}}, {"net_config_ca_cert_path", server().caPath()}});
}

void report(benchmark::State& state, long long rssBefore)
{
    state.SetBytesProcessed(state.iterations() * kBodySize);
    state.counters["peak_rss_MB"] = static_cast<double>(peakRssBytes()) / (1024 * 1024);
    // Growth counts only above the earlier peak: from 40 MB to 43 MB reports 3, and a run that
    // stays under a peak already reached reports 0.
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peakRssBytes() - rssBefore) / (1024 * 1024);
}

void BM_HttpClientGetIntoFile(benchmark::State& state, const char* listener)
{
    useTestCa();
    const std::string url = bodyUrl(listener);
    const std::string path = server().dir() + "/client-get.bin";
    // Read after the server and the settings are in place, so that their memory is not counted as
    // growth.
    const long long rssBefore = peakRssBytes();
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        Kelvra::HttpRequest request;
        request.setUrl(url);
        request.setFile(file);
        auto response = Kelvra::HttpClient::performGet(request);
        // Closing flushes the stdio buffer; file_size below could otherwise see a file still short
        // of its last bytes.
        std::fclose(file);
        if (response->getStatusCode() != 200 || std::filesystem::file_size(path) != static_cast<uintmax_t>(kBodySize)) {
            state.SkipWithError("download failed");
            break;
        }
    }
    report(state, rssBefore);
    std::filesystem::remove(path);
}

void BM_DownloadToFile(benchmark::State& state, const char* listener)
{
    useTestCa();
    const std::string url = bodyUrl(listener);
    const std::string path = server().dir() + "/download.bin";
    const long long rssBefore = peakRssBytes();
    for (auto _ : state) {
        const Kelvra::DownloadResult result = Kelvra::downloadToFile({url, path, false, nullptr});
        if (result.code != 0 || std::filesystem::file_size(path) != static_cast<uintmax_t>(kBodySize)) {
            // SkipWithError does not leave the loop by itself, so the break must follow.
            state.SkipWithError("download failed");
            break;
        }
    }
    report(state, rssBefore);
    std::filesystem::remove(path);
}

// Real time, because a download mostly waits for the socket, and CPU time alone would overstate
// the throughput.
BENCHMARK_CAPTURE(BM_HttpClientGetIntoFile, http, "http")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_HttpClientGetIntoFile, https, "https")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DownloadToFile, http, "http")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DownloadToFile, https, "https")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // libcurl's global setup comes before any transfer, and its cleanup after the last benchmark
    // has finished.
    curl_global_init(CURL_GLOBAL_ALL);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
