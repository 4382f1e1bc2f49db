#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <memory>
#include <string>

namespace Kelvra {

// Seals secrets that must travel as ordinary text inside the process (for
// instance in a JSON reply to the screens) under a key that never leaves it:
// AES-256-CBC with a random key and IV made on first use.
class MemoryCipher {
public:
    static MemoryCipher& instance();

    // Lower-case hex of the ciphertext; empty when the text cannot be sealed.
    std::string encryptText(const SecureString& text) const;
    // The plain text of such a hex text; empty when it is empty or does not open.
    std::unique_ptr<SecureString> decrypt(const std::string& hex) const;

private:
    MemoryCipher();
    std::unique_ptr<SecureMemory::ByteArray> key_; // 32-byte key, then 16-byte IV
};

} // namespace Kelvra
