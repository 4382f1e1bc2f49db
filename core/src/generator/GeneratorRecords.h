#pragma once

#include "strength/StrengthEstimate.h"
#include "utils/SecureString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Kelvra {

// Options of the random-character recipe (recipe keys in the comments).
struct PasswordGeneratorOptions {
    int32_t length = 32;        // "length"
    bool noambiguity = false;   // "noambiguity": no O0l1I| among digits and letters
    bool uppercases = true;     // "uppercases"
    int32_t nuppercases = 1;    // "nuppercases": guaranteed upper-case letters
    bool r_digits = true;       // "r_digits"
    int32_t ndigits = 1;        // "ndigits"
    bool symbols = true;        // "symbols"
    int32_t nsymbols = 1;       // "nsymbols"
    bool isExcludeChar = false; // "isExcludeChar": exclude mode instead of include mode
    std::string excludeChars;   // "excludeChars": taken out of the default symbols (exclude mode)
    std::string includeChars;   // "includeChars": replaces the default symbols (include mode)
    bool forceall = false;      // "forceall": the counts are exact
};

// Options of the word-list ("diceware") recipe.
struct DicewareOptions {
    std::string listname;                   // "listname", carried into the result
    int32_t nwords = 7;                     // "nwords"
    std::string separators;                 // "separators": drawn from at each gap
    bool uppercase = true;                  // "uppercase"
    bool d_digits = true;                   // "d_digits"
    bool diceware_random_digits = true;     // "diceware_random_digits"
    bool diceware_random_uppercases = true; // "diceware_random_uppercases"
};

// On failure `password` holds the failure key and `length` is -1.
struct GeneratedPassword {
    std::unique_ptr<SecureString> password;
    int32_t length = -1;
    std::unique_ptr<StrengthEstimate> estimate;
};

// On failure `passphrase` holds the failure key, `nwords` is -1 and there is no estimate.
struct GeneratedPassphrase {
    std::unique_ptr<SecureString> passphrase;
    std::string listname;
    int32_t listsize = 0;
    int32_t nwords = -1;
    int32_t nuppercases = 0;
    int32_t ndigits = 0;
    std::unique_ptr<StrengthEstimate> estimate;
};

// Failure key of both recipes when the random source cannot deliver a draw.
constexpr const char* kRandomSourceFailed = "RandomSourceFailed";

// Uniform draw in [0, bound); kRandomFailure (all bits set) when the source fails.
// The recipes use randomUniform; tests hand in a scripted source.
using UniformDraw = std::function<uint32_t(uint32_t bound)>;

} // namespace Kelvra
