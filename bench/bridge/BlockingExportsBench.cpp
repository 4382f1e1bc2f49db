// The bridge's blocking exports run on the caller's thread, the interface thread among them:
// each should answer well under 100 ms.
#include "hostbridge/Hostbridge.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Times four exports of the bridge by calling them directly, with nothing between the benchmark
// and the call. The program has its own main, which points the XDG variables at a fresh folder
// before a benchmark runs and removes that folder at the end.
std::string folder;

void BM_GetStartupState(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(get_startup_state());
}
BENCHMARK(BM_GetStartupState)->Unit(benchmark::kMicrosecond);

void BM_EnableAndDisableStartupTask(benchmark::State& state)
{
    // Each pass ends with the task disabled, so the next one starts from the same state; the time
    // reported covers both calls.
    for (auto _ : state) {
        benchmark::DoNotOptimize(change_startup_state(true));
        benchmark::DoNotOptimize(change_startup_state(false));
    }
}
BENCHMARK(BM_EnableAndDisableStartupTask)->Unit(benchmark::kMicrosecond);

void BM_IsWindowsHelloSupported(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(is_windows_hello_supported());
}
BENCHMARK(BM_IsWindowsHelloSupported)->Unit(benchmark::kMicrosecond);

void BM_LocalStoragePath(benchmark::State& state)
{
    for (auto _ : state) {
        int length = 0;
        char* path = get_localstorage_path(&length);
        benchmark::DoNotOptimize(path);
        // The caller owns the returned path and gives it back through the bridge's own function,
        // so the time includes the release.
        deallocate_object(path);
    }
}
BENCHMARK(BM_LocalStoragePath)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Temporary XDG folders: the benchmark never touches the user's own.
    std::string pattern = (std::filesystem::temp_directory_path() / "bench-bridge-XXXXXX").string();
    // Leaves before any variable is set or file written if there is no temporary folder.
    if (!mkdtemp(pattern.data()))
        return 1;
    folder = pattern;
    for (const char* name : {"data", "cache", "config/io.kelvra.Kelvra", "etc"})
        std::filesystem::create_directories(folder + "/" + name);
    // The last argument, 1, replaces values the user already has. This must come before the
    // benchmarks run, since the exports are called from there.
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (folder + "/etc").c_str(), 1);
    std::ofstream(folder + "/config/io.kelvra.Kelvra/consent.conf") << "provider=command\ncommand=/bin/true\n";
    // The stream above is closed by now, so the file exists; its mode becomes exactly 0600.
    std::filesystem::permissions(folder + "/config/io.kelvra.Kelvra/consent.conf",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
