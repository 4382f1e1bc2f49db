/*
 * Rates a password by its entropy in bits and derives a score, a crack time and feedback from that
 * figure. estimate starts from zxcvbn, takes the passphrase figure when the text consists of list
 * words and that figure is lower, and for a vault password adds the cost of the key derivation.
 * estimateFromEntropy is where bits become a score and a time, so each change of the bits goes
 * through it again.
 */
#include "strength/PasswordStrengthEstimator.h"

#include "strength/PassphraseEntropy.h"
#include "utils/Log.h"

#include <zxcvbn.h>

#include <cmath>
#include <limits>

namespace Kelvra {

namespace {

constexpr double kGuessesPerSecond = 2e11;
// Keeps 2^(bits - 1) finite in a double. Only the score and the time use the capped figure; the
// reported entropy stays as given.
constexpr int32_t kEntropyCap = 1000;
// Each guess at a master password has to pass the key derivation of a new vault.
constexpr double kVaultKeyIterations = 100000;

constexpr const char* kCommonPassword = "this_is_common_password_or_name";
constexpr const char* kAddAnotherWord = "add_another_word_or_two_uncommon_words_are_better";

// Cuts toward zero, so 27.7 becomes 27. Converting a double outside the int32_t range is
// undefined, hence the limits on both sides.
int32_t wholeBits(double bits)
{
    if (!(bits == bits)) // NaN
        return 0;
    const double t = std::trunc(bits);
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// The upper bounds belong to the lower score, except the last: 35 gives 0, 36 gives 1, 70 gives 2,
// 71 gives 3, and 100 already gives 4.
int32_t scoreForBits(int32_t bits)
{
    if (bits <= 35)
        return 0;
    if (bits <= 50)
        return 1;
    if (bits <= 70)
        return 2;
    if (bits < 100)
        return 3;
    return 4;
}

// The longest match; the first of equal lengths.
const ZxcMatch* longestMatch(const ZxcMatch* matches)
{
    const ZxcMatch* best = nullptr;
    for (const ZxcMatch* m = matches; m; m = m->Next) {
        if (!best || m->Length > best->Length)
            best = m;
    }
    return best;
}

// Frees the match list on every way out. Pointers from longestMatch point into it and must not
// outlive it.
struct MatchList {
    ZxcMatch* head = nullptr;
    ~MatchList() { ZxcvbnFreeInfo(head); }
};

} // namespace

// Names only the unit, never the count. 90 seconds fall below 3600, and 90 / 60 rounds to 2, so
// the text is "minutes"; 80 seconds round to 1 and give "minute".
std::string PasswordStrengthEstimator::crackTimeText(double seconds)
{
    struct Unit {
        double below;
        const char* name;
        double size; // 0: no count
    };
    // Must stay in ascending order of `below`, as the first fitting row wins. A month counts 31
    // days and a year 12 such months.
    static const Unit units[] = {
        {1, "less than a second", 0},  {60, "second", 1},
        {3600, "minute", 60},          {86400, "hour", 3600},
        {2678400, "day", 86400},       {32140800, "month", 2678400},
        {321408000, "year", 32140800}, {3214080000.0, "decade", 321408000},
    };
    for (const Unit& unit : units) {
        if (seconds < unit.below) {
            const double n = unit.size > 0 ? std::round(seconds / unit.size) : 0;
            std::string text = unit.name;
            if (n > 1)
                text += "s";
            return text;
        }
    }
    return "centuries";
}

std::unique_ptr<StrengthEstimate> PasswordStrengthEstimator::estimateFromEntropy(int32_t bits)
{
    auto e = std::make_unique<StrengthEstimate>();
    e->entropy = bits;
    const int32_t capped = bits > kEntropyCap ? kEntropyCap : bits;
    // On average half of the possibilities are tried before the hit, hence one bit less. For 40
    // bits that is 2^39, about 5.5e11 guesses, or 2.7 seconds at the rate above: "seconds", with
    // score 1.
    const double guesses = std::pow(2.0, static_cast<double>(capped) - 1.0);
    e->score = scoreForBits(capped);
    e->crackTime = guesses / kGuessesPerSecond;
    e->crackTimeText = crackTimeText(e->crackTime);
    return e;
}

// A type without a case here, such as a brute-force stretch, gives no warning and no suggestion.
StrengthFeedback PasswordStrengthEstimator::feedbackForMatch(const ZxcMatch& match)
{
    switch (static_cast<int>(match.Type)) {
    case DICTIONARY_MATCH:
    case DICT_LEET_MATCH:
        return {kCommonPassword, {}};
    case USER_MATCH:
    case USER_LEET_MATCH:
        return {"similar_to_username_or_email", {"avoid_username_email_or_other_personal_data"}};
    case REPEATS_MATCH:
        return {"repeats_like_aaa_or_abcabcabc_are_easy_to_guess", {"avoid_repeated_words_and_characters"}};
    case SEQUENCE_MATCH:
        return {"sequences_like_abc_or_6543_are_easy_to_guess", {"avoid_sequences"}};
    case SPATIAL_MATCH:
        return {"adjacent_keys_are_easy_to_guess", {}};
    case DATE_MATCH:
    case YEAR_MATCH:
        return {"dates_are_often_easy_to_guess", {"avoid_dates_and_years_that_are_associated_with_you"}};
    default:
        return {};
    }
}

// Only the longest match is explained, and from score 3 on nothing is said. Below that, the advice
// to add a word comes first, even when the match type has no text of its own.
StrengthFeedback PasswordStrengthEstimator::feedbackForMatches(int32_t score, const ZxcMatch* matches)
{
    const ZxcMatch* longest = longestMatch(matches);
    if (!longest || score >= 3)
        return {};
    StrengthFeedback feedback = feedbackForMatch(*longest);
    feedback.suggestions.insert(feedback.suggestions.begin(), kAddAnotherWord);
    return feedback;
}

std::unique_ptr<StrengthEstimate> PasswordStrengthEstimator::zxcvbnEstimate(const SecureString& password,
                                                                            const std::vector<std::string>& userWords)
{
    std::vector<const char*> words;
    words.reserve(userWords.size() + 1);
    for (const std::string& w : userWords)
        words.push_back(w.c_str());
    // zxcvbn reads the user words up to a null pointer. The entries point into userWords, which
    // must stay unchanged during the call.
    words.push_back(nullptr);

    MatchList matches;
    const double bits = ZxcvbnMatch(password.c_str(), words.data(), &matches.head);

    auto e = estimateFromEntropy(wholeBits(bits));
    const ZxcMatch* longest = longestMatch(matches.head);
    // Set for a plain dictionary match only, not for one with letters swapped for look-alikes.
    // estimate uses it to hold back the vault bonus.
    e->longestMatchIsDictionaryWord = longest && longest->Type == DICTIONARY_MATCH;
    StrengthFeedback feedback = feedbackForMatches(e->score, matches.head);
    e->warning = std::move(feedback.warning);
    e->suggestions = std::move(feedback.suggestions);
    e->pattern = "charset";
    return e;
}

std::unique_ptr<StrengthEstimate> PasswordStrengthEstimator::estimate(const SecureString& password,
                                                                      const std::vector<std::string>& userWords,
                                                                      bool vaultPassword)
{
    auto e = zxcvbnEstimate(password, userWords);

    const double passphraseBits = passphraseEntropy(password);
    // -1.0 is the exact marker for "not a passphrase", so comparing doubles directly works here.
    if (passphraseBits != -1.0) {
        // The lower figure wins: zxcvbn does not know this word list and may rate a passphrase too
        // high.
        if (passphraseBits < e->entropy)
            e = estimateFromEntropy(wholeBits(passphraseBits));
        e->pattern = "diceware";
        // The feedback from zxcvbn is replaced in both branches. At the passphrase figure, five
        // words give 69 bits and score 2, so the warning stays; six give 83 bits and score 3,
        // which clears it.
        if (e->score > 2) {
            e->warning.clear();
            e->suggestions.assign(1, std::string());
        } else {
            e->warning = kCommonPassword;
            e->suggestions.assign(1, kAddAnotherWord);
        }
    }

    if (!vaultPassword)
        return e;

    // A password whose longest match is a dictionary word gets no credit for the key derivation.
    if (e->longestMatchIsDictionaryWord) {
        KLOG(LogDebug, "Strength:") << "Kelvra::PasswordStrengthEstimator::estimate"
                                    << "password entropy not changed:"
                                    << "Entropy:" << e->entropy;
        return e;
    }
    // Every guess costs 100000 iterations, which is worth log2(100000) = 16.6 bits. 55 bits become
    // 71.6, cut to 71, and the score rises from 2 to 3.
    const double raised = e->entropy + std::log2(kVaultKeyIterations);
    KLOG(LogDebug, "Strength:") << "Kelvra::PasswordStrengthEstimator::estimate"
                                << "password entropy changed:"
                                << "oldEntropy:" << e->entropy << "newentropy:" << raised;
    return estimateFromEntropy(wholeBits(raised));
}

} // namespace Kelvra
