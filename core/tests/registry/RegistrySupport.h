#pragma once

#include "utils/SecureString.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace RegistryTest {

// A fresh data root, removed with everything in it at the end.
class DataRoot {
public:
    DataRoot()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/kelvra-registry-XXXXXX";
        std::vector<char> buffer(templ.begin(), templ.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        path_ = std::string(made ? made : "/nonexistent") + "/";
    }
    ~DataRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    DataRoot(const DataRoot&) = delete;
    DataRoot& operator=(const DataRoot&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::unique_ptr<Kelvra::SecureString> secure(const std::string& text)
{
    return Kelvra::makeSecureString(text.c_str());
}

inline std::string uuidN(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
    return text;
}

} // namespace RegistryTest
