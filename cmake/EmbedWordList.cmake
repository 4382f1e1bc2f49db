# cmake -DINPUT=<word file> -DOUTPUT=<cpp file> -P EmbedWordList.cmake
# Turns the passphrase word file (one word per line) into the constant table of the generator.
file(STRINGS "${INPUT}" _words)
list(LENGTH _words _count)
list(JOIN _words "\",\n    \"" _body)
file(WRITE "${OUTPUT}"
"// Generated from resources/passphraseWords.txt by cmake/EmbedWordList.cmake; do not edit.
#include \"strength/PassphraseWordList.h\"

#include <iterator>

namespace Kelvra {

const char* const PassphraseWordList[] = {
    \"${_body}\",
};

static_assert(std::size(PassphraseWordList) == kPassphraseWordCount, \"the word file holds ${_count} words\");

} // namespace Kelvra
")
