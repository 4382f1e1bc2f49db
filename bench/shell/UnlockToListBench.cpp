// From Enter on the unlock page to the first rows of the item list drawn, in
// the real KelvraPortable under X, the password typed through xdotool, at 20
// and 10,000 items (and 100,000 with KELVRA_BENCH_LARGE=1).
// Each round starts the program afresh and times its first unlock, against
// one bare key derivation of the vault's strength in this process, after two
// uncounted starts on the new data folder, and then its quit, the window
// closed as a person closes it. The program marks its steps
// (KELVRA_REPORT_FIRST_FRAME=1) on the monotonic clock: the master command's
// worker starting and ending ("master-command-started", "-ended": the key
// derivation, the vaults opened, the after-open work), "unlock-ready" when
// the window knows the vault open, the vault list's delayed reload armed and
// run ("vaults-reload-armed", "vaults-reload"), "list-asked" when the list
// sends its first command, "list-rows" when it holds rows, "first-list-frame"
// when they have been drawn.
//
// Waits on that road that the screens prescribe, and that stay; the output
// names each with its length (wait_*_ms) beside what was measured:
// - the lock page's slide-out, 300 ms, from the vault open to the reload armed;
// - the vault list's reload, a 200 ms single shot, which asks for the list;
// - the page stack's pop transition, 200 ms (the entering page holds its
//   opacity, the leaving one fades in 100 ms): the rows show while it runs,
//   so it adds to the first draw only what the frames under it cost;
// - rows beyond the first 200 follow 200 every 100 ms, after the first frame.
#include "CoreConfigCommand.h"
#include "ProgramUnderX.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/portable/PortableSettings.h"

#include "BenchItems.h"
#include "records/Item.h"
#include "utils/Crypto.h"
#include "utils/Random.h"
#include "utils/Uuid.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

const char kPassword[] = "Copper-Meadow-Lantern-71";
constexpr int kIterations = 100000; // what new vaults use
constexpr int kRounds = 5;

using BenchItems::secure;

// In a child process, so that every file of the core is closed before the program opens the folder.
int seed(const QString& data, int count)
{
    CommandProcessorUI bridge;
    if (!configureCore(bridge, data + "/").value("success").toBool() ||
        !createPrimaryVault(bridge, kPassword).value("success").toBool())
        return 3;
    auto primary = VaultManager::instance().getPrimaryVault();
    for (int held = 0; held < count;) {
        std::vector<std::unique_ptr<Item>> batch;
        for (int i = 0; i < 5000 && held < count; ++i)
            batch.push_back(BenchItems::sixFieldLogin(held++));
        if (!primary->itemManager()->addItems(batch))
            return 4;
    }
    return 0;
}

long long markOf(const QByteArray& line)
{
    const int space = line.lastIndexOf(' ');
    return space < 0 ? -1 : line.mid(space + 1).toLongLong();
}

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The program's peak resident memory (VmHWM) in KiB.
long long peakKiB(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

// The lengths of the waits the screens prescribe on the road (see the top of this file).
constexpr double kSlideOutMs = 300;
constexpr double kReloadMs = 200;
constexpr double kPopTransitionMs = 200;
constexpr double kRowStepMs = 100;

struct Round {
    double toWorker = 0; // Enter to the worker's start: the key press, the command sent
    double worker = 0;   // the worker: the key derivation, the vaults opened, the after-open work
    double toReady = 0;  // then to the window knowing the vault open: the reply delivered
    double slideOut = 0; // then to the reload armed: the lock page's slide-out
    double reload = 0;   // then to the reload run: its single shot
    double toAsked = 0;  // then to the list's first command
    double toRows = 0;   // then to the list holding rows: the first list
    double toFrame = 0;  // then to those rows drawn
    double whole = 0;
    double quit = 0; // the window closed to the process ended
    long long peak = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts the program on its data folder and times its first unlock.
bool unlockOnce(ProgramUnderX& program, Round& round, std::string& failure)
{
    if (!program.launch() || !program.findMainWindow()) {
        failure = "the program showed no window";
        return false;
    }
    QTest::qWait(1500);
    const QImage locked = program.windowShot();
    program.clickAt(QPoint(locked.width() / 2, locked.height() * 45 / 100));
    program.focus();
    program.type(QString::fromUtf8(kPassword), 8);
    QTest::qWait(300);
    const long long enter = nowMs();
    program.key("Return");
    const char* const marks[] = {
        "master-command-started", "master-command-ended", "unlock-ready", "vaults-reload-armed",
        "vaults-reload",          "list-asked",           "list-rows",    "first-list-frame"};
    std::vector<long long> at;
    for (const char* mark : marks) {
        const QByteArray line = program.waitForLine(mark, 60000);
        if (line.isEmpty()) {
            failure = std::string("no ") + mark + ": " + program.errorOutput().right(2000).toStdString();
            return false;
        }
        at.push_back(markOf(line));
    }
    const auto span = [&at](size_t from, size_t to) { return static_cast<double>(at[to] - at[from]); };
    round.toWorker = static_cast<double>(at[0] - enter);
    round.worker = span(0, 1);
    round.toReady = span(1, 2);
    round.slideOut = span(2, 3);
    round.reload = span(3, 4);
    round.toAsked = span(4, 5);
    round.toRows = span(5, 6);
    round.toFrame = span(6, 7);
    round.whole = static_cast<double>(at[7] - enter);
    // The list shown in full (its later rows come in steps) and the work after the unlock done.
    QTest::qWait(3000);
    round.peak = peakKiB(program.processId());
    const long long closing = nowMs();
    program.closeWindow();
    const bool ended = program.exitCode(60000) != ProgramUnderX::kStillRunning;
    round.quit = static_cast<double>(nowMs() - closing);
    program.stop();
    if (!ended)
        failure = "the program still ran a minute after its window was closed";
    return ended;
}

void BM_UnlockToList(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    ProgramUnderX program(KELVRA_PROGRAM_DIR);
    if (!program.prepare()) {
        state.SkipWithError("no portable folder");
        return;
    }
    const int seededStatus =
        QProcess::execute(QCoreApplication::applicationFilePath(), {"--seed", program.data(), QString::number(items)});
    if (seededStatus != 0) {
        state.SkipWithError(("seeding failed: " + std::to_string(seededStatus)).c_str());
        return;
    }
    PortableSettings(program.appFolder()).setLastAccessedPath(program.data());
    const auto salt = randomBytes(Crypto::kSaltLength);
    std::vector<double> kdf, peaks;
    std::vector<Round> rounds;
    long long peak = 0;
    std::string failure;
    // The first start does the one-time work of a new data folder (the autofill
    // cache built whole, the items' site icons named, which changes them), the
    // second refreshes the cache for the items so changed; neither is counted.
    // The counted rounds are unlocks of an unchanged vault, as a user meets them
    // daily; the first unlock's peak is reported apart.
    Round first, second;
    if (!unlockOnce(program, first, failure) || !unlockOnce(program, second, failure)) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto key = Crypto::kdf(kPassword, static_cast<int32_t>(std::strlen(kPassword)), nullptr, 0, salt->data,
                               kIterations, true);
        kdf.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(key);
        Round round;
        if (!unlockOnce(program, round, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        rounds.push_back(round);
        peak = std::max(peak, round.peak);
        peaks.push_back(static_cast<double>(round.peak));
    }
    const auto of = [&rounds](double Round::*part) {
        std::vector<double> values;
        for (const Round& round : rounds)
            values.push_back(round.*part);
        return median(values);
    };
    const double floor = median(kdf);
    state.counters["kdf_ms"] = floor;
    state.counters["enter_to_worker_ms"] = of(&Round::toWorker);
    state.counters["worker_ms"] = of(&Round::worker);
    state.counters["worker_beyond_kdf_ms"] = of(&Round::worker) - floor;
    state.counters["worker_to_ready_ms"] = of(&Round::toReady);
    state.counters["slide_out_ms"] = of(&Round::slideOut);
    state.counters["wait_slide_out_ms"] = kSlideOutMs;
    state.counters["reload_ms"] = of(&Round::reload);
    state.counters["wait_reload_ms"] = kReloadMs;
    state.counters["reload_to_asked_ms"] = of(&Round::toAsked);
    state.counters["asked_to_rows_ms"] = of(&Round::toRows);
    state.counters["rows_to_frame_ms"] = of(&Round::toFrame);
    state.counters["wait_pop_transition_ms"] = kPopTransitionMs;
    state.counters["wait_row_steps_ms"] = kRowStepMs;
    state.counters["whole_ms"] = of(&Round::whole);
    state.counters["whole_per_kdf"] = of(&Round::whole) / floor;
    // What the budget holds: the road less the waits that lie on it.
    state.counters["less_waits_per_kdf"] = (of(&Round::whole) - kSlideOutMs - kReloadMs) / floor;
    state.counters["quit_ms"] = of(&Round::quit);
    state.counters["vmhwm_mib"] = static_cast<double>(peak) / 1024.0;
    // The rounds' peaks vary by some MB with the moments the threads free their memory.
    state.counters["vmhwm_median_mib"] = median(peaks) / 1024.0;
    state.counters["first_unlock_vmhwm_mib"] = static_cast<double>(first.peak) / 1024.0;
    // The first start's quit meets the work that a new data folder's first unlock started still running.
    state.counters["first_quit_ms"] = first.quit;
}
BENCHMARK(BM_UnlockToList)->Arg(20)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seed(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KELVRA_BENCH_LARGE"))
        benchmark::RegisterBenchmark("BM_UnlockToList", BM_UnlockToList)
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
