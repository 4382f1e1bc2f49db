/*
 * Reads and writes whole files in binary mode, so tests compare exact bytes with line endings
 * untouched; a failed write throws, while a file that cannot be opened reads as an empty string.
 */
#pragma once

#include "../support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace CmdTest {

using TempDir = TestSupport::TempDir;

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
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace CmdTest
