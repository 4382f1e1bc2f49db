#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace Kelvra {
namespace db {

class Statement;

// SQLite 3.15 accepts at most 999 bound parameters in one statement; lists
// longer than that are bound in chunks.
constexpr size_t kMaxBoundParameters = 999;

// "?,?,?" with `count` placeholders.
std::string placeholders(size_t count);

// Binds the texts from position `first` on; false for an unprepared statement or at the first failed bind.
bool bindTexts(Statement& s, int first, std::vector<std::string>::const_iterator begin,
               std::vector<std::string>::const_iterator end);

// Calls fn(first, last) for consecutive ranges of at most `chunk` elements;
// stops and returns false as soon as fn does. An empty list calls nothing.
template <typename T, typename Fn>
bool forEachChunk(const std::vector<T>& list, size_t chunk, Fn fn)
{
    if (chunk == 0)
        chunk = 1;
    for (size_t start = 0; start < list.size(); start += chunk) {
        const size_t end = std::min(list.size(), start + chunk);
        if (!fn(list.begin() + static_cast<std::ptrdiff_t>(start), list.begin() + static_cast<std::ptrdiff_t>(end)))
            return false;
    }
    return true;
}

} // namespace db
} // namespace Kelvra
