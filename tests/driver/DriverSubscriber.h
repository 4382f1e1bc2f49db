#pragma once

#include "notify/INMSubscriber.h"

#include <string>

namespace Driver {

// Prints every event the core publishes, in the order it arrives.
class DriverSubscriber : public Kelvra::INMSubscriber {
public:
    void notify(const std::string& name, const std::string& type, const std::string& data,
                std::string vaultUuid) override;
    void notifySecure(const std::string& name, const std::string& type, const Kelvra::SecureString& data,
                      std::string vaultUuid) override;
    void notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid) override;
};

// Runs the application's event loop until an event of that name, not yet
// waited for, was printed; false after the time-out. Events of work on other
// threads and of delayed calls are ordered this way.
bool waitForEvent(const std::string& name, int timeoutMs);

} // namespace Driver
