/*
 * Turns a consent request into an answer, either the fixed one from the settings or the exit
 * status of a program it starts and waits for. The request reaches that program through two
 * variables added to a copy of this process's environment. The calling thread polls the child
 * until it exits, the deadline passes or the stop hook raises its flag; in the last two cases the
 * child is killed and reaped before the call returns.
 */
#include "ConsentProvider.h"

#include "WorkerPool.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace Kelvra::Bridge {
namespace {

constexpr auto PromptTimeout = std::chrono::minutes(2);
constexpr auto PollInterval = std::chrono::milliseconds(20);

// Inherited entries with either name are dropped first, so the child finds one value for each, the
// one from this request.
std::vector<std::string> promptEnvironment(const ConsentRequest& request)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("KELVRA_CONSENT_PURPOSE=", 0) != 0 && text.rfind("KELVRA_DARK_THEME=", 0) != 0)
            entries.push_back(text);
    }
    entries.push_back("KELVRA_CONSENT_PURPOSE=" + request.purpose);
    entries.push_back(std::string("KELVRA_DARK_THEME=") + (request.dark ? "1" : "0"));
    return entries;
}

// The result points into `texts`, which must outlive it unchanged; the closing null is the end
// mark posix_spawn expects.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

ConsentAnswer runPrompt(const ConsentSettings& settings, const ConsentRequest& request)
{
    std::vector<std::string> arguments = settings.command;
    std::vector<std::string> environment = promptEnvironment(request);
    auto argv = pointers(arguments);
    auto envp = pointers(environment);

    pid_t child = 0;
    if (posix_spawn(&child, arguments[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return ConsentAnswer::Failed;

    // The hook only raises a flag: this thread alone reaps the child, so it never signals a
    // process id that has already been given back.
    std::atomic<bool> stop{false};
    StopHook hook([&stop]() { stop = true; });
    const auto deadline = std::chrono::steady_clock::now() + PromptTimeout;
    int status = 0;
    for (;;) {
        // WNOHANG gives 0 while the child still runs, so the loop gets to check the flag and the
        // deadline.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return ConsentAnswer::Failed;
        if (stop || std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return ConsentAnswer::Failed;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    // A child ended by a signal has no exit status to read.
    if (!WIFEXITED(status))
        return ConsentAnswer::Failed;
    switch (WEXITSTATUS(status)) {
    case 0:
        return ConsentAnswer::Approved;
    case 1:
        return ConsentAnswer::Cancelled;
    default:
        return ConsentAnswer::Denied;
    }
}

} // namespace

ConsentAnswer askConsent(const ConsentSettings& settings, const ConsentRequest& request)
{
    // runPrompt reads arguments[0] unchecked; this test guarantees that a program is there.
    if (!settings.usable())
        return ConsentAnswer::Failed;
    if (settings.provider == ConsentSettings::Provider::Scripted)
        return settings.scriptedAnswer;
    return runPrompt(settings, request);
}

} // namespace Kelvra::Bridge
