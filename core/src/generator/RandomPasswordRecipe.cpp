/*
 * Makes random-character passwords by building several candidates and keeping the one rated
 * strongest. A candidate first takes the guaranteed characters of each enabled class, then fills
 * up from the pool of those classes, is shuffled and is rated. A failure inside a candidate stops
 * its draws and comes out of finish() as a key in place of the password, which also ends the whole
 * run.
 */
#include "generator/RandomPasswordRecipe.h"

#include "strength/PasswordStrengthEstimator.h"
#include "utils/Random.h"

#include <array>
#include <utility>

namespace Kelvra {

namespace {

constexpr int kCandidates = 6;

// One candidate under construction; a failed draw ends it with the failure key.
class Candidate {
public:
    explicit Candidate(const UniformDraw& draw) : draw_(draw), text_(std::make_unique<SecureString>())
    {
        text_->reserve(kSecureStringReserve);
    }

    bool failed() const { return !failure_.empty(); }
    void fail(const char* key) { failure_ = key; }

    // Appends `count` characters drawn uniformly from `set`; with `consume` the set is emptied.
    void appendRandomChars(std::string& set, int32_t count, bool consume)
    {
        for (int32_t i = 0; i < count && !failed(); ++i)
            append(set);
        // An emptied set adds nothing to the pool later, which is what makes a count exact rather
        // than a minimum.
        if (consume)
            set.clear();
    }

    void append(const std::string& set)
    {
        const uint32_t index = draw_(static_cast<uint32_t>(set.size()));
        // The source's failure value lands here, and so does an empty set, because no index is
        // below a size of 0.
        if (index >= set.size()) {
            fail(kRandomSourceFailed);
            return;
        }
        text_->push_back(set[index]);
    }

    // A Fisher-Yates shuffle: each position swaps with itself or a later one. With "abcd",
    // position 0 and offset 2 the text becomes "cbad". Without it the guaranteed characters would
    // stand at the front in class order.
    void shuffleChars()
    {
        SecureString& t = *text_;
        for (size_t i = 0; i < t.size() && !failed(); ++i) {
            const uint32_t offset = draw_(static_cast<uint32_t>(t.size() - i));
            if (offset >= t.size() - i) {
                fail(kRandomSourceFailed);
                return;
            }
            std::swap(t[i], t[i + offset]);
        }
    }

    SecureString& text() { return *text_; }

    // Ends the candidate, since a good text is moved out. An estimate is attached on failure too,
    // so callers must tell a failure by the length of -1.
    std::unique_ptr<GeneratedPassword> finish(int32_t length)
    {
        auto result = std::make_unique<GeneratedPassword>();
        if (failed()) {
            result->password = makeSecureString(failure_.c_str());
            result->length = -1;
        } else {
            result->password = std::move(text_);
            result->length = length;
        }
        result->estimate = PasswordStrengthEstimator::zxcvbnEstimate(*result->password, {});
        result->estimate->pattern = "charset";
        return result;
    }

private:
    // Borrowed from the caller and used for every draw of this candidate.
    const UniformDraw& draw_;
    std::unique_ptr<SecureString> text_;
    std::string failure_;
};

std::string withoutAmbiguous(const char* chars, bool noambiguity)
{
    std::string set = chars;
    if (noambiguity)
        removeCharsIn(set, AMBIGUOUS_CHARS);
    return set;
}

} // namespace

std::string randomSymbolSet(const PasswordGeneratorOptions& o)
{
    // The include text is not stripped of duplicates, so a repeated symbol is drawn more often:
    // with "!!?" the "!" comes up two times in three.
    if (!o.isExcludeChar)
        return o.includeChars.empty() ? std::string(kSymbolChars) : o.includeChars;
    std::string set = kSymbolChars;
    removeCharsIn(set, o.excludeChars);
    if (o.noambiguity)
        removeCharsIn(set, AMBIGUOUS_CHARS);
    return set;
}

std::unique_ptr<GeneratedPassword> generateRandomCandidate(const PasswordGeneratorOptions& o, const UniformDraw& draw)
{
    Candidate candidate(draw);

    // Summed in 64 bits, so that three large 32-bit counts cannot overflow before the comparison
    // with the length.
    int64_t guaranteed = 0;
    if (o.uppercases)
        guaranteed += o.nuppercases;
    if (o.symbols)
        guaranteed += o.nsymbols;
    if (o.r_digits)
        guaranteed += o.ndigits;
    // Counts of 2, 2 and 2 need 6 characters and are refused for a length of 5. The lower-case
    // letter added further down is not part of this sum.
    if (o.length < kMinRandomLength || guaranteed > o.length) {
        candidate.fail(kLengthTooShort);
        return candidate.finish(o.length);
    }

    std::string pool;
    std::string digits = withoutAmbiguous(kDigitChars, o.noambiguity);
    if (o.r_digits) {
        // With forceall the digits are emptied here, so the pool gets none and the password ends
        // up with exactly ndigits of them. Upper-case letters and symbols work the same way.
        candidate.appendRandomChars(digits, o.ndigits, o.forceall);
        pool += digits;
    }
    std::string upper = withoutAmbiguous(kUpperChars, o.noambiguity);
    if (o.uppercases) {
        candidate.appendRandomChars(upper, o.nuppercases, o.forceall);
        pool += upper;
    }
    std::string symbols = randomSymbolSet(o);
    if (o.symbols) {
        // Excluding every default symbol leads here. Without this check the empty set would be
        // reported as a failure of the random source.
        if (symbols.empty()) {
            candidate.fail(kTooFewCharacters);
            return candidate.finish(o.length);
        }
        candidate.appendRandomChars(symbols, o.nsymbols, o.forceall);
        pool += symbols;
    }
    std::string lower = withoutAmbiguous(kLowerChars, o.noambiguity);
    // Lower case has no switch and is never emptied, so the pool always has characters to fill up
    // with, even when forceall has emptied the other sets.
    candidate.appendRandomChars(lower, 1, false);
    pool += lower;

    SecureString& text = candidate.text();
    // Counts that already fill the length leave one character too many: length 4 with 4 guaranteed
    // gives 5, missing is -1, and the cut drops the lower-case letter. It has to happen before the
    // shuffle, while that letter is still last.
    const int64_t missing = static_cast<int64_t>(o.length) - static_cast<int64_t>(text.size());
    if (missing < 1)
        text.resize(static_cast<size_t>(o.length)); // drops the characters appended last
    else
        candidate.appendRandomChars(pool, static_cast<int32_t>(missing), false);

    candidate.shuffleChars();
    return candidate.finish(o.length);
}

void removeCharsIn(std::string& set, const std::string& text)
{
    // One flag per byte value. Reading the text as unsigned char keeps bytes from 128 up inside
    // the table, where a signed char could give a negative index.
    std::array<bool, 256> drop{};
    for (unsigned char c : text)
        drop[c] = true;
    std::string kept;
    kept.reserve(set.size());
    for (unsigned char c : set) {
        if (!drop[c])
            kept.push_back(static_cast<char>(c));
    }
    set = std::move(kept);
}

std::unique_ptr<GeneratedPassword> generateRandomPassword(const PasswordGeneratorOptions& options)
{
    return generateRandomPassword(options, randomUniform);
}

std::unique_ptr<GeneratedPassword> generateRandomPassword(const PasswordGeneratorOptions& options,
                                                          const UniformDraw& draw)
{
    std::array<std::unique_ptr<GeneratedPassword>, kCandidates> candidates;
    for (auto& c : candidates) {
        c = generateRandomCandidate(options, draw);
        // A failure never competes on entropy: the failure key is the answer.
        if (c->length == -1)
            return std::move(c);
    }
    // Starting from the last candidate, only a strictly higher entropy takes over. Ratings of 70,
    // 70, 60, 60, 60, 60 pick the first; had the last also been 70, it would have stayed.
    size_t best = kCandidates - 1;
    for (size_t i = 0; i + 1 < kCandidates; ++i) {
        if (candidates[i]->estimate->entropy > candidates[best]->estimate->entropy)
            best = i;
    }
    return std::move(candidates[best]);
}

} // namespace Kelvra
