#pragma once

#include "strength/StrengthEstimate.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ZxcMatch;

namespace Kelvra {

// Rates passwords with the zxcvbn pattern matcher and fixed score and
// crack-time rules. Stateless: any thread may call it at any time.
class PasswordStrengthEstimator {
public:
    // The full rating: pattern matching, the word-list passphrase check, and for a
    // vault's master password the extra cost of its key derivation.
    static std::unique_ptr<StrengthEstimate> estimate(const SecureString& password,
                                                      const std::vector<std::string>& userWords, bool vaultPassword);

    // Pattern matching alone (pattern "charset").
    static std::unique_ptr<StrengthEstimate> zxcvbnEstimate(const SecureString& password,
                                                            const std::vector<std::string>& userWords);

    // Score, crack time and its text from an entropy value; every text empty.
    static std::unique_ptr<StrengthEstimate> estimateFromEntropy(int32_t bits);

    // Advice for the matcher's list (null: no matches).
    static StrengthFeedback feedbackForMatches(int32_t score, const ZxcMatch* matches);
    static StrengthFeedback feedbackForMatch(const ZxcMatch& match);

    static std::string crackTimeText(double seconds);
};

} // namespace Kelvra
