#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Kelvra {

// One table of the audit reference store: its creation statement, the key of its
// section in a data document, and the update from that section.
struct IAudit {
    virtual std::string createTableQuery() const = 0;
    virtual std::string dataKey() const = 0;
    // Writes the section's elements; false when any of them could not be stored.
    virtual bool update(const nlohmann::json& section) = 0;
    virtual ~IAudit() = default;
};

} // namespace Kelvra
