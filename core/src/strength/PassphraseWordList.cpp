/*
 * Looks a word up by bisection, which relies on the list being sorted.
 */
#include "strength/PassphraseWordList.h"

#include <algorithm>

namespace Kelvra {

bool findWordInList(std::string_view word)
{
    const char* const* first = PassphraseWordList;
    const char* const* last = PassphraseWordList + kPassphraseWordCount;
    const char* const* it = std::lower_bound(
        first, last, word, [](const char* entry, std::string_view w) { return std::string_view(entry) < w; });
    // lower_bound gives the first entry not below the word, which may be another word or the end.
    return it != last && std::string_view(*it) == word;
}

} // namespace Kelvra
