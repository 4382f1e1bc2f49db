/*
 * Checks the word list, the random password and passphrase generators, the passphrase entropy
 * function and the character removal helper. The generator tests fill an options struct, generate
 * a result and take its plain text apart again with the helpers defined here. Properties that must
 * hold on any draw are repeated over many runs, while fairness is judged by adding up counts and
 * bounding a chi-square statistic. One test scripts the random source to reach the failure path. A
 * refusal is an ordinary result whose text is a message key and whose length or word count is -1.
 */
#include "generator/PassphraseRecipe.h"
#include "generator/RandomPasswordRecipe.h"
#include "strength/PassphraseWordList.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

std::string text(const SecureString& s) { return std::string(s.data(), s.size()); }

struct ClassCounts {
    int digits = 0, upper = 0, lower = 0, other = 0;
};

// Sorts bytes by ASCII range. Whatever is no digit or letter lands in `other`, so that field
// counts symbols in passwords and separators in passphrases: "Ab-7" gives one of each class.
ClassCounts countClasses(const std::string& s)
{
    ClassCounts c;
    for (char ch : s) {
        if (ch >= '0' && ch <= '9')
            ++c.digits;
        else if (ch >= 'A' && ch <= 'Z')
            ++c.upper;
        else if (ch >= 'a' && ch <= 'z')
            ++c.lower;
        else
            ++c.other;
    }
    return c;
}

// Pearson's chi-square statistic of observed counts against equal expectations.
double chiSquare(const std::vector<int>& observed, const std::vector<double>& expected)
{
    double sum = 0;
    // `expected` needs a nonzero entry for each observed count, because it is the divisor. Counts
    // of 1100 and 900 against 1000 each give 10 + 10 = 20.
    for (size_t i = 0; i < observed.size(); ++i)
        sum += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
    return sum;
}

TEST(PassphraseWords, ListHasTheFixedSizeShapeAndOrder)
{
    std::map<size_t, int> byLength;
    for (int i = 0; i < kPassphraseWordCount; ++i) {
        const std::string word = PassphraseWordList[i];
        ++byLength[word.size()];
        EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << word;
        if (i > 0) {
            // A strict less-than rejects a repeated word as well as one out of order.
            EXPECT_LT(std::strcmp(PassphraseWordList[i - 1], PassphraseWordList[i]), 0) << word;
        }
    }
    // The counts add up to 14996, the number of choices per word in the entropy checks further
    // down. They also fix the shortest word at 3 letters and the longest at 10.
    const std::map<size_t, int> expected = {{3, 792},  {4, 2550}, {5, 4024}, {6, 2357},
                                            {7, 1923}, {8, 1791}, {9, 1557}, {10, 2}};
    EXPECT_EQ(byLength, expected);
}

TEST(PassphraseWords, LookupFindsExactlyTheListWords)
{
    EXPECT_TRUE(findWordInList(PassphraseWordList[0]));
    EXPECT_TRUE(findWordInList(PassphraseWordList[kPassphraseWordCount / 2]));
    EXPECT_TRUE(findWordInList(PassphraseWordList[kPassphraseWordCount - 1]));
    const std::string first = PassphraseWordList[0];
    // Near misses: a list word with letters added, a start shorter than any list word, the empty
    // string, and ten z's, which no list word can sort after. A prefix comparison or a search
    // running off the end would show here.
    EXPECT_FALSE(findWordInList(first + "zzzz"));
    EXPECT_FALSE(findWordInList(first.substr(0, 2)));
    EXPECT_FALSE(findWordInList(""));
    EXPECT_FALSE(findWordInList("zzzzzzzzzz"));
    EXPECT_FALSE(findWordInList("Spine")); // lookups are byte-wise; callers lower-case first
}

// Leaves the other fields at their defaults. Lower-case letters have no count here, so tests
// derive their number from what the other classes leave free.
PasswordGeneratorOptions options(int32_t length, int32_t upper, int32_t digits, int32_t symbols)
{
    PasswordGeneratorOptions o;
    o.length = length;
    o.nuppercases = upper;
    o.ndigits = digits;
    o.nsymbols = symbols;
    return o;
}

TEST(RandomRecipe, RejectsWhatCannotBeBuilt)
{
    struct Case {
        const char* name;
        PasswordGeneratorOptions options;
        const char* key; // null: succeeds
    };
    // Nine upper-case letters cannot fit into length 4, but the class is switched off, so its
    // count must not enter the sum. The one digit that remains fits.
    PasswordGeneratorOptions upperOff = options(4, 9, 1, 1);
    upperOff.uppercases = false;
    upperOff.nsymbols = 0;
    // Excluding the whole symbol set leaves nothing to draw the requested symbol from. The copy
    // with symbols off keeps that count and exclusion and must still succeed.
    PasswordGeneratorOptions noSymbols = options(12, 1, 1, 1);
    noSymbols.isExcludeChar = true;
    noSymbols.excludeChars = kSymbolChars;
    PasswordGeneratorOptions noSymbolsOff = noSymbols;
    noSymbolsOff.symbols = false;

    // The counts may add up to the length but not beyond it: 3 + 3 + 1 = 7 does not fit in 6,
    // while 3 + 1 + 1 = 5 exactly fills 5.
    const Case cases[] = {
        {"length 3", options(3, 0, 0, 0), kLengthTooShort},
        {"counts above the length", options(6, 3, 3, 1), kLengthTooShort},
        {"counts equal to the length", options(5, 3, 1, 1), nullptr},
        {"a class off leaves the length check", upperOff, nullptr},
        {"every symbol excluded", noSymbols, kTooFewCharacters},
        {"every symbol excluded, symbols off", noSymbolsOff, nullptr},
    };
    for (const Case& c : cases) {
        auto result = generateRandomPassword(c.options);
        // Both pointers are set even for a refusal, and the lines below dereference them, hence
        // the ASSERT. A refusal is told apart by its length of -1.
        ASSERT_TRUE(result->password && result->estimate) << c.name;
        EXPECT_EQ(result->estimate->pattern, "charset") << c.name;
        if (c.key) {
            EXPECT_EQ(text(*result->password), c.key) << c.name;
            EXPECT_EQ(result->length, -1) << c.name;
        } else {
            EXPECT_EQ(result->length, c.options.length) << c.name;
            EXPECT_EQ(static_cast<int32_t>(result->password->size()), c.options.length) << c.name;
        }
    }
}

// The symbol set and the shortest length are what the generator screen checks
// a refusal against, so they must be the ones the recipe applies.
TEST(RandomRecipe, SymbolSetAndShortestLengthAreTheOnesApplied)
{
    struct Case {
        const char* name;
        bool exclude;
        const char* chars;
        bool noambiguity;
        std::string set;
    };
    // Include text replaces the default set and is not filtered for ambiguous characters, so the
    // bar survives. Empty include text falls back to the default set. Exclude text is subtracted
    // from it, which can leave one symbol or none.
    const Case cases[] = {
        {"include text as it is", false, "|+", true, "|+"},
        {"empty include text", false, "", false, kSymbolChars},
        {"exclude text", true, "~!@#$%^&*()_-+={[}]\\;:<,>./", false, "?"},
        {"every symbol excluded", true, kSymbolChars, false, ""},
    };
    for (const Case& c : cases) {
        PasswordGeneratorOptions o = options(12, 1, 1, 1);
        o.isExcludeChar = c.exclude;
        (c.exclude ? o.excludeChars : o.includeChars) = c.chars;
        o.noambiguity = c.noambiguity;
        // The reported set is compared first, then a real draw. One symbol is requested, so the
        // password must contain a member of the set, and an empty set must lead to the refusal.
        EXPECT_EQ(randomSymbolSet(o), c.set) << c.name;
        const std::string drawn = text(*generateRandomPassword(o)->password);
        if (c.set.empty())
            EXPECT_EQ(drawn, kTooFewCharacters) << c.name;
        else
            EXPECT_NE(drawn.find_first_of(c.set), std::string::npos) << c.name;
    }
    EXPECT_EQ(text(*generateRandomPassword(options(kMinRandomLength - 1, 0, 0, 0))->password), kLengthTooShort);
    EXPECT_EQ(generateRandomPassword(options(kMinRandomLength, 0, 0, 0))->length, kMinRandomLength);
}

TEST(RandomRecipe, GuaranteedCountsPerClass)
{
    for (int run = 0; run < 50; ++run) {
        // One of each requested class plus one guaranteed lower-case letter makes 4, so no
        // position is left over and the counts are exact.
        const ClassCounts four = countClasses(text(*generateRandomPassword(options(4, 1, 1, 1))->password));
        EXPECT_EQ(four.digits, 1);
        EXPECT_EQ(four.upper, 1);
        EXPECT_EQ(four.other, 1);
        EXPECT_EQ(four.lower, 1);

        // The guaranteed lower-case letter is cut when the counts fill the length.
        const ClassCounts full = countClasses(text(*generateRandomPassword(options(5, 3, 1, 1))->password));
        EXPECT_EQ(full.upper, 3);
        EXPECT_EQ(full.digits, 1);
        EXPECT_EQ(full.other, 1);
        EXPECT_EQ(full.lower, 0);

        // With `forceall` the counts are exact and lower-case letters fill the rest: 20 - 2 - 3 -
        // 1 = 14.
        PasswordGeneratorOptions exact = options(20, 2, 3, 1);
        exact.forceall = true;
        const ClassCounts forced = countClasses(text(*generateRandomPassword(exact)->password));
        EXPECT_EQ(forced.upper, 2);
        EXPECT_EQ(forced.digits, 3);
        EXPECT_EQ(forced.other, 1);
        EXPECT_EQ(forced.lower, 14);

        // Without `forceall` the same counts are lower limits, since the remaining positions may
        // add to them.
        const ClassCounts loose = countClasses(text(*generateRandomPassword(options(20, 2, 3, 1))->password));
        EXPECT_GE(loose.upper, 2);
        EXPECT_GE(loose.digits, 3);
        EXPECT_GE(loose.other, 1);
        EXPECT_GE(loose.lower, 1);
    }
}

TEST(RandomRecipe, CharacterSetsFollowTheAmbiguityAndSymbolOptions)
{
    PasswordGeneratorOptions clear = options(100, 10, 10, 10);
    clear.noambiguity = true;
    PasswordGeneratorOptions include = options(100, 1, 1, 10);
    include.includeChars = "|+";
    include.noambiguity = true; // include mode ignores it: the bar stays usable
    PasswordGeneratorOptions exclude = options(100, 1, 1, 10);
    exclude.isExcludeChar = true;
    exclude.excludeChars = "~!@#$%^&*()_-+={[}]\\;:<,>./";
    std::ptrdiff_t bars = 0;
    for (int run = 0; run < 20; ++run) {
        const std::string c = text(*generateRandomPassword(clear)->password);
        EXPECT_EQ(c.find_first_of("O0l1I|"), std::string::npos) << c;

        const std::string i = text(*generateRandomPassword(include)->password);
        EXPECT_EQ(i.find_first_not_of("|+0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                  std::string::npos)
            << i;
        bars += std::count(i.begin(), i.end(), '|');

        const std::string e = text(*generateRandomPassword(exclude)->password);
        EXPECT_EQ(e.find_first_not_of("?0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                  std::string::npos)
            << e;
        EXPECT_GE(std::count(e.begin(), e.end(), '?'), 10);
    }
    // One password may draw no bar by chance; twenty in a row only if the bar is never drawn.
    EXPECT_GT(bars, 0);
}

// The best-of-six choice prefers varied candidates, so the draws are measured on single candidates.
TEST(RandomRecipe, DrawsAreUniformOverTheSetPositions)
{
    // A character listed twice in the include set is twice as likely.
    PasswordGeneratorOptions o = options(8, 0, 0, 7);
    // With upper-case letters and digits off and `forceall` on, each password is seven symbols and
    // one lower-case letter, so the number of symbol draws is fixed, not random.
    o.uppercases = false;
    o.r_digits = false;
    o.includeChars = "##$%";
    o.forceall = true;
    // The include set has four positions, two of them '#', so the 4200 draws should split near
    // 2100, 1050 and 1050.
    std::vector<int> seen(3, 0);
    for (int run = 0; run < 600; ++run) {
        const std::string p = text(*generateRandomCandidate(o, randomUniform)->password);
        seen[0] += static_cast<int>(std::count(p.begin(), p.end(), '#'));
        seen[1] += static_cast<int>(std::count(p.begin(), p.end(), '$'));
        seen[2] += static_cast<int>(std::count(p.begin(), p.end(), '%'));
    }
    const double n = seen[0] + seen[1] + seen[2];
    ASSERT_EQ(n, 600 * 7);
    // Two degrees of freedom: 30 is far beyond the 1e-6 tail, so only a real bias fails.
    EXPECT_LT(chiSquare(seen, {n / 2, n / 4, n / 4}), 30.0);
}

TEST(RandomRecipe, ShufflePlacesEveryClassAnywhere)
{
    // With one digit in four characters, each position holds it about a quarter of the time.
    std::vector<int> digitAt(4, 0);
    // Each password holds exactly one digit, so the four counters sum to 2000 and each should be
    // near 500. The fixed sum leaves three degrees of freedom, for which 35 is beyond the 1e-6
    // tail.
    const int runs = 2000;
    for (int run = 0; run < runs; ++run) {
        const std::string p = text(*generateRandomCandidate(options(4, 1, 1, 1), randomUniform)->password);
        for (size_t i = 0; i < 4; ++i)
            digitAt[i] += (p[i] >= '0' && p[i] <= '9');
    }
    EXPECT_LT(chiSquare(digitAt, std::vector<double>(4, runs / 4.0)), 35.0);
}

TEST(RandomRecipe, AFailingRandomSourceGivesAFailureNotAPassword)
{
    int calls = 0;
    // Works for three draws and fails from the fourth on, so the failure strikes while the result
    // is being built. The early values stay below the bound: 0 for a bound of 1, otherwise 1.
    UniformDraw failAfterThree = [&calls](uint32_t bound) -> uint32_t {
        return ++calls > 3 ? kRandomFailure : (bound < 2 ? 0 : 1);
    };
    auto result = generateRandomPassword(options(16, 1, 1, 1), failAfterThree);
    EXPECT_EQ(result->length, -1);
    EXPECT_EQ(text(*result->password), kRandomSourceFailed);

    DicewareOptions d;
    d.separators = "-";
    // Without this reset the counter would still be past three, and the passphrase would fail on
    // its first draw instead of part-way.
    calls = 0;
    auto phrase = generatePassphrase(d, failAfterThree);
    EXPECT_EQ(phrase->nwords, -1);
    EXPECT_EQ(text(*phrase->passphrase), kRandomSourceFailed);
    EXPECT_FALSE(phrase->estimate);
}

// Cuts at every separator and keeps empty pieces, so a doubled, leading or trailing separator
// raises the count: "a--b" gives three pieces. The word count assertions rely on this to notice a
// stray separator.
std::vector<std::string> splitWords(const std::string& phrase, const std::string& separators)
{
    std::vector<std::string> words;
    std::string current;
    for (char c : phrase) {
        if (separators.find(c) != std::string::npos) {
            words.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    words.push_back(current);
    return words;
}

// Digits go first so that one placed before the capital does not hide it: "7Bash" becomes "Bash",
// then "bash". A capital further inside the word stays and makes the list lookup fail.
std::string bareWord(std::string w)
{
    w.erase(std::remove_if(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }), w.end());
    if (!w.empty() && w[0] >= 'A' && w[0] <= 'Z')
        w[0] = static_cast<char>(w[0] - 'A' + 'a');
    return w;
}

TEST(PassphraseRecipe, WordCountAndSeparators)
{
    DicewareOptions one;
    one.nwords = 1;
    one.separators = "-";
    auto tooFew = generatePassphrase(one);
    EXPECT_EQ(text(*tooFew->passphrase), kTooFewWords);
    EXPECT_EQ(tooFew->nwords, -1);
    EXPECT_FALSE(tooFew->estimate);

    struct Case {
        int32_t nwords;
        std::string separators;
        std::string expectedGaps; // characters the gaps may hold
    };
    const Case cases[] = {{2, "-", "-"}, {6, "", " "}, {5, "_", "_"}, {8, ".:", ".:"}};
    for (const Case& c : cases) {
        DicewareOptions o;
        o.nwords = c.nwords;
        o.separators = c.separators;
        o.uppercase = false;
        o.d_digits = false;
        o.listname = "words";
        auto result = generatePassphrase(o);
        const std::vector<std::string> words = splitWords(text(*result->passphrase), c.expectedGaps);
        ASSERT_EQ(static_cast<int32_t>(words.size()), c.nwords) << text(*result->passphrase);
        for (const std::string& w : words)
            EXPECT_TRUE(findWordInList(w)) << w;
        EXPECT_EQ(result->nwords, c.nwords);
        EXPECT_EQ(result->listsize, kPassphraseWordCount);
        EXPECT_EQ(result->listname, "words");
        EXPECT_EQ(result->nuppercases, 0);
        EXPECT_EQ(result->ndigits, 0);
        ASSERT_TRUE(result->estimate);
        EXPECT_EQ(result->estimate->pattern, "diceware");
        // The estimate drops the fraction. A word is worth about 13.87 bits, so eight words give
        // 110.98 and are reported as 110, where rounding would give 111.
        EXPECT_EQ(result->estimate->entropy, std::trunc(c.nwords * std::log2(14996.0)));
    }
}

TEST(PassphraseRecipe, TwoSeparatorsAreDrawnFairly)
{
    DicewareOptions o;
    o.nwords = 11;
    o.separators = ".:";
    o.uppercase = false;
    o.d_digits = false;
    std::vector<int> seen(2, 0);
    for (int run = 0; run < 200; ++run) {
        const std::string p = text(*generatePassphrase(o)->passphrase);
        seen[0] += static_cast<int>(std::count(p.begin(), p.end(), '.'));
        seen[1] += static_cast<int>(std::count(p.begin(), p.end(), ':'));
    }
    // Eleven words have ten gaps, so 200 phrases make 2000. With 1000 expected for each, the bound
    // of 25 lets either count lie between 889 and 1111.
    EXPECT_EQ(seen[0] + seen[1], 2000);
    EXPECT_LT(chiSquare(seen, {1000, 1000}), 25.0);
}

TEST(PassphraseRecipe, CapitalsAndDigitsAreAlwaysPlaced)
{
    for (int32_t nwords : {2, 3, 7, 15}) {
        for (int run = 0; run < 30; ++run) {
            DicewareOptions o; // the screens' case: random capitals and digits
            o.nwords = nwords;
            o.separators = "-";
            auto result = generatePassphrase(o);
            const std::string p = text(*result->passphrase);
            const ClassCounts c = countClasses(p);
            EXPECT_GE(c.upper, 1) << p;
            EXPECT_GE(c.digits, 1) << p;
            EXPECT_EQ(c.upper, result->nuppercases) << p;
            EXPECT_EQ(c.digits, result->ndigits) << p;
            const std::vector<std::string> words = splitWords(p, "-");
            ASSERT_EQ(static_cast<int32_t>(words.size()), nwords) << p;
            for (const std::string& w : words) {
                EXPECT_TRUE(findWordInList(bareWord(w))) << w;
                EXPECT_LE(countClasses(w).digits, 1) << w;
            }
            // Capitals and digits add nothing to this figure, and unlike the estimate it keeps its
            // fraction. The doubles are compared exactly, so summing one term per word instead of
            // multiplying could fail through rounding.
            EXPECT_EQ(passphraseEntropy(p), nwords * std::log2(14996.0)) << p;
        }
    }
}

TEST(PassphraseRecipe, FixedCapitalAndTrailingDigit)
{
    DicewareOptions o;
    o.nwords = 4;
    o.separators = "-";
    // With both random placements off the positions are fixed: the capital opens the phrase and
    // the digit ends it, as in "Abeam-bash-solace-shady7".
    o.diceware_random_digits = false;
    o.diceware_random_uppercases = false;
    for (int run = 0; run < 20; ++run) {
        auto result = generatePassphrase(o);
        const std::string p = text(*result->passphrase);
        EXPECT_TRUE(p[0] >= 'A' && p[0] <= 'Z') << p;
        EXPECT_TRUE(p.back() >= '0' && p.back() <= '9') << p;
        EXPECT_EQ(countClasses(p).upper, 1) << p;
        EXPECT_EQ(countClasses(p).digits, 1) << p;
        EXPECT_EQ(result->nuppercases, 1);
        EXPECT_EQ(result->ndigits, 1);
    }
}

TEST(PassphraseEntropy, RecognisesListPassphrasesOnly)
{
    const double word = std::log2(14996.0);
    // The words below are list words (checked first, so a changed list shows here).
    for (const char* w : {"abeam", "bash", "solace", "shady", "spine"})
        ASSERT_TRUE(findWordInList(w)) << w;
    // A result of -1 means the text is not recognised. Digits and case are ignored and repeated
    // separators count as one, but a single unknown word spoils the whole phrase. In the accented
    // case the hex escape ends before the i; a letter from a to f there would be read as part of
    // it.
    const std::pair<const char*, double> cases[] = {
        {"Abeam-bash7", 2 * word},
        {"abeam--bash", 2 * word},
        {"abeam bash,solace.shady:spine", 5 * word},
        {"#abeam$bash_", -1.0}, // ends with a separator
        {"-abeam", 1 * word},   // a leading separator is skipped
        {"4bash", 1 * word},
        {"abeam-zzzzq", -1.0},          // a word outside the list
        {"abeamabeamabeam-bash", -1.0}, // longer than any list word
        {"", -1.0},
        {"1234", -1.0},
        {"SPINE", 1 * word},
        {"sp\xc3\xa9ine", -1.0},
    };
    for (const auto& [phrase, bits] : cases)
        EXPECT_EQ(passphraseEntropy(phrase), bits) << phrase;
}

TEST(RemoveChars, KeepsTheOrderOfWhatStays)
{
    std::string set = "abcabcxyz";
    removeCharsIn(set, "bx");
    EXPECT_EQ(set, "acacyz");
    std::string symbols = kSymbolChars;
    removeCharsIn(symbols, AMBIGUOUS_CHARS);
    EXPECT_EQ(symbols, kSymbolChars); // the default symbols hold nothing ambiguous
}

} // namespace
