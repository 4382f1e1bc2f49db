/*
 * Builds the placeholder list for a variable number of SQL parameters and binds texts to
 * consecutive positions.
 */
#include "db/ParamList.h"

#include "db/Statement.h"

namespace Kelvra {
namespace db {

std::string placeholders(size_t count)
{
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += '?';
    }
    return out;
}

bool bindTexts(Statement& s, int first, std::vector<std::string>::const_iterator begin,
               std::vector<std::string>::const_iterator end)
{
    // With first = 3 and two texts, positions 3 and 4 are bound. An empty range returns true for a
    // prepared statement.
    bool bound = s.ok();
    for (auto it = begin; bound && it != end; ++it)
        bound = s.bind(first++, *it);
    return bound;
}

} // namespace db
} // namespace Kelvra
