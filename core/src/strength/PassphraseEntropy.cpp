/*
 * Decides in one pass whether a text is a passphrase of list words and, if so, rates it at a fixed
 * number of bits per word. Letters gather in a small buffer that is looked up at each separator
 * and once more at the end.
 */
#include "strength/PassphraseEntropy.h"

#include "strength/PassphraseWordList.h"
#include "utils/SecureMemory.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Kelvra {

namespace {

const double kBitsPerWord = std::log2(static_cast<double>(kPassphraseWordCount));

// The longest word of the list; longer runs cannot be list words.
constexpr size_t kLongestWord = 10;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// strchr also finds the terminator of its string, so '\0' has to be ruled out first.
bool isPassphraseSeparator(char c) { return c != '\0' && std::strchr(" ,.,:#$-_", c) != nullptr; }

double passphraseEntropy(std::string_view text)
{
    // Longer runs cannot be list words; they only need to be known as "not found".
    char buffer[kLongestWord + 1];
    size_t length = 0;
    bool tooLong = false;
    int64_t words = 0;
    bool isPassphrase = true;

    auto takeWord = [&]() {
        const bool found = !tooLong && findWordInList(std::string_view(buffer, length));
        length = 0;
        tooLong = false;
        return found;
    };

    for (char c : text) {
        // Digits vanish even inside a word and neither end nor break it.
        if (c >= '0' && c <= '9')
            continue;
        if (isPassphraseSeparator(c)) {
            // Leading and repeated separators hold no word and are passed over.
            if (length == 0 && !tooLong)
                continue;
            if (!takeWord()) {
                isPassphrase = false;
                break;
            }
            ++words;
            continue;
        }
        if (length < kLongestWord)
            buffer[length++] = lowerAscii(c);
        else
            tooLong = true;
    }
    // The last word has no separator after it, so it is looked up here and counted by the + 1
    // below. Two list words give words = 1 and 2 * 13.87 = 27.7 bits. An empty text, or one ending
    // in a separator, gives -1.0.
    if (isPassphrase)
        isPassphrase = (length > 0 || tooLong) && takeWord();
    secureZero(buffer, sizeof buffer);
    return isPassphrase ? static_cast<double>(words + 1) * kBitsPerWord : -1.0;
}

} // namespace Kelvra
