#pragma once

#include "utils/SecureString.h"

#include <memory>
#include <string>

namespace Kelvra {

// A password-type value as stored: the hex text of its AES-256-GCM ciphertext
// and tag under the item's 44-byte key, with the item uuid as additional data.
struct OpenedValue {
    enum Status { Opened, NotAuthentic, Refused };
    Status status = Refused;
    // The plain value when opened; empty otherwise.
    std::unique_ptr<SecureString> plain;
};

// Refused: no usable key or ciphertext (decryption never ran). NotAuthentic:
// the tag did not verify, so nothing of the value is handed out.
OpenedValue openSealedValue(const char* hex, int hexLength, const unsigned char* key, int keyLength,
                            const std::string& itemUuid);

} // namespace Kelvra
