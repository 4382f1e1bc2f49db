#include "CommandLine.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);

    // Everything a run says goes to standard output; the main program treats
    // anything on standard error as a failure of the helper.
    try {
        const ImportHelper::RunOutcome outcome = ImportHelper::runImportHelper(arguments);
        std::fwrite(outcome.output.data(), 1, outcome.output.size(), stdout);
        std::fflush(stdout);
        return outcome.status;
    } catch (...) {
        // Only exhaustion outside any Parse gets here; stay silent on standard error.
        return 1;
    }
}
