#pragma once

#include "notify/INMSubscriber.h"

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

} // namespace Driver
