#pragma once

#include <string>

namespace Kelvra {

// "web/" + name when the built-in site image of that name exists in the
// asset folder; "" otherwise (also for a name that is not one file name).
std::string builtInWebIconName(const std::string& name);

} // namespace Kelvra
