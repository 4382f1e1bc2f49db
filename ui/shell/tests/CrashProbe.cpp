// Installs the crash writer into the folder given as the first argument, keeps a marker text
// on the heap and then fails as the second argument says: "abort" (as "docrash" does),
// "segv" or "fpe". The crash tests read what it leaves behind.
#include "shell/crash/CrashWriter.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (!installCrashWriter(QString::fromLocal8Bit(argv[1]), "6.6.1.789") || installCrashWriter(argv[1], "x"))
        return 3;
    auto marker = std::make_unique<std::string>("HEAP-MARKER-");
    marker->append("5f3c1e");
    std::printf("%zu\n", marker->size());
    std::fflush(stdout);
    const std::string mode = argv[2];
    if (mode == "abort")
        std::abort();
    if (mode == "segv") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (mode == "fpe")
        std::raise(SIGFPE);
    return 4;
}
