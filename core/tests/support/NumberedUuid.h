#pragma once

#include <cstdio>
#include <string>

namespace TestSupport {

// A valid lower-case uuid that shows the number it was made from.
inline std::string uuidN(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
    return text;
}

} // namespace TestSupport
