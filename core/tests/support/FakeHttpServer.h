#pragma once
// Starts core/tests/support/fake_http_server.py once per test process (on first use) and reads
// what it recorded. The script's own header lists its listeners, endpoints and events.
//
//   auto& server = KelvraTest::FakeHttpServer::shared();
//   request.setUrl(server.url("https", "/echo"));
//   NetworkConfig::getInstance().setCaCertPath(server.caPath());
//   for (const auto& e : server.events("request")) ...
//
// The script is found through KELVRA_FAKE_HTTP_SERVER, else next to the tests' data folder
// (KELVRA_TEST_DATA), else at support/ below the working folder; KELVRA_PYTHON picks the
// interpreter (default /usr/bin/python3, else python3 on the PATH).

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace KelvraTest {

class FakeHttpServer {
public:
    static FakeHttpServer& shared()
    {
        static FakeHttpServer server;
        return server;
    }

    int port(const std::string& listener) const { return ready_.at(listener).get<int>(); }
    std::string origin(const std::string& listener) const
    {
        const bool tls = listener.rfind("https", 0) == 0;
        return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port(listener));
    }
    std::string url(const std::string& listener, const std::string& path) const { return origin(listener) + path; }
    std::string caPath() const { return ready_.at("ca").get<std::string>(); }
    const std::string& dir() const { return dir_; }

    // Recorded events of one kind ("request", "connection", "proxy"), or all when kind is empty.
    std::vector<nlohmann::json> events(const std::string& kind = "") const
    {
        std::vector<nlohmann::json> out;
        std::ifstream in(ready_.at("events").get<std::string>());
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty())
                continue;
            nlohmann::json e = nlohmann::json::parse(line);
            if (kind.empty() || e.value("kind", "") == kind)
                out.push_back(std::move(e));
        }
        return out;
    }
    void clearEvents() { std::ofstream(ready_.at("events").get<std::string>(), std::ios::trunc); }

    // Header value of a recorded request, matched without regard to case; empty when absent.
    static std::string header(const nlohmann::json& event, const std::string& name)
    {
        for (const auto& h : event.at("headers")) {
            std::string n = h.at(0).get<std::string>();
            if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                return h.at(1).get<std::string>();
        }
        return {};
    }

    ~FakeHttpServer()
    {
        if (stdinFd_ >= 0)
            ::close(stdinFd_);
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }

    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

private:
    FakeHttpServer()
    {
        std::signal(SIGPIPE, SIG_IGN);
        char pattern[] = "/tmp/kelvra-fake-http-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("cannot make a folder for the fake server");
        dir_ = pattern;

        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            throw std::runtime_error("cannot make pipes for the fake server");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string python = interpreter();
        std::string script = scriptPath();
        std::string dirArg = dir_;
        char* argv[] = {const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                        const_cast<char*>("--dir"), const_cast<char*>(dirArg.c_str()), nullptr};
        int rc = posix_spawnp(&pid_, python.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdinFd_ = in[1];
        if (rc != 0)
            throw std::runtime_error("cannot start python3 for the fake server");

        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        if (line.empty())
            throw std::runtime_error("the fake server did not start: " + script);
        ready_ = nlohmann::json::parse(line);
    }

    // The system interpreter starts in a fraction of the time a version-manager shim takes.
    static std::string interpreter()
    {
        if (const char* p = std::getenv("KELVRA_PYTHON"))
            return p;
        return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    }

    static std::string scriptPath()
    {
        if (const char* p = std::getenv("KELVRA_FAKE_HTTP_SERVER"))
            return p;
        if (const char* data = std::getenv("KELVRA_TEST_DATA")) {
            std::filesystem::path p = std::filesystem::path(data).parent_path() / "support" / "fake_http_server.py";
            if (std::filesystem::exists(p))
                return p.string();
        }
        return (std::filesystem::current_path() / "support" / "fake_http_server.py").string();
    }

    std::string dir_;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    nlohmann::json ready_;
};

} // namespace KelvraTest
