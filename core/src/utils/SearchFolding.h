#pragma once

#include "utils/SecureString.h"

#include <string_view>

namespace Kelvra {

// Appends `utf8` in the form that makes a plain byte search answer as the SQL
// function regexp does (SqlRegexp.h), once both the text and the word are in
// it: ASCII text with its letters lowered; any other text read as QString
// reads UTF-8, each character simply case folded as QString's case-insensitive
// comparison folds it, and written back as UTF-8. UTF-8 keeps a match on
// character boundaries, so byte containment is character containment.
void appendSearchFolded(std::string_view utf8, SecureString& out);

} // namespace Kelvra
