/*
 * Agrees on a key with a peer by elliptic-curve Diffie-Hellman and decrypts AES-256-GCM messages
 * with it. The calls of SecretChannel have a fixed order: getPublicKey() creates the key pair,
 * deriveSharedKey() combines it with the peer's public key, and decrypt() works from then on. The
 * shared secret is hashed with SHA-512, and the digest supplies key, IV and additional data. The
 * last step is refused while no digest is held, and each new key pair or derivation drops the old
 * digest first.
 */
#include "utils/ecdhe.h"

#include "utils/CipherContext.h"
#include "utils/Crypto.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>

#include <climits>
#include <cstdio>
#include <cstring>

static_assert(NID_X9_62_prime256v1 == 415, "curve identifier of P-256");

namespace Kelvra {

namespace {

constexpr int kKeyLength = 32;
constexpr int kIvLength = 12;
constexpr int kAadLength = 20;
// The three parts add up to 32 + 12 + 20 = 64 bytes, exactly one SHA-512 digest.
constexpr int kDigestLength = kKeyLength + kIvLength + kAadLength;

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// The peer process reads these on our standard output; they are not log lines.
bool fail(const char* message)
{
    std::fputs(message, stdout);
    std::fflush(stdout);
    return false;
}

} // namespace

void PkeyDeleter::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }
void PkeyContextDeleter::operator()(evp_pkey_ctx_st* context) const { EVP_PKEY_CTX_free(context); }

// Runs in two stages, first the curve parameters and then a key made from them. Each object is
// handed to the context as soon as it exists, so an early return leaks nothing.
bool ecdheGenerateKeyPair(EcdheContext& c)
{
    c.parameterContext.reset(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
    if (!c.parameterContext)
        return fail("Could not create EC_DHE contexts.");
    if (EVP_PKEY_paramgen_init(c.parameterContext.get()) != 1)
        return fail("Could not intialize parameter generation.");
    if (EVP_PKEY_CTX_set_ec_paramgen_curve_nid(c.parameterContext.get(), c.curve) != 1)
        return fail("Likely unknown elliptical curve ID specified.");
    EVP_PKEY* parameters = nullptr;
    if (EVP_PKEY_paramgen(c.parameterContext.get(), &parameters) != 1)
        return fail("Could not create parameter object parameters.");
    c.parameters.reset(parameters);

    c.keyContext.reset(EVP_PKEY_CTX_new(c.parameters.get(), nullptr));
    if (!c.keyContext)
        return fail("Could not create the context for the key generation");
    if (EVP_PKEY_keygen_init(c.keyContext.get()) != 1)
        return fail("Could not init context for key generation.");
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_keygen(c.keyContext.get(), &key) != 1)
        return fail("Could not generate DHE keys in final step");
    c.ownKey.reset(key);

    BioPtr bio(BIO_new(BIO_s_mem()));
    char* pem = nullptr;
    long pemLength = 0;
    // BIO_get_mem_data() gives a pointer into the BIO's own buffer, so the text must be copied
    // before bio goes out of scope.
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), c.ownKey.get()) != 1 ||
        (pemLength = BIO_get_mem_data(bio.get(), &pem)) <= 0)
        return fail("Could not write public key to memory");
    // No terminating zero is added; readers must go by publicKeyLength.
    c.publicKey = std::make_unique<char[]>(static_cast<std::size_t>(pemLength));
    std::memcpy(c.publicKey.get(), pem, static_cast<std::size_t>(pemLength));
    c.publicKeyLength = static_cast<std::size_t>(pemLength);
    return true;
}

// Needs the own key from ecdheGenerateKeyPair(); without it no derivation context is made and the
// call fails.
bool ecdheDeriveSharedSecret(EcdheContext& c, const char* peerPem, std::size_t peerPemLength)
{
    // Dropped first, so that a peer text that cannot be parsed leaves no key from an earlier call
    // to derive with.
    c.peerKey.reset();
    // The length is passed on as an int, so anything above INT_MAX is turned away before the cast.
    if (peerPem && peerPemLength > 0 && peerPemLength <= INT_MAX) {
        BioPtr bio(BIO_new_mem_buf(peerPem, static_cast<int>(peerPemLength)));
        if (bio)
            c.peerKey.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    }

    c.derivationContext.reset(c.ownKey ? EVP_PKEY_CTX_new(c.ownKey.get(), nullptr) : nullptr);
    if (!c.derivationContext)
        return fail("Could not create the context for the shared secret derivation");
    if (EVP_PKEY_derive_init(c.derivationContext.get()) != 1)
        return fail("Could not init derivation context");
    if (!c.peerKey || EVP_PKEY_derive_set_peer(c.derivationContext.get(), c.peerKey.get()) != 1)
        return fail("Could not set the peer key into derivation context");
    std::size_t length = 0;
    // Without a buffer this call only reports the size needed, which is 32 bytes for P-256.
    if (EVP_PKEY_derive(c.derivationContext.get(), nullptr, &length) != 1 || length == 0)
        return fail("Could not determine buffer length for shared secret");
    c.sharedSecret.reset(static_cast<unsigned char*>(SecureMemory::secureAlloc(length, true)));
    // Stays 0 until the derivation has succeeded, so the length never covers a buffer that was not
    // filled.
    c.sharedSecretLength = 0;
    if (!c.sharedSecret)
        return fail("Could not create the sharedSecret buffer");
    if (EVP_PKEY_derive(c.derivationContext.get(), c.sharedSecret.get(), &length) != 1)
        return fail("Could not dervive the shared secret");
    c.sharedSecretLength = length;
    return true;
}

// Returns the plaintext length, or -1 for bad arguments, a library error or a tag that does not
// match. out must hold ciphertextLength bytes.
int aesGcmDecrypt(const unsigned char* key, const unsigned char* iv, int ivLength, const unsigned char* aad,
                  int aadLength, const unsigned char* tag, const unsigned char* ciphertext, int ciphertextLength,
                  unsigned char* out)
{
    // out may be null when there is no ciphertext; the tag is still checked and the result is then
    // 0.
    if (!key || !iv || ivLength <= 0 || aadLength < 0 || (aadLength > 0 && !aad) || !tag || ciphertextLength < 0 ||
        (ciphertextLength > 0 && (!ciphertext || !out)))
        return -1;
    CipherContext context = newCipherContext();
    if (!context)
        return -1;
    int written = 0;
    int n = 0;
    // The order matters: the cipher is chosen first, then the IV length, and only then key and IV,
    // because the IV is read with the length in force. Additional data goes in with a null output,
    // since it is authenticated but yields no plaintext.
    bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, ivLength, nullptr) == 1 &&
              EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key, iv) == 1 &&
              (aadLength == 0 || EVP_DecryptUpdate(context.get(), nullptr, &n, aad, aadLength) == 1);
    if (ok && ciphertextLength > 0) {
        ok = EVP_DecryptUpdate(context.get(), out, &n, ciphertext, ciphertextLength) == 1;
        written = ok ? n : 0;
    }
    // The expected tag has to be set before the final call, which does the comparison.
    ok = ok &&
         EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(SecretChannel::kTagLength),
                             const_cast<unsigned char*>(tag)) == 1 &&
         EVP_DecryptFinal_ex(context.get(), out ? out + written : nullptr, &n) == 1;
    if (!ok) {
        // Plaintext that failed authentication is never handed out.
        if (out && ciphertextLength > 0)
            secureZero(out, static_cast<std::size_t>(ciphertextLength));
        return -1;
    }
    // GCM holds back no partial block, so the final call adds 0 bytes.
    return written + n;
}

SecretChannel& SecretChannel::instance()
{
    static SecretChannel channel;
    return channel;
}

SecretChannel::SecretChannel() : context_(std::make_unique<EcdheContext>()) {}

// The shared secret and the digest live in secure blocks, which are wiped as they are released.
SecretChannel::~SecretChannel() = default;

// Every call replaces the context and with it the key pair, so a peer holding the earlier public
// key must be given the new one. The returned pointer belongs to the context and is valid until
// the next call; on failure it is null and length is 0.
const char* SecretChannel::getPublicKey(std::size_t& length)
{
    length = 0;
    digest_.reset();
    context_ = std::make_unique<EcdheContext>();
    if (!ecdheGenerateKeyPair(*context_))
        return nullptr;
    length = context_->publicKeyLength;
    return context_->publicKey.get();
}

// After a failure there is no digest, and decrypt() returns -1 until a later derivation succeeds.
bool SecretChannel::deriveSharedKey(const char* peerPem, std::size_t length)
{
    digest_.reset();
    if (!ecdheDeriveSharedSecret(*context_, peerPem, length))
        return false;
    auto digest =
        Crypto::sha512(context_->sharedSecret.get(), static_cast<std::int32_t>(context_->sharedSecretLength), true);
    // Wiped before the digest is checked, so the raw secret is cleared even when hashing failed.
    secureZero(context_->sharedSecret.get(), context_->sharedSecretLength);
    // decrypt() reads at fixed offsets up to byte 63, so any other length is refused here.
    if (!digest || digest->length != kDigestLength)
        return false;
    digest_ = std::move(digest);
    return true;
}

// Expects the ciphertext followed by the tag: with kTagLength + 5 bytes, the first 5 are
// ciphertext and the tag starts at sealed + 5. out needs room for length - kTagLength bytes.
int SecretChannel::decrypt(const unsigned char* sealed, std::size_t length, unsigned char* out)
{
    // The lower bound is tested before the subtraction, which would otherwise wrap around.
    if (!digest_ || !sealed || length < kTagLength || length - kTagLength > INT_MAX)
        return -1;
    const unsigned char* d = digest_->data;
    const auto ciphertextLength = static_cast<int>(length - kTagLength);
    // Within the digest, bytes 0 to 31 are the key, 32 to 43 the IV and 44 to 63 the additional
    // data; the sending side has to divide its digest in the same way.
    return aesGcmDecrypt(d, d + kKeyLength, kIvLength, d + kKeyLength + kIvLength, kAadLength,
                         sealed + ciphertextLength, sealed, ciphertextLength, out);
}

} // namespace Kelvra
