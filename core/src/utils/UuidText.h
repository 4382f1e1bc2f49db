#pragma once

#include <string>

namespace Kelvra {

// True for 36 characters in 8-4-4-4-12 groups of lower-case hex digits: the
// only form of uuid that may become a file name.
bool isLowerCaseUuid(const std::string& text);

} // namespace Kelvra
