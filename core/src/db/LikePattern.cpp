/*
 * Builds LIKE patterns in which outside text matches literally, leaving just the added % signs as
 * wildcards.
 */
#include "db/LikePattern.h"

namespace Kelvra {
namespace db {

std::string escapeLike(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // For example, 50%_a becomes 50\%\_a.
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

std::string containsPattern(const std::string& text) { return "%" + escapeLike(text) + "%"; }

std::string prefixPattern(const std::string& text) { return escapeLike(text) + "%"; }

} // namespace db
} // namespace Kelvra
