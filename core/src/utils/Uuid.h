#pragma once

#include <string>

namespace Kelvra {

// A new random (version 4) UUID as 36 lower-case characters in 8-4-4-4-12 groups.
std::string newUuidString();

} // namespace Kelvra
