#pragma once

#include <string>

namespace ImportHelper {

// A random version-4 UUID in lower-case canonical text (36 characters).
std::string freshUuid();

} // namespace ImportHelper
