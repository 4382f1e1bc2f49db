#include "shell/bridge/TimingMarks.h"

#include <QtGlobal>

#include <chrono>
#include <cstdio>

void printTimingMark(const char* mark)
{
    static const bool wanted = qEnvironmentVariableIsSet("KELVRA_REPORT_FIRST_FRAME");
    if (!wanted)
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // One call per line: the workers' marks and the GUI thread's never share a line.
    std::printf("%s %lld\n", mark,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    std::fflush(stdout);
}
