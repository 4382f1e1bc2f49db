// The server's cost of one pairing step with the 4096-bit group.
#include "srp/KelvraSRPServer.h"

#include <benchmark/benchmark.h>

namespace {

const Kelvra::SecureString& pin()
{
    static const auto text = Kelvra::makeSecureString("4711");
    return *text;
}

constexpr const char* kSalt = "5f1c0e9a7b3d2c4e6f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6";

// A verifier from the PIN, then a fresh b and B: what answering "srp_step1" costs.
void BM_VerifierAndB(benchmark::State& state)
{
    for (auto _ : state) {
        Kelvra::KelvraSRPServer server;
        server.setUsername("ext-1");
        const auto verifier = server.generateVerifier(kSalt, pin());
        benchmark::DoNotOptimize(server.setCredentials("ext-1", kSalt, *verifier));
    }
}
BENCHMARK(BM_VerifierAndB)->Unit(benchmark::kMillisecond);

// u, S, K and M for a client value: what checking "srp_step3" costs.
void BM_ProofCheck(benchmark::State& state)
{
    Kelvra::KelvraSRPServer server;
    server.setUsername("ext-1");
    const auto verifier = server.generateVerifier(kSalt, pin());
    server.setCredentials("ext-1", kSalt, *verifier);
    server.setClientPublicKey(server.getB()); // any value below N costs the same
    for (auto _ : state)
        benchmark::DoNotOptimize(server.verifyClientProof("ABCDEF"));
}
BENCHMARK(BM_ProofCheck)->Unit(benchmark::kMillisecond);

} // namespace
