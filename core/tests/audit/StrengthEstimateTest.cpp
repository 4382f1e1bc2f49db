/*
 * Checks password ratings, from bare entropy up to whole passwords. The first tests feed bit
 * counts and seconds straight in, which pins the score bands and time texts without any password.
 * The feedback tests build match nodes by hand, so the advice is checked apart from the matcher.
 * The last group goes through rate() and the full estimate, where matching, word-list rating, user
 * words and the vault bonus meet; its expected scores follow from the bands pinned at the start.
 */
#include "generator/PassphraseRecipe.h"
#include "strength/PasswordStrengthEstimator.h"

#include <gtest/gtest.h>
#include <zxcvbn.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

using Estimator = PasswordStrengthEstimator;
// Default for rate(): with no user words, nothing in the password can count as personal data.
const std::vector<std::string> kNoWords;

// Takes the vault flag before the words, the reverse of estimate(), so vault cases need not name a
// word list.
std::unique_ptr<StrengthEstimate> rate(const char* password, bool vaultPassword = false,
                                       const std::vector<std::string>& words = kNoWords)
{
    return Estimator::estimate(*makeSecureString(password), words, vaultPassword);
}

// Bands are probed at their edges: 35 bits still score 0 and 36 score 1, 99 score 3 and 100 score
// 4. Negative entropy falls into the lowest band.
TEST(StrengthFromEntropy, ScoreBands)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {-5, 0}, {0, 0}, {35, 0}, {36, 1}, {50, 1}, {51, 2}, {70, 2}, {71, 3}, {99, 3}, {100, 4}, {1200, 4},
    };
    for (const auto& [bits, score] : cases)
        EXPECT_EQ(Estimator::estimateFromEntropy(bits)->score, score) << bits << " bits";
}

TEST(StrengthFromEntropy, CrackTimeTextsByEntropy)
{
    const std::pair<int32_t, const char*> cases[] = {
        {38, "less than a second"},
        {39, "second"},
        {40, "seconds"},
        {45, "minute"},
        {46, "minutes"},
        {51, "hours"},
        {55, "day"},
        {60, "month"},
        {65, "years"},
        {69, "decades"},
        {71, "centuries"},
        {1000, "centuries"},
    };
    for (const auto& [bits, text] : cases)
        EXPECT_EQ(Estimator::estimateFromEntropy(bits)->crackTimeText, text) << bits << " bits";
}

TEST(StrengthFromEntropy, CrackTimeIsHalfTheGuessSpaceAtTwoHundredBillionPerSecond)
{
    EXPECT_DOUBLE_EQ(Estimator::estimateFromEntropy(39)->crackTime, std::pow(2.0, 38) / 2e11);
    // The diceware figure of six list words (83 bits).
    EXPECT_NEAR(Estimator::estimateFromEntropy(83)->crackTime, 24178516392292.582, 0.01);
}

// 2^1199 guesses would overflow a double, whose range ends near 2^1024, so the time must stay at
// its 1000-bit value while the entropy is reported uncapped.
TEST(StrengthFromEntropy, EntropyAboveTheCapKeepsItsValueButRatesLikeTheCap)
{
    auto high = Estimator::estimateFromEntropy(1200);
    auto cap = Estimator::estimateFromEntropy(1000);
    EXPECT_EQ(high->entropy, 1200);
    EXPECT_EQ(high->crackTime, cap->crackTime);
    EXPECT_EQ(high->crackTimeText, cap->crackTimeText);
    EXPECT_TRUE(high->pattern.empty());
    EXPECT_TRUE(high->warning.empty());
    EXPECT_TRUE(high->suggestions.empty());
}

// The text uses the largest unit reached and turns plural from 1.5 of it: 95 s is 1.58 minutes,
// 130000 s is 1.50 days. A month counts 31 days (2678400 s) and a year twelve such months. A
// single century already reads as plural.
TEST(StrengthCrackText, UnitBoundariesAndPlurals)
{
    const std::pair<double, const char*> cases[] = {
        {0.99, "less than a second"},
        {1, "second"},
        {1.49, "second"},
        {1.5, "seconds"},
        {59.9, "seconds"},
        {60, "minute"},
        {95, "minutes"},
        {3599, "minutes"},
        {3600, "hour"},
        {86399, "hours"},
        {86400, "day"},
        {130000, "days"},
        {2678400, "month"},
        {32140800, "year"},
        {321408000, "decade"},
        {3214080000.0, "centuries"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Estimator::crackTimeText(seconds), text) << seconds << " s";
}

TEST(StrengthFeedback, AdviceForEachMatchKind)
{
    struct Case {
        int type;
        const char* warning;
        std::vector<std::string> suggestions;
    };
    const Case cases[] = {
        {BRUTE_MATCH, "", {}},
        {DICTIONARY_MATCH, "this_is_common_password_or_name", {}},
        {DICT_LEET_MATCH, "this_is_common_password_or_name", {}},
        {USER_MATCH, "similar_to_username_or_email", {"avoid_username_email_or_other_personal_data"}},
        {USER_LEET_MATCH, "similar_to_username_or_email", {"avoid_username_email_or_other_personal_data"}},
        {REPEATS_MATCH, "repeats_like_aaa_or_abcabcabc_are_easy_to_guess", {"avoid_repeated_words_and_characters"}},
        {SEQUENCE_MATCH, "sequences_like_abc_or_6543_are_easy_to_guess", {"avoid_sequences"}},
        {SPATIAL_MATCH, "adjacent_keys_are_easy_to_guess", {}},
        {DATE_MATCH, "dates_are_often_easy_to_guess", {"avoid_dates_and_years_that_are_associated_with_you"}},
        {YEAR_MATCH, "dates_are_often_easy_to_guess", {"avoid_dates_and_years_that_are_associated_with_you"}},
        {DICTIONARY_MATCH + MULTIPLE_MATCH, "", {}},
        {LONG_PWD_MATCH, "", {}},
    };
    for (const Case& c : cases) {
        // Value initialisation leaves Next null, so this match is a list of one.
        ZxcMatch match{};
        match.Length = 5;
        // The table holds plain ints because a kind plus MULTIPLE_MATCH is a sum, not an
        // enumerator; that sum must get no warning.
        match.Type = static_cast<ZxcTypeMatch_t>(c.type);
        const StrengthFeedback one = Estimator::feedbackForMatch(match);
        EXPECT_EQ(one.warning, c.warning) << "type " << c.type;
        EXPECT_EQ(one.suggestions, c.suggestions) << "type " << c.type;

        // A weak rating leads with the general advice; a strong one gets none.
        std::vector<std::string> weak = c.suggestions;
        weak.insert(weak.begin(), "add_another_word_or_two_uncommon_words_are_better");
        // Score 2 is the highest that still gets advice.
        EXPECT_EQ(Estimator::feedbackForMatches(2, &match).suggestions, weak) << "type " << c.type;
        EXPECT_TRUE(Estimator::feedbackForMatches(3, &match).suggestions.empty());
        EXPECT_TRUE(Estimator::feedbackForMatches(4, &match).warning.empty());
    }
    EXPECT_TRUE(Estimator::feedbackForMatches(0, nullptr).suggestions.empty());
}

// The lengths run 2, 6, 6. Taking the first match would give the dictionary warning, and letting a
// later tie win would give the sequence one.
TEST(StrengthFeedback, TheLongestMatchSpeaksAndTheFirstWinsATie)
{
    ZxcMatch third{};
    third.Length = 6;
    third.Type = SEQUENCE_MATCH;
    ZxcMatch second{};
    second.Length = 6;
    second.Type = SPATIAL_MATCH;
    second.Next = &third;
    ZxcMatch first{};
    first.Length = 2;
    first.Type = DICTIONARY_MATCH;
    first.Next = &second;
    EXPECT_EQ(Estimator::feedbackForMatches(1, &first).warning, "adjacent_keys_are_easy_to_guess");
}

TEST(StrengthRating, PatternMatchingOfKnownPasswords)
{
    auto keyboard = rate("zxcvfrewqasdfgtrb"); // a keyboard walk, 41 bits
    EXPECT_EQ(keyboard->pattern, "charset");
    EXPECT_EQ(keyboard->entropy, 41);
    EXPECT_EQ(keyboard->score, 1);
    EXPECT_EQ(keyboard->warning, "adjacent_keys_are_easy_to_guess");
    EXPECT_EQ(keyboard->suggestions, std::vector<std::string>{"add_another_word_or_two_uncommon_words_are_better"});
    EXPECT_FALSE(keyboard->longestMatchIsDictionaryWord);

    auto common = rate("password");
    EXPECT_EQ(common->score, 0);
    EXPECT_TRUE(common->longestMatchIsDictionaryWord);
    EXPECT_EQ(common->warning, "this_is_common_password_or_name");

    // An empty password scores 0 yet gets no general advice, unlike the keyboard walk above.
    auto empty = rate("");
    EXPECT_EQ(empty->score, 0);
    EXPECT_TRUE(empty->warning.empty());
    EXPECT_TRUE(empty->suggestions.empty());
}

TEST(StrengthRating, UserWordsCountAsPersonalData)
{
    auto withName = rate("vanderbeek2", false, {"vanderbeek"});
    EXPECT_EQ(withName->warning, "similar_to_username_or_email");
    EXPECT_LT(withName->entropy, rate("vanderbeek2")->entropy);
}

TEST(StrengthRating, WordListPassphrasesAreRatedByTheirListEntropy)
{
    // Pattern matching gives ~138 bits; seven list words carry 97.
    auto strong = rate("abeam-bash-solace-shady-consort-south-spine");
    EXPECT_EQ(strong->pattern, "diceware");
    EXPECT_EQ(strong->entropy, 97);
    // 97 bits lie in the 71 to 99 band; the 138 of pattern matching would have scored 4.
    EXPECT_EQ(strong->score, 3);
    EXPECT_TRUE(strong->warning.empty());
    // One empty string, which does not compare equal to an empty list.
    EXPECT_EQ(strong->suggestions, std::vector<std::string>{""});

    // The capital letter and the trailing digit do not keep the text from being rated as list
    // words.
    auto weak = rate("Abeam-bash7");
    EXPECT_EQ(weak->pattern, "diceware");
    EXPECT_EQ(weak->entropy, 27);
    EXPECT_EQ(weak->warning, "this_is_common_password_or_name");
    EXPECT_EQ(weak->suggestions, std::vector<std::string>{"add_another_word_or_two_uncommon_words_are_better"});
}

TEST(StrengthRating, VaultPasswordsGainTheKeyDerivationWork)
{
    auto plain = rate("zxcvfrewqasdfgtrb");
    auto vault = rate("zxcvfrewqasdfgtrb", true);
    // Sixteen bits mean 65536 times the guessing work: 41 bits become 57, which lifts the score
    // from 1 to 2.
    EXPECT_EQ(vault->entropy, plain->entropy + 16);
    EXPECT_EQ(vault->score, 2);
    // The matcher's findings are dropped with the bonus, so there is no general advice even at
    // score 2.
    EXPECT_TRUE(vault->pattern.empty());
    EXPECT_TRUE(vault->warning.empty());
    EXPECT_TRUE(vault->suggestions.empty());

    // A plain dictionary word gains nothing.
    auto word = rate("password", true);
    EXPECT_EQ(word->entropy, rate("password")->entropy);
    EXPECT_EQ(word->warning, "this_is_common_password_or_name");

    // A long random text gains the same, at score 4.
    std::string noise;
    // The fixed seed gives the same text on every run. The upper bits are taken below because the
    // low bits of such a generator repeat quickly.
    uint32_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        // Yields '!' to '~', so no zero byte can cut the text short when it is passed through
        // c_str().
        noise += static_cast<char>('!' + (state >> 16) % 94);
    }
    auto huge = rate(noise.c_str());
    ASSERT_GT(huge->entropy, 300);
    auto hugeVault = rate(noise.c_str(), true);
    EXPECT_EQ(hugeVault->entropy, huge->entropy + 16);
    EXPECT_EQ(hugeVault->score, 4);
}

} // namespace
