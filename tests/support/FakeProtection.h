#pragma once

#include "utils/SecureString.h"

#include <memory>
#include <string>

// How the tests' scripted cores protect a text: "enc:" and the text's bytes in hex, so that a
// protected text is never the plain one and a screen that shows it unread is seen to.
namespace FakeProtection {

std::string protect(const Kelvra::SecureString& secret);

// The plain text of a protected one; an empty text for one that is not.
std::unique_ptr<Kelvra::SecureString> unprotect(const std::string& protectedText);

} // namespace FakeProtection
