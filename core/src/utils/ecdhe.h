#pragma once

#include "utils/SecureMemory.h"

#include <cstddef>
#include <memory>

struct evp_pkey_st;
struct evp_pkey_ctx_st;

namespace Kelvra {

struct PkeyDeleter {
    void operator()(evp_pkey_st* key) const;
};
struct PkeyContextDeleter {
    void operator()(evp_pkey_ctx_st* context) const;
};
using PkeyPtr = std::unique_ptr<evp_pkey_st, PkeyDeleter>;
using PkeyContextPtr = std::unique_ptr<evp_pkey_ctx_st, PkeyContextDeleter>;

// State of one ephemeral elliptic-curve key agreement.
struct EcdheContext {
    int curve = 415; // NID_X9_62_prime256v1, the NIST P-256 curve
    PkeyContextPtr parameterContext;
    PkeyContextPtr keyContext;
    PkeyContextPtr derivationContext;
    PkeyPtr ownKey;
    PkeyPtr peerKey;
    PkeyPtr parameters;
    std::unique_ptr<char[]> publicKey; // PEM SubjectPublicKeyInfo, not NUL-terminated
    std::size_t publicKeyLength = 0;
    SecureMemory::UniqueBlock<unsigned char> sharedSecret;
    std::size_t sharedSecretLength = 0;
};

// Failures of the helpers print their reason on standard output.
bool ecdheGenerateKeyPair(EcdheContext& context);
bool ecdheDeriveSharedSecret(EcdheContext& context, const char* peerPem, std::size_t peerPemLength);
// AES-256-GCM; -1 when refused or when the tag does not verify (the output is wiped then).
int aesGcmDecrypt(const unsigned char* key, const unsigned char* iv, int ivLength, const unsigned char* aad,
                  int aadLength, const unsigned char* tag, const unsigned char* ciphertext, int ciphertextLength,
                  unsigned char* out);

// Receives one secret from another process: we publish an ephemeral P-256 public
// key, the peer answers with its own and an AES-256-GCM ciphertext under
// SHA-512(ECDH secret) = key (32 bytes) | IV (12) | additional data (20).
// Used from the application thread only.
class SecretChannel {
public:
    static constexpr std::size_t kTagLength = 16;

    static SecretChannel& instance();

    SecretChannel();
    virtual ~SecretChannel();
    SecretChannel(const SecretChannel&) = delete;
    SecretChannel& operator=(const SecretChannel&) = delete;

    // Generates a new key pair, dropping the previous pair and any derived key.
    // The PEM text stays valid until the next call; null on failure.
    const char* getPublicKey(std::size_t& length);
    // Derives the key, IV and additional data from the peer's PEM public key.
    bool deriveSharedKey(const char* peerPem, std::size_t length);
    // `sealed` is the ciphertext followed by its 16-byte tag; `out` holds length - 16 bytes.
    // Returns the plaintext length, or -1 (no derived key, input shorter than the tag, bad tag).
    int decrypt(const unsigned char* sealed, std::size_t length, unsigned char* out);

private:
    std::unique_ptr<EcdheContext> context_;
    std::unique_ptr<SecureMemory::ByteArray> digest_; // 64 bytes of SHA-512 and a zero byte
};

} // namespace Kelvra
