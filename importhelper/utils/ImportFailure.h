#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace ImportHelper {

// A failure inside an importer's Parse. `details` is what the error document
// shows of it: a plain text failure as that text, a structured one as an object
// of its members.
class ImportFailure : public std::runtime_error {
public:
    ImportFailure(const std::string& message, nlohmann::json details);

    static ImportFailure text(const std::string& message);
    // A failed file operation: "open <path>: <reason>".
    static ImportFailure pathError(const std::string& operation, const std::string& path, int errorNumber);
    // The end of the input where more was needed (an empty file).
    static ImportFailure endOfFile();

    const nlohmann::json& details() const { return m_details; }

private:
    nlohmann::json m_details;
};

} // namespace ImportHelper
