/*
 * Builds an error reply, moving the message in and storing the code as a 64-bit integer.
 */
#include "codec/ErrorResult.h"

namespace Kelvra {

nlohmann::json makeErrorResult(std::string message, int32_t code)
{
    nlohmann::json reply;
    reply["error"] = std::move(message);
    reply["error_code"] = static_cast<int64_t>(code);
    reply["success"] = false;
    return reply;
}

} // namespace Kelvra
