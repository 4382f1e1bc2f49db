#pragma once

#include "utils/SecureMemory.h"

#include <memory>
#include <string>

namespace Kelvra {

// UTF-8 text in secure memory.
using SecureString = std::basic_string<char, std::char_traits<char>, secure_allocator<char>>;
// UTF-16 text in secure memory (the user interface's string encoding).
using SecureWString = std::basic_string<char16_t, std::char_traits<char16_t>, secure_allocator<char16_t>>;

// Room for this many characters is reserved up front so that short secrets
// never live in a string object's inline buffer, which nothing wipes.
constexpr std::size_t kSecureStringReserve = 64;

// A null text gives the empty text.
std::unique_ptr<SecureString> makeSecureString(const char* text);
std::shared_ptr<SecureString> makeSharedSecureString(const char* text);
std::unique_ptr<SecureWString> makeSecureWString(const char16_t* text);

// Checked conversions; invalid input gives an empty text.
std::unique_ptr<SecureWString> utf8ToSecureWString(const SecureString& text);
std::unique_ptr<SecureString> secureWStringToUtf8(const SecureWString& text);

} // namespace Kelvra
