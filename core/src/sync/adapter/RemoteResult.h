#pragma once

#include <string>

namespace Kelvra {

// The result text of a failed operation: "error_code", "error_state" and "error_string".
std::string remoteFailure(int operation, int code, const std::string& text);
// True when the result text names a failure (carries "error_code"); a text that is no JSON
// object is a failure too, since no operation answers that way when it worked.
bool isRemoteFailure(const std::string& result);

} // namespace Kelvra
