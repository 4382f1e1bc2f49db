#pragma once

#include "utils/SecureString.h"

#include <QString>

#include <functional>
#include <memory>

class CommandProcessorUI;

// The conversions between a secret and its protected text (the core's
// in-memory cipher) that the secret-holding items use. The bridge that does
// them is set once by the application; without one every secret protects to ""
// and every protected text opens to the empty secret.
namespace ProtectedText {
void setBridge(const CommandProcessorUI* bridge);
QString protect(const Kelvra::SecureString& secret);
std::unique_ptr<Kelvra::SecureString> open(const QString& protectedText);
// A non-negative number from the system's random source, 1 when it fails.
void setRandomSource(std::function<int()> source);
int randomNumber();
} // namespace ProtectedText
