/*
 * Formats into a fixed stack buffer, so vsnprintf cuts an overlong message and no length is
 * computed beforehand.
 */
#include "utils/FormatString.h"

#include <cstdarg>
#include <cstdio>

namespace Kelvra {

std::string formatString(const char* format, ...)
{
    char buffer[kFormattedTextLimit + 1];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written < 0)
        return {};
    return std::string(buffer);
}

} // namespace Kelvra
