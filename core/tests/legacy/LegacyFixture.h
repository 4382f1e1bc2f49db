#pragma once

#include "../support/TempDir.h"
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

using TempDir = TestSupport::TempDir;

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
