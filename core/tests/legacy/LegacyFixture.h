#pragma once
// Former-generation files for the tests, written by data/legacy/make_legacy_db.py
// with the sqlite3 and sqlcipher tools.

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace LegacyTest {

inline std::string dataPath(const std::string& name)
{
    const char* base = std::getenv("KELVRA_TEST_DATA");
    return std::string(base && *base ? base : "data") + "/" + name;
}

inline std::string python()
{
    const char* chosen = std::getenv("KELVRA_PYTHON");
    return chosen && *chosen ? chosen : "/usr/bin/python3";
}

// A scratch folder removed at the end.
class TempDir {
public:
    TempDir()
    {
        std::string templ = "/tmp/kelvra-legacy-XXXXXX";
        char* made = mkdtemp(templ.data());
        path_ = std::string(made ? made : "/nonexistent") + "/";
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path_ + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Writes the described file; true when the tool succeeded.
inline bool makeLegacyDb(const std::string& path, const nlohmann::json& description)
{
    const std::string command = python() + " " + dataPath("legacy/make_legacy_db.py") + " '" + path + "'";
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe)
        return false;
    const std::string text = description.dump();
    fwrite(text.data(), 1, text.size(), pipe);
    return pclose(pipe) == 0;
}

} // namespace LegacyTest
