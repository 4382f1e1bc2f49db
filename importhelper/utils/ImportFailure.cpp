/*
 * Builds the exceptions importers throw, pairing the message from what() with JSON details: the
 * same text for a plain failure, an object holding Op, Path and Err for a file operation, and an
 * empty object at end of input.
 */
#include "utils/ImportFailure.h"

#include <cstring>

namespace ImportHelper {

ImportFailure::ImportFailure(const std::string& message, nlohmann::json details)
    : std::runtime_error(message), m_details(std::move(details))
{
}

ImportFailure ImportFailure::text(const std::string& message) { return ImportFailure(message, message); }

ImportFailure ImportFailure::pathError(const std::string& operation, const std::string& path, int errorNumber)
{
    nlohmann::json details = {{"Op", operation}, {"Path", path}, {"Err", errorNumber}};
    return ImportFailure(operation + " " + path + ": " + std::strerror(errorNumber), std::move(details));
}

ImportFailure ImportFailure::endOfFile() { return ImportFailure("EOF", nlohmann::json::object()); }

} // namespace ImportHelper
