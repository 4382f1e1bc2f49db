/*
 * Encrypts a secret so that only the holder of the peer's private key can open it. The peer's PEM
 * text is parsed and checked first, then a key pair made for this one call is combined with it
 * into a 64-byte digest, and slices of that digest drive the encryption. OpenSSL objects sit in
 * owning pointers, so each early return frees them. A failure at any step gives an empty result,
 * never a partly filled one.
 */
#include "HelloCipher.h"

#include <cstring>
#include <memory>
#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace Kelvra::Bridge {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Key, IV and additional data are cut one after another from the digest: 32 + 12 + 20 = 64, the
// full length of SHA-512. A larger sum would make encryptToHex read past its end.
constexpr std::size_t KeySize = 32, IvSize = 12, AadSize = 20, TagSize = 16;

// Returns a key only when the text parses as an EC public key on the curve that sealForPeer uses
// for its own pair, since ECDH needs both keys on one curve.
Pkey readPeerKey(std::string_view pem)
{
    if (pem.empty() || pem.size() > 16 * 1024)
        return nullptr;
    // The BIO reads the caller's bytes without copying them, so it must not outlive pem. The size
    // limit above also keeps the cast to int in range.
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    Pkey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || !EVP_PKEY_is_a(key.get(), "EC"))
        return nullptr;
    char group[64] = {};
    std::size_t length = 0;
    // OpenSSL reports the curve P-256 under the name "prime256v1".
    if (!EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) ||
        std::strcmp(group, "prime256v1") != 0)
        return nullptr;
    return key;
}

std::optional<std::string> publicKeyPem(EVP_PKEY* key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1)
        return std::nullopt;
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    if (size <= 0 || !data)
        return std::nullopt;
    // The data belongs to the BIO and has no terminator, so it is copied by length before the BIO
    // is freed.
    return std::string(data, static_cast<std::size_t>(size));
}

// SHA-512 of the ECDH secret between our key and the peer's.
std::optional<SecureBuffer> channelDigest(EVP_PKEY* own, EVP_PKEY* peer)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new(own, nullptr));
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer) != 1 ||
        EVP_PKEY_derive(ctx.get(), nullptr, &length) != 1 || length == 0)
        return std::nullopt;
    SecureBuffer secret(length);
    // The earlier call with a null buffer only asked for the largest size. This one stores the
    // real length, which is why the hash below uses length and not secret.size().
    if (EVP_PKEY_derive(ctx.get(), secret.data(), &length) != 1)
        return std::nullopt;
    SecureBuffer digest(64);
    unsigned int digestLength = 0;
    if (EVP_Digest(secret.data(), length, digest.data(), &digestLength, EVP_sha512(), nullptr) != 1 ||
        digestLength != digest.size())
        return std::nullopt;
    return digest;
}

std::optional<std::string> encryptToHex(const SecureBuffer& digest, const SecureBuffer& secret)
{
    const unsigned char* key = digest.data();
    const unsigned char* iv = key + KeySize;
    const unsigned char* aad = iv + IvSize;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    SecureBuffer output(secret.size() + TagSize);
    int written = 0, last = 0;
    // The order is fixed by GCM in OpenSSL: choose the cipher, set the IV length, then give key
    // and IV. Additional data goes in with a null output before the plaintext, and the tag exists
    // only after the final call. A 64-byte secret gives 80 bytes of output, or 160 hex digits.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, IvSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &written, aad, AadSize) != 1 ||
        EVP_EncryptUpdate(ctx.get(), output.data(), &written, secret.data(), static_cast<int>(secret.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), output.data() + written, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, output.data() + written + last) != 1)
        return std::nullopt;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(output.size() * 2);
    for (std::size_t i = 0; i < output.size(); ++i) {
        hex += digits[output.data()[i] >> 4];
        hex += digits[output.data()[i] & 15];
    }
    return hex;
}

} // namespace

bool isUsablePeerKey(std::string_view peerPem) { return readPeerKey(peerPem) != nullptr; }

std::optional<SealedSecret> sealForPeer(std::string_view peerPem, const SecureBuffer& secret)
{
    const Pkey peer = readPeerKey(peerPem);
    if (!peer)
        return std::nullopt;
    // A fresh pair for each call also gives a fresh AES key and IV. With a reused pair the same
    // peer would get the same key and IV twice, which GCM must not have.
    const Pkey own(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!own)
        return std::nullopt;
    auto pem = publicKeyPem(own.get());
    auto digest = channelDigest(own.get(), peer.get());
    if (!pem || !digest)
        return std::nullopt;
    auto hex = encryptToHex(*digest, secret);
    if (!hex)
        return std::nullopt;
    return SealedSecret{std::move(*pem), std::move(*hex)};
}

} // namespace Kelvra::Bridge
