// Whole-process start-up: from the start of KelvraPortable to the first frame
// of its first screen, and a second start that hands over its arguments to the
// running instance until it exits; both against a bare Qt Quick program that
// shows one window, measured alternately in the same run (medians of 9 rounds).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// An odd number, so that the median is a measured value and not one of two middle ones.
constexpr int kRounds = 9;

// A throwaway portable folder with the environment to run in it. The folder is deleted with this
// object, so it must outlive the processes started from it.
struct PortableTree {
    QTemporaryDir root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    PortableTree()
    {
        const QString program = root.filePath("Kelvra/App/KelvraPortable");
        // QFile::copy does not create missing folders, so the path has to exist before the program
        // is copied into it.
        QDir().mkpath(QFileInfo(program).path());
        QFile::copy(KELVRA_PORTABLE_PROGRAM, program);
        QDir().mkpath(root.filePath("Data/Vaults/primary"));
        QFile vault(root.filePath("Data/Vaults/primary/vault.kelvradb"));
        // Opening for writing is enough to create the file; it stays empty.
        vault.open(QIODevice::WriteOnly);
        QDir().mkpath(root.filePath("run"));
        // A runtime directory is expected to be open to its owner alone, so the rights are set
        // explicitly.
        QFile::setPermissions(root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The settings reach the disk at the latest when this object is destroyed at the end of
        // the constructor, before a program is started. From Kelvra/App, "../../Data" leads to the
        // Data folder made above.
        QSettings recent(root.filePath(".Kelvra-RecentPaths.conf"), QSettings::IniFormat);
        recent.setValue("lastAccessedDatabasePath", "../../Data");
        recent.setValue("lastAccessedOS", "windows");
        // A platform already chosen in the environment wins; offscreen is only the default.
        environment.insert("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", "offscreen"));
        environment.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
        environment.insert("KELVRA_REPORT_FIRST_FRAME", "1");
        environment.insert("KELVRA_LOOPBACK_ALERT_SERVICE", "http://127.0.0.1:9");
    }
    QString program() const { return root.filePath("Kelvra/App/KelvraPortable"); }
};

// Starts the program and returns the milliseconds to its "first-frame" line; the
// process keeps running in `process`.
double millisToFirstFrame(QProcess& process, const QString& program, const QProcessEnvironment& environment)
{
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program, QStringList());
    QByteArray out;
    // Gives up after 30 seconds, or at once when the process has ended or could not be started.
    while (clock.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
        // The wait returns as soon as output arrives, so the 50 ms do not round the result up;
        // they only bound the time until the conditions are checked again.
        if (process.waitForReadyRead(50))
            out += process.readAllStandardOutput();
        // Searches all output so far, because the line can arrive in pieces.
        if (out.contains("first-frame"))
            return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    // A negative time means that no first frame was seen; the caller checks for it.
    return -1;
}

double millisOfSecondStart(const QString& program, const QProcessEnvironment& environment, int& exitCode)
{
    QProcess second;
    second.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    second.start(program, QStringList{"a", "b", "c"});
    second.waitForFinished(15000);
    exitCode = second.exitCode();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The programs run on after their first frame, so they are ended here. Waiting for the end
// matters: an instance still running would turn the next round's first start into a hand-over.
void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(5000);
}

// Takes a copy, so the caller's values keep their order. The list must not be empty; of 9 sorted
// values it returns the one at index 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_StartupAgainstBareQuickWindow(benchmark::State& state)
{
    PortableTree tree;
    std::vector<double> bare, first, second;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // Each round measures all three starts, so a slow change in the machine's load touches
            // each of them alike.
            QProcess reference;
            bare.push_back(millisToFirstFrame(reference, BARE_QUICK_PROGRAM, tree.environment));
            stop(reference);

            QProcess running;
            first.push_back(millisToFirstFrame(running, tree.program(), tree.environment));
            int exitCode = -1;
            // Must come while the first instance still runs, which is why that one is stopped only
            // afterwards.
            second.push_back(millisOfSecondStart(tree.program(), tree.environment, exitCode));
            stop(running);
            // Checked after both processes have been stopped, so the early return leaves none to
            // be ended.
            if (bare.back() < 0 || first.back() < 0 || exitCode != 0) {
                state.SkipWithError("a start did not show its first frame or hand over its arguments");
                return;
            }
        }
    }
    // Dividing by the bare program's median takes much of the machine's speed out of the figures:
    // 500 ms against 200 ms gives a ratio of 2.5.
    const double bareMs = median(bare);
    state.counters["bare_ms"] = bareMs;
    state.counters["first_start_ms"] = median(first);
    state.counters["second_start_ms"] = median(second);
    state.counters["first_start_ratio"] = median(first) / bareMs;
    state.counters["second_start_ratio"] = median(second) / bareMs;
}

// One iteration is enough, as it holds all the rounds. Its own time covers 27 starts, so the
// counters are the figures to read.
BENCHMARK(BM_StartupAgainstBareQuickWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
