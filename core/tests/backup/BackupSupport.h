#pragma once

#include "../vault/VaultTestSupport.h"

#include <map>
#include <string>

namespace BackupTest {

// Runs the zip helper of the test data (Python's zipfile).
VaultTest::CommandResult zipper(const std::string& arguments);
std::string entryNames(const std::string& archive); // one a line, in archive order
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

} // namespace BackupTest
