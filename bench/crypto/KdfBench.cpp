// Vault key derivation (PBKDF2-HMAC-SHA-512, 100,000 iterations) against
// OpenSSL's own PBKDF2 on the same password and salt. The paired run
// alternates the two and fails when ours is more than 5% slower (medians).
#include "utils/Crypto.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times two derivations with the same inputs, first each alone and then in pairs. The paired run
// collects both times in every iteration and compares the medians, so a slow spell of the machine
// tends to touch both sides. It reports a failure through the benchmark's own error state.
constexpr int kIterations = 100000;
const std::string kPassword = "correct horse battery staple";
const unsigned char kSalt[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

bool kelvraKdf()
{
    auto raw = Kelvra::Crypto::kdf(kPassword.data(), static_cast<std::int32_t>(kPassword.size()), nullptr, 0, kSalt,
                                   kIterations, true);
    benchmark::DoNotOptimize(raw->data);
    return raw->length == Kelvra::Crypto::kRawKeyLength;
}

bool opensslPbkdf2()
{
    // 32 bytes fit in one SHA-512 output of 64, so PBKDF2 computes a single block; a key over 64
    // bytes would double the work.
    unsigned char key[32];
    const int ok = PKCS5_PBKDF2_HMAC(kPassword.data(), static_cast<int>(kPassword.size()), kSalt, sizeof kSalt,
                                     kIterations, EVP_sha512(), sizeof key, key);
    benchmark::DoNotOptimize(key);
    benchmark::ClobberMemory();
    return ok == 1;
}

// The function is a template argument, so one body serves both derivations without an argument at
// run time.
template <bool (*Fn)()>
void BM_Derivation(benchmark::State& state)
{
    for (auto _ : state) {
        if (!Fn()) {
            state.SkipWithError("derivation failed");
            break;
        }
    }
}

double seconds(bool (*fn)())
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; of 20
// values it returns the eleventh smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_KdfAgainstOpenssl(benchmark::State& state)
{
    std::vector<double> ours;
    std::vector<double> theirs;
    // Swapping who goes first keeps warm-up or a change of clock speed from always favouring the
    // same side.
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            ours.push_back(seconds(&kelvraKdf));
            theirs.push_back(seconds(&opensslPbkdf2));
        } else {
            theirs.push_back(seconds(&opensslPbkdf2));
            ours.push_back(seconds(&kelvraKdf));
        }
        oursFirst = !oursFirst;
    }
    // With no iteration run there is no median to take.
    if (ours.empty())
        return;
    const double kelvra = median(ours);
    const double openssl = median(theirs);
    state.counters["kelvra_ms"] = kelvra * 1000.0;
    state.counters["openssl_ms"] = openssl * 1000.0;
    state.counters["ratio"] = kelvra / openssl;
    // If OpenSSL's median is 100 ms, anything above 105 ms fails.
    if (kelvra > openssl * 1.05)
        state.SkipWithError("Kelvra's kdf is more than 5% slower than OpenSSL's PBKDF2");
}

} // namespace

BENCHMARK(BM_Derivation<kelvraKdf>)->Name("Kdf/Kelvra/100000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Derivation<opensslPbkdf2>)->Name("Kdf/OpenSSL/100000")->Unit(benchmark::kMillisecond);
// An even count gives each side the first place ten times.
BENCHMARK(BM_KdfAgainstOpenssl)->Name("Kdf/KelvraVersusOpenSSL/100000")->Unit(benchmark::kMillisecond)->Iterations(20);
