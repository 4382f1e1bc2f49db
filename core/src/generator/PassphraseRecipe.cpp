/*
 * Builds a passphrase by drawing words uniformly from the built-in list and working capitals,
 * digits and separators into them as it goes. Draws wraps the random source and remembers a
 * failure, so the building code can run on with harmless zeros and test for it once at the end. A
 * failed run is thrown away whole and replaced by a record that carries the failure key.
 */
#include "generator/PassphraseRecipe.h"

#include "strength/PassphraseWordList.h"
#include "strength/PasswordStrengthEstimator.h"
#include "utils/Random.h"
#include "utils/SecureMemory.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Kelvra {

namespace {

// Each uniformly drawn word adds the base-2 logarithm of the list size; a list of 2048 words would
// give 11 bits a word.
const double kBitsPerWord = std::log2(static_cast<double>(kPassphraseWordCount));

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Rounds towards zero, so 90.9 becomes 90. The cap comes before the cast because converting a
// double beyond the int32_t range is undefined.
int32_t wholeBits(double bits)
{
    const double t = std::trunc(bits);
    return t >= static_cast<double>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                         : static_cast<int32_t>(t);
}

// Draws for one passphrase; the first failed draw marks the whole passphrase failed.
class Draws {
public:
    explicit Draws(const UniformDraw& draw) : draw_(draw) {}
    uint32_t operator()(uint32_t bound)
    {
        const uint32_t value = draw_(bound);
        // The source's failure value has all bits set, so it is never below a bound. Returning 0
        // instead keeps the word index valid until the caller looks at failed().
        if (bound >= 1 && value >= bound) {
            failed_ = true;
            return 0;
        }
        return value;
    }
    bool failed() const { return failed_; }

private:
    // Borrowed, so the caller's source must outlive this object.
    const UniformDraw& draw_;
    bool failed_ = false;
};

std::unique_ptr<GeneratedPassphrase> failedPassphrase(const DicewareOptions& options, const char* key)
{
    auto result = std::make_unique<GeneratedPassphrase>();
    result->passphrase = makeSecureString(key);
    result->listname = options.listname;
    result->listsize = 0;
    result->nwords = -1;
    return result;
}

} // namespace

std::unique_ptr<GeneratedPassphrase> generatePassphrase(const DicewareOptions& options)
{
    return generatePassphrase(options, randomUniform);
}

std::unique_ptr<GeneratedPassphrase> generatePassphrase(const DicewareOptions& o, const UniformDraw& draw)
{
    // Refused before a single draw is made.
    if (o.nwords < 2)
        return failedPassphrase(o, kTooFewWords);

    auto result = std::make_unique<GeneratedPassphrase>();
    result->passphrase = std::make_unique<SecureString>();
    result->passphrase->reserve(kSecureStringReserve);
    result->listname = o.listname;
    result->listsize = kPassphraseWordCount;
    result->nwords = o.nwords;

    SecureString& phrase = *result->passphrase;
    SecureString word;
    word.reserve(kSecureStringReserve);
    Draws next(draw);
    const bool randomCapitals = o.uppercase && o.diceware_random_uppercases;
    const bool randomDigits = o.d_digits && o.diceware_random_digits;

    for (int32_t i = 0; i < o.nwords && !next.failed(); ++i) {
        const bool last = i == o.nwords - 1;
        word.assign(PassphraseWordList[next(kPassphraseWordCount)]);

        // A forced capital on the last word short-circuits the coin draw, so the number of draws
        // depends on earlier results; a scripted source has to allow for that.
        if (randomCapitals) {
            // The last word makes sure at least one capital is placed.
            const bool capitalise = (last && result->nuppercases == 0) || next(2) != 0;
            if (capitalise) {
                word[0] = upperAscii(word[0]);
                ++result->nuppercases;
            }
        }
        if (randomDigits) {
            const bool getsDigit = (last && result->ndigits == 0) || next(2) != 0;
            // Drawn even when the word gets no digit, which fixes the order as coin, digit, side.
            // Draws of 1, 7, 0 turn "word" into "word7"; 1, 7, 1 give "7word".
            const char digit = static_cast<char>('0' + next(10));
            if (getsDigit) {
                if (next(2) != 0)
                    word.insert(word.begin(), digit);
                else
                    word.push_back(digit);
                ++result->ndigits;
            }
        }
        phrase += word;
        // The separator is drawn afresh for each gap, and a space is used when none are given.
        if (!last) {
            if (o.separators.empty())
                phrase.push_back(' ');
            else
                phrase.push_back(o.separators[next(static_cast<uint32_t>(o.separators.size()))]);
        }
    }
    if (o.uppercase && !o.diceware_random_uppercases) {
        phrase[0] = upperAscii(phrase[0]);
        ++result->nuppercases;
    }
    // Without random placement a single digit closes the phrase.
    if (o.d_digits && !o.diceware_random_digits) {
        phrase.push_back(static_cast<char>('0' + next(10)));
        ++result->ndigits;
    }
    // Must come after the last draw, the closing digit included: a failed draw has counted as 0,
    // so the phrase would look like a good one.
    if (next.failed())
        return failedPassphrase(o, kRandomSourceFailed);

    // Only the words count towards the entropy; capitals, digits and separators add nothing. At 11
    // bits a word, seven words would rate 77.
    result->estimate = PasswordStrengthEstimator::estimateFromEntropy(wholeBits(o.nwords * kBitsPerWord));
    result->estimate->pattern = "diceware";
    return result;
}

} // namespace Kelvra
