/*
 * Runs the Python zip script as a child process and reads or writes whole files in binary mode.
 */
#include "BackupSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace BackupTest {

// The arguments join the command line unchanged, so callers quote their paths.
VaultTest::CommandResult zipper(const std::string& arguments)
{
    const char* data = std::getenv("KELVRA_TEST_DATA");
    const std::string script = std::string(data ? data : "data") + "/backup/zipper.py";
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    return VaultTest::run(std::string(python) + " " + VaultTest::quote(script) + " " + arguments);
}

std::string entryNames(const std::string& archive) { return zipper("list " + VaultTest::quote(archive)).out; }

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder must already exist.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace BackupTest
