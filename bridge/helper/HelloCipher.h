#pragma once

#include "SecureBuffer.h"

#include <optional>
#include <string>
#include <string_view>

namespace Kelvra::Bridge {

// Seals a secret for the program that asked for it, the way its secret channel opens it: a
// fresh P-256 key pair of our own, ECDH with the program's public key, SHA-512 of the shared
// secret giving the AES-256-GCM key (bytes 0-31), IV (32-43) and additional data (44-63).
struct SealedSecret {
    std::string publicKeyPem;  // our public key, PEM (SubjectPublicKeyInfo)
    std::string ciphertextHex; // lower-case hex of the ciphertext followed by its 16-byte tag
};

// Whether the text is a PEM public key on P-256.
bool isUsablePeerKey(std::string_view peerPem);

std::optional<SealedSecret> sealForPeer(std::string_view peerPem, const SecureBuffer& secret);

} // namespace Kelvra::Bridge
