#pragma once

#include <string>
#include <vector>

namespace ImportHelper {

struct CommandLine {
    std::string language;
    std::string cardType;
    std::string key;
    std::string file;
    bool missingOptionValue = false; // "-ln" or "-ty" as the last argument
};

// "-ln" and "-ty" take the next argument wherever they stand; the first other
// non-empty argument is the key, every later one replaces the file path.
CommandLine scanArguments(const std::vector<std::string>& arguments);

std::string usageText();

// The whole run: what goes to standard output and the exit status.
struct RunOutcome {
    std::string output;
    int status = 0;
};
RunOutcome runImportHelper(const std::vector<std::string>& arguments);

} // namespace ImportHelper
