// Parsing and building of typical addresses, and of one address at the length limit.
#include "utils/Url.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kAddressCount = 100000;

std::vector<std::string> typicalAddresses()
{
    static const char* const hosts[] = {"accounts.example.com",      "WWW.Example.org",           "192.168.1.20",
                                        "[2001:db8::8a2e:370:7334]", "login.service.example.net", "localhost"};
    static const char* const paths[] = {
        "/", "/signin", "/a/b/../c/./d", "/api/v2/items/%7Bid%7D", "/user/Profile%20Page", "/oauth2/authorize"};
    std::vector<std::string> out;
    out.reserve(kAddressCount);
    for (std::size_t i = 0; i < kAddressCount; ++i) {
        std::string text = (i % 3 == 0) ? "http://" : "https://";
        if (i % 17 == 0)
            text += "user@";
        text += hosts[i % 6];
        // The port stays between 1024 and 51023, within the valid range.
        if (i % 5 == 0)
            text += ":" + std::to_string(1024 + i % 50000);
        // Dividing by 6 first moves the path on once per round of hosts, so all 36 pairs occur.
        // With i % 6 each host would meet just one path.
        text += paths[(i / 6) % 6];
        if (i % 2 == 0)
            text +=
                "?client_id=kelvra&state=" + std::to_string(i) + "&scope=openid+email&redirect=https%3A%2F%2Fapp%2F";
        if (i % 7 == 0)
            text += "#section-" + std::to_string(i % 10);
        out.push_back(std::move(text));
    }
    return out;
}

void BM_ParseTypical(benchmark::State& state)
{
    // Built ahead of the loop, so making the strings is not timed.
    const std::vector<std::string> addresses = typicalAddresses();
    for (auto _ : state) {
        for (const std::string& text : addresses) {
            Kelvra::Url url(text);
            // Using a result keeps the compiler from dropping the parse as dead code.
            benchmark::DoNotOptimize(url.host());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * addresses.size()));
}
BENCHMARK(BM_ParseTypical)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuildTypical(benchmark::State& state)
{
    const std::vector<std::string> addresses = typicalAddresses();
    for (auto _ : state) {
        for (const std::string& text : addresses) {
            Kelvra::Url url(text);
            benchmark::DoNotOptimize(url.str());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * addresses.size()));
}
BENCHMARK(BM_ParseAndBuildTypical)->Unit(benchmark::kMillisecond);

void BM_BuildFromEntries(benchmark::State& state)
{
    for (auto _ : state) {
        for (std::size_t i = 0; i < kAddressCount; ++i) {
            // A new Url for each entry, so parsing the fixed address is part of the cost. The
            // first query value has spaces, quotes and an equals sign in it.
            Kelvra::Url url("https://www.googleapis.example/drive/v3/files");
            url.addQuery("q", "name = 'vault.kelvradbsync' and trashed = false");
            url.addQuery("pageToken", std::to_string(i));
            benchmark::DoNotOptimize(url.str());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAddressCount));
}
BENCHMARK(BM_BuildFromEntries)->Unit(benchmark::kMillisecond);

void BM_ParseAndBuildAtLimit(benchmark::State& state)
{
    std::string text = "https://example.com/";
    // Each round appends exactly the 12 characters the condition allows for, and the loop ends
    // when one more would reach the limit. The dot joins the next segment as ".seg%20ment", so
    // only the last one stands alone as a dot segment.
    while (text.size() + 12 < Kelvra::Url::kMaxLength)
        text += "seg%20ment/.";
    text += "?k=v";
    for (auto _ : state) {
        Kelvra::Url url(text);
        benchmark::DoNotOptimize(url.str());
    }
    // Counted in bytes, as there is a single long address per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndBuildAtLimit)->Unit(benchmark::kMicrosecond);

} // namespace
