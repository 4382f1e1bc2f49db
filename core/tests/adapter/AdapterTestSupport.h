#pragma once
// Shared pieces of the adaptor tests: a scratch folder, file helpers and the Apache server.

#include "../support/TempDir.h"
#include "ScriptServer.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace AdapterTest {

inline nlohmann::json parsed(const std::string& text) { return nlohmann::json::parse(text); }

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One Apache with mod_dav per test process (see apache_dav.py for its locations and users).
class Apache {
public:
    struct Tls {};
    explicit Apache(int proxyPort = 0)
    {
        args_ = {"--dir", dir_.path()};
        if (proxyPort)
            args_.insert(args_.end(), {"--proxy", std::to_string(proxyPort)});
        server_ = std::make_unique<ScriptServer>("apache_dav.py", args_);
    }
    // HTTPS only, with a certificate of its own that no authority signed.
    explicit Apache(Tls, int proxyPort = 0)
    {
        args_ = {"--dir", dir_.path(), "--tls"};
        if (proxyPort)
            args_.insert(args_.end(), {"--proxy", std::to_string(proxyPort)});
        server_ = std::make_unique<ScriptServer>("apache_dav.py", args_);
    }
    // Ends the httpd process at once, as a crash or a pulled plug would.
    void kill() const
    {
        std::ifstream in(dir_.path() + "/httpd.pid");
        pid_t pid = 0;
        if (in >> pid && pid > 0)
            ::kill(pid, SIGKILL);
    }
    // A new httpd on the same port, serving the same folders.
    void restart()
    {
        const int port = server_->port();
        server_.reset();
        std::vector<std::string> args = args_;
        args.insert(args.end(), {"--port", std::to_string(port)});
        server_ = std::make_unique<ScriptServer>("apache_dav.py", args);
    }
    std::string origin() const
    {
        return server_->ready().value("scheme", std::string("http")) +
               "://127.0.0.1:" + std::to_string(server_->port());
    }
    // The folder behind a WebDAV location ("digest", "basic", "alice").
    std::string folder(const std::string& location) const
    {
        return server_->ready().at("root").get<std::string>() + "/" + location + "/";
    }

private:
    TestSupport::TempDir dir_;
    std::vector<std::string> args_;
    std::unique_ptr<ScriptServer> server_;
};

} // namespace AdapterTest
