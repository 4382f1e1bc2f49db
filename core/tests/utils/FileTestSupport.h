#pragma once

#include "../support/TempDir.h"
#include "utils/Log.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace KelvraTest {

// The shared temporary folder, named without the final "/" as the file helpers expect.
class TempDir {
public:
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    TestSupport::TempDir folder_;
    std::string path_ = folder_.path().substr(0, folder_.path().size() - 1);
};

inline void writeText(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// Names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string& directory)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lowers a resource limit for one scope (works for root too, unlike permission bits).
class ScopedLimit {
public:
    ScopedLimit(int resource, rlim_t soft) : resource_(resource)
    {
        ::getrlimit(resource_, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        ::setrlimit(resource_, &lowered);
    }
    ~ScopedLimit() { ::setrlimit(resource_, &saved_); }
    ScopedLimit(const ScopedLimit&) = delete;
    ScopedLimit& operator=(const ScopedLimit&) = delete;

private:
    int resource_;
    rlimit saved_{};
};

// Collects log lines for one scope.
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        Kelvra::setLogLevel(Kelvra::LogVerbose);
        Kelvra::setLogCallback(&LogCapture::collect);
    }
    ~LogCapture() { Kelvra::setLogCallback(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& part) const
    {
        for (const std::string& line : lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::size_t count() const { return lines().size(); }

private:
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> collected;
        return collected;
    }
    static void collect(const char* line) { lines().emplace_back(line); }
};

} // namespace KelvraTest
