#pragma once

#include <string>

namespace Kelvra {

// Extensions of the old protocol send base64 of AES-128-CBC (PKCS#7) under a
// key and IV fixed at build time, the same for every installation: it proves
// nothing about the sender and is only read to tell such an extension apart.
namespace OldExtensionProtocol {

// The plaintext; empty when the text is not such a message.
std::string decrypt(const std::string& base64Text);
// The answer to a decrypted message: the configure text for "connected",
// empty otherwise (and then `warn` is set: the assistant is to be told).
std::string reply(const std::string& plaintext, bool* warn);

} // namespace OldExtensionProtocol
} // namespace Kelvra
