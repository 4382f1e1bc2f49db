#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kelvra {

// A password rating: entropy in whole bits, score 0 to 4, crack time, and
// advice as feedback keys that the screens turn into sentences.
struct StrengthEstimate {
    std::string pattern; // "charset", "diceware", or empty for a rating made from entropy alone
    double entropy = 0;
    int32_t score = 0;
    double crackTime = 0; // seconds
    std::string crackTimeText;
    std::string warning;
    std::vector<std::string> suggestions;
    bool longestMatchIsDictionaryWord = false;
};

struct StrengthFeedback {
    std::string warning;
    std::vector<std::string> suggestions;
};

} // namespace Kelvra
