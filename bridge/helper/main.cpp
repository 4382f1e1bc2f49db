// KelvraHello: the hello helper. Keeps the protected hello key and hands it, sealed, to the
// package's own programs after the user has consented.
//
//   KelvraHello [--trust-client PROGRAM]...
//
// Clients are served only when they run as this user and are KelvraPortable from the helper's
// own folder or a PROGRAM named here.
#include "HelloServer.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> trusted;
    char self[PATH_MAX];
    if (realpath("/proc/self/exe", self)) {
        std::string folder(self);
        folder.erase(folder.find_last_of('/'));
        trusted.push_back(folder + "/KelvraPortable");
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trust-client") == 0 && i + 1 < argc) {
            trusted.emplace_back(argv[++i]);
        } else {
            std::cerr << "Usage: KelvraHello [--trust-client PROGRAM]...\n";
            return 2;
        }
    }
    return Kelvra::Bridge::HelloServer(std::move(trusted)).run();
}
