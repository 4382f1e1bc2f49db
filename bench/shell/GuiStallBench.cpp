// The longest stall of the GUI thread's event loop, seen by a timer ticking
// every 10 ms, while an "open" of the primary vault (one key derivation of the
// strength new vaults use) runs on a master-command worker. "idle" leaves the
// GUI thread alone; "sync_command_per_tick" also sends a short synchronous
// command on every tick, as typing-driven screens do, which must wait for the
// core's command mutex.

#include "CoreConfigCommand.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

const char* const kPassword = "bench master password";

QJsonObject command(const char* type, const char* action, const QJsonObject& data = {})
{
    return {{"type", type}, {"action", action}, {"data", data}, {"vault_uuid", "primary"}};
}

void expectSuccess(const QJsonObject& reply)
{
    if (!reply.value("success").toBool())
        throw std::runtime_error("setup failed");
}

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_gui_stall";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

CommandProcessorUI& bridgeWithVault()
{
    static std::unique_ptr<CommandProcessorUI> bridge = [] {
        application();
        char pattern[] = "/tmp/kelvra-bench-stall-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        const QString root = QString(pattern) + "/";
        auto made = std::make_unique<CommandProcessorUI>();
        expectSuccess(configureCore(*made, root));
        const CommandProcessorUI::Secret password = Kelvra::makeSecureString(kPassword);
        expectSuccess(made->sendCommandWithSecret(command("master", "create", {{"vault_name", "Primary"}}), password));
        return made;
    }();
    return *bridge;
}

// One locked-to-open cycle; returns the longest gap between ticks in ms.
double stallDuringOpen(CommandProcessorUI& bridge, bool commandPerTick)
{
    expectSuccess(bridge.sendCommand(command("master", "lock_closed")));
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (commandPerTick)
            bridge.sendCommand(command("master", "get_lock_state"));
    });
    CommandProcessorUI::Secret password = Kelvra::makeSecureString(kPassword);
    bool opened = false;
    clock.start();
    ticker.start(10);
    bridge.runMasterCommand(command("master", "open"), password, &loop, [&](const QJsonObject& reply) {
        opened = reply.value("success").toBool();
        loop.quit();
    });
    loop.exec();
    ticker.stop();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    if (!opened)
        throw std::runtime_error("open failed");
    return static_cast<double>(longest) / 1e6;
}

void BM_GuiStallDuringOpen(benchmark::State& state)
{
    CommandProcessorUI& bridge = bridgeWithVault();
    const bool commandPerTick = state.range(0) != 0;
    double worst = 0;
    double total = 0;
    for (auto _ : state) {
        const double stall = stallDuringOpen(bridge, commandPerTick);
        worst = std::max(worst, stall);
        total += stall;
    }
    state.SetLabel(commandPerTick ? "sync_command_per_tick" : "idle");
    state.counters["max_stall_ms"] = worst;
    state.counters["mean_max_stall_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GuiStallDuringOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
