/*
 * Formats the error reply for an action that nothing answers, quoting the action and its type,
 * with code kFailed.
 */
#include "cmd/CommandTexts.h"

#include "codec/ErrorResult.h"
#include "utils/FormatString.h"

namespace Kelvra {

nlohmann::json makeUnknownActionResult(const std::string& action, const std::string& type)
{
    return makeErrorResult(
        formatString("Unknown Value:'%s' for key -%s- for type =%s=.", action.c_str(), "action", type.c_str()),
        ErrorCode::kFailed);
}

} // namespace Kelvra
