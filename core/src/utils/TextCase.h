#pragma once

#include <string>

namespace Kelvra {

// A copy of the UTF-8 text with its first character upper-cased (Unicode simple mapping of its
// first UTF-16 unit); every other byte stays as it was.
std::string capitaliseFirst(const std::string& text);

} // namespace Kelvra
