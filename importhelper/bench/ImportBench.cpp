// Wall time and peak resident memory of one whole importer_kelvra run on a
// generated export (50,000 CSV rows, 5,000 HTML login cards).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. runImporter passes it on so that the child gets
// the same environment.
extern char** environ;

namespace {

constexpr int kRows = 50000;

// The process id keeps two benchmark processes running at once from writing to the same file, and
// the name keeps the formats apart: process 4242 without TMPDIR gets
// "/tmp/importhelper-bench-4242-generic.csv".
std::string tempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/importhelper-bench-" + std::to_string(getpid()) + "-" + name;
}

// The rows make the CSV reader work on quoting: row 7 has the password p@ss,"7 with a comma and a
// doubled quote, and a note with a line break inside. Each record therefore spans two lines,
// 100,001 in the file with the header. The caller gets the path and runBenchmark removes the file.
std::string writeGenericCsv()
{
    const std::string path = tempPath("generic.csv");
    std::ofstream out(path, std::ios::binary);
    out << "Title,Username,Password,URL,Note,Tags,*Recovery code,Email,Phone\n";
    for (int i = 0; i < kRows; ++i) {
        out << "Site " << i << ",user" << i << ",\"p@ss,\"\"" << i << "\",https://site" << i << ".example/login,\"note "
            << i << "\nsecond line\",Work:Team" << i % 50 << "|Home,CODE-" << i << ",user" << i << "@example.com,555-"
            << i % 10000 << "\n";
    }
    return path;
}

std::string writeLastPassCsv()
{
    const std::string path = tempPath("lastpass.csv");
    std::ofstream out(path, std::ios::binary);
    out << "url,username,password,totp,extra,name,grouping,fav\n";
    for (int i = 0; i < kRows; ++i) {
        // Every fifth row, 10,000 in all, is a card kept as a multi-line note in the quoted
        // "extra" cell; the others are plain logins.
        if (i % 5 == 0) {
            out << "http://sn,,,,\"NoteType:Credit Card\nLanguage:en-US\nName on Card:Holder " << i
                << "\nType:Visa\nNumber:4111111111" << 100000 + i << "\nSecurity Code:" << i % 1000
                << "\nStart Date:January,2020\nExpiration Date:December,2030\nNotes:card " << i << "\",Card " << i
                << ",Finance\\Cards,0\n";
        } else {
            out << "https://site" << i << ".example,"
                << "user" << i << ",pw" << i << ",,plain note " << i << ",Site " << i << ",Work\\Team" << i % 50 << ","
                << (i % 7 == 0 ? 1 : 0) << "\n";
        }
    }
    return path;
}

// A Windows-layout logins export: one card per login, in 50 folders.
std::string writeRoboFormLogins(int cards)
{
    const std::string path = tempPath("roboform.html");
    std::ofstream out(path, std::ios::binary);
    out << "<html><head><title>RoboForm Logins List</title></head><body>\n";
    for (int i = 0; i < cards; ++i) {
        // The caption carries folder path and title together: card 57 is "Work\Team7\Site 57".
        out << "<div class=\"floatdiv orph\"><table width=\"100%\">\n"
            << "<tr><td><span class=\"caption\">Work\\Team" << i % 50 << "\\Site " << i << "</span></td></tr>\n"
            << "<tr><td class=\"subcaption\">https://site" << i << ".example/login</td></tr>\n"
            << "<tr width=\"100%\"><td class=\"field\">User ID:</td><td class=\"field\">user" << i << "</td></tr>\n"
            << "<tr width=\"100%\"><td class=\"field\">Password:</td><td class=\"field\">pw" << i << "</td></tr>\n"
            << "<tr width=\"100%\"><td class=\"field\">Note:</td><td class=\"field\">note " << i
            << "<br>second line</td></tr>\n</table></div>\n";
    }
    out << "</body></html>\n";
    return path;
}

// Runs the program with its output sent to /dev/null; returns peak RSS in KiB.
long runImporter(const std::vector<std::string>& arguments, benchmark::State& state)
{
    // argv holds bare pointers into program and copies. Both must stay alive and unchanged until
    // the spawn, and copies must not grow once its pointers are taken.
    std::vector<char*> argv;
    std::string program = IMPORTER_PROGRAM;
    argv.push_back(program.data());
    // posix_spawn wants non-const char pointers, which the const arguments cannot give.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; messages on standard error still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The error comes back as the return value, not through errno, and the program path is used as
    // given, without a PATH search.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        state.SkipWithError("cannot start importer_kelvra");
        // A peak of 0 leaves the maximum kept by runBenchmark as it was.
        return 0;
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reaps the child and reports the usage of that child alone; getrusage with
    // RUSAGE_CHILDREN would give the largest of all children so far, mixing the benchmarks.
    wait4(pid, &status, 0, &usage);
    // A child ended by a signal has no exit status, so WIFEXITED has to be tested first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError("importer_kelvra failed");
    return usage.ru_maxrss;
}

// A budget of 0 seconds is none; else the median run fails the benchmark when it takes longer.
void runBenchmark(benchmark::State& state, const std::string& file, const std::vector<std::string>& arguments,
                  double budgetSeconds = 0)
{
    long peak = 0;
    std::vector<double> seconds;
    for (auto _ : state) {
        // The interval covers the whole process: start, reading, parsing, output and exit. Writing
        // the input file happens before runBenchmark and is not counted.
        const auto start = std::chrono::steady_clock::now();
        peak = std::max(peak, runImporter(arguments, state));
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
    if (budgetSeconds > 0 && !seconds.empty()) {
        std::sort(seconds.begin(), seconds.end());
        // With the three iterations set below this is index 1, the middle run; an even count would
        // take the upper of the two middle ones.
        const double median = seconds[seconds.size() / 2];
        // A value above 1 is over budget: a median of 1.5 s against 2 s gives 0.75.
        state.counters["per_budget"] = median / budgetSeconds;
        if (median > budgetSeconds)
            state.SkipWithError(("median run of " + std::to_string(median) + " s, over the budget of " +
                                 std::to_string(budgetSeconds) + " s")
                                    .c_str());
    }
    // Opening at the end makes tellg return the file size, so this must run before the file is
    // removed.
    state.counters["input_MiB"] = [&] {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        return static_cast<double>(in.tellg()) / (1024.0 * 1024.0);
    }();
    std::remove(file.c_str());
}

void BM_GenericCsv50k(benchmark::State& state)
{
    const std::string file = writeGenericCsv();
    // The only benchmark here with a time limit, 2 seconds for the median.
    runBenchmark(state, file, {"-ln", "en", "generic-csv", file, "-ty", "login"}, 2.0);
}

void BM_LastPassCsv50k(benchmark::State& state)
{
    const std::string file = writeLastPassCsv();
    runBenchmark(state, file, {"-ln", "en", "lastpass", file});
}

void BM_RoboFormLogins5k(benchmark::State& state)
{
    const std::string file = writeRoboFormLogins(5000);
    runBenchmark(state, file, {"roboform", file, "-ty", "login"});
}

} // namespace

// The work is done in a child process, which this process's own CPU time would miss, so real time
// is what gets reported. The fixed three iterations give the median a middle run.
BENCHMARK(BM_GenericCsv50k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LastPassCsv50k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RoboFormLogins5k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
