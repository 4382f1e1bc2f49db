/*
 * Starts a Python script as a child process and ties its life to a C++ object through two pipes.
 * The constructor blocks until the child's first output line is read and parsed, so a finished
 * object already has a port to give out. The write end of the child's standard input is kept until
 * the destructor closes it and waits for the child to exit.
 */
#pragma once
// Runs one of this folder's Python servers (apache_dav.py, cloud_fakes.py) for the life of the
// object: it prints one JSON line when ready and ends when its standard input closes, so a test
// that dies leaves no server behind.

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace AdapterTest {

inline std::string scriptPath(const std::string& name)
{
    // A data folder of /t/data leads to /t/adapter/NAME, as the scripts lie beside it.
    if (const char* data = std::getenv("KELVRA_TEST_DATA"))
        return (std::filesystem::path(data).parent_path() / "adapter" / name).string();
    return (std::filesystem::current_path() / "adapter" / name).string();
}

class ScriptServer {
public:
    ScriptServer(const std::string& script, std::vector<std::string> args)
    {
        // Process-wide: writing to a pipe or socket whose reader is gone now returns an error
        // instead of ending the test run.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            throw std::runtime_error("cannot make pipes for " + script);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // If the child kept its copy of in[1], its standard input would never end and the
        // destructor would wait forever.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> words{"/usr/bin/python3", scriptPath(script)};
        words.insert(words.end(), args.begin(), args.end());
        // These pointers lead into the strings of words, which must stay unchanged until
        // posix_spawn returns.
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdinFd_ = in[1];
        if (rc != 0)
            throw std::runtime_error("cannot start " + script);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        ready_ = nlohmann::json::parse(line.empty() ? "{}" : line);
        if (!ready_.contains("port"))
            throw std::runtime_error(script + " did not start: " + line);
    }
    ~ScriptServer()
    {
        ::close(stdinFd_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    const nlohmann::json& ready() const { return ready_; }
    int port() const { return ready_.at("port").get<int>(); }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port()); }

private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    nlohmann::json ready_;
};

} // namespace AdapterTest
