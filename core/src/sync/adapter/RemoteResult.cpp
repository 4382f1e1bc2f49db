/*
 * Builds and recognizes the JSON text that reports a failed remote operation; parsing without
 * exceptions turns malformed text into a non-object, which counts as failure.
 */
#include "sync/adapter/RemoteResult.h"

#include "utils/JsonText.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

std::string remoteFailure(int operation, int code, const std::string& text)
{
    return compactJson({{"error_code", code}, {"error_state", operation}, {"error_string", text}});
}

bool isRemoteFailure(const std::string& result)
{
    const nlohmann::json parsed = nlohmann::json::parse(result, nullptr, false);
    return !parsed.is_object() || parsed.contains("error_code");
}

} // namespace Kelvra
