/*
 * Checks length, then each position: hyphens at 8, 13, 18 and 23, hex digits elsewhere; version
 * and variant digits are not examined.
 */
#include "utils/UuidText.h"

namespace Kelvra {

bool isLowerCaseUuid(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace Kelvra
