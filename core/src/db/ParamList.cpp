#include "db/ParamList.h"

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

} // namespace db
} // namespace Kelvra
