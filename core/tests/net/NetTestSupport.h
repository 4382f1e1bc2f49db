#pragma once
// Shared by the network tests: settings resets, a scratch folder, and small readers.

#include "utils/NetworkConfig.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace KelvraTest {

inline void clearProxyEnvironment()
{
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"})
        ::unsetenv(name);
}

// Automatic proxy mode with no proxy data, and the given CA bundle.
inline void useDirectConnection(const std::string& caPath)
{
    Kelvra::NetworkConfig::getInstance().setFromJson({{"proxy_info_object",
                                                       {{"proxy_type", 0},
                                                        {"proxy_hostname", ""},
                                                        {"proxy_port", 80},
                                                        {"proxy_protocol", 0},
                                                        {"proxy_username", ""},
                                                        {"proxy_password", ""}}},
                                                      {"net_config_ca_cert_path", caPath}});
}

class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/kelvra-net-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeWhole(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

inline std::string hexOf(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace KelvraTest
