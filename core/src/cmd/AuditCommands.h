#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

// Commands of type "audit": start, steer and report the breached-password
// checks and the audit status of one item. Every reply is the request's data
// with the keys the action adds (no "success"); refusals are error replies.
// The checks themselves run on the checker's own tasks; hashing every
// password of a vault for the second range service runs on a worker of its
// own too, so no command waits for it.
class AuditCommands {
public:
    static nlohmann::json process(const std::string& action, const nlohmann::json& data);
};

} // namespace Kelvra
