#pragma once

#include <string>
#include <vector>

namespace Kelvra::Bridge {

// Serves the hello service on the user's runtime socket until SIGTERM, SIGINT or SIGHUP.
// One helper per user: a second one finds the lock taken and gives up. Each connection is
// served on a worker of its own, at most MaxSessions at once.
class HelloServer {
public:
    static constexpr int MaxSessions = 16;

    explicit HelloServer(std::vector<std::string> trustedClients);
    // 0 after a clean stop, 1 when the service could not be set up.
    int run();

private:
    std::vector<std::string> trustedClients_;
};

} // namespace Kelvra::Bridge
