#pragma once

#include "utils/SecureString.h"

#include <string>

namespace Kelvra {

// A receiver of the core's events. Calls arrive synchronously on the
// publisher's thread (a command thread or a worker): return quickly, move the
// event to another thread when needed, and never call a command entry from here.
class INMSubscriber {
public:
    virtual ~INMSubscriber() = default;
    // name: what happened; type: the event group; data: JSON text, "{}", a bare
    // uuid or empty; vaultUuid: the vault concerned ("primary", "all", a uuid).
    virtual void notify(const std::string& name, const std::string& type, const std::string& data,
                        std::string vaultUuid) = 0;
    // The same for events whose data holds a secret (sign-in tokens, pairing codes).
    virtual void notifySecure(const std::string& name, const std::string& type, const SecureString& data,
                              std::string vaultUuid) = 0;
    // Messages between the browser-extension side and the assistant window.
    virtual void notifyHelper(const std::string& name, const std::string& data, const std::string& clientUuid) = 0;
};

} // namespace Kelvra
