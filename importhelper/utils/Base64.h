#pragma once

#include <string>
#include <string_view>

namespace ImportHelper {

std::string encodeBase64(std::string_view bytes);

struct Base64Decoded {
    std::string bytes; // what decoded before the first fault, whole quanta only
    bool ok = true;
};

// Standard alphabet with padding; line feeds and carriage returns inside the
// text are skipped, anything else outside the alphabet is a fault.
Base64Decoded decodeBase64(std::string_view text);

} // namespace ImportHelper
