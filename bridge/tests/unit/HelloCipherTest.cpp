/*
 * Checks which public keys are accepted for sealing and the outward form of a sealed result. The
 * helpers create throwaway keys with OpenSSL and export the public half as PEM text, the form the
 * tested functions take. Nothing is decrypted here, so the tests cover acceptance, freshness,
 * length and alphabet, not the recovery of the secret.
 */
#include "HelloCipher.h"

#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

using namespace Kelvra::Bridge;

namespace {

std::string publicPem(EVP_PKEY* key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // BIO_get_mem_data only points into the BIO's own buffer, so the text is copied before the BIO
    // is freed on return.
    return std::string(data, static_cast<std::size_t>(size));
}

std::string generatedPem(const char* type, const char* parameter)
{
    // The call is variadic and its extra arguments depend on the type: EC reads a curve name,
    // X25519 reads none.
    EVP_PKEY* key =
        parameter ? EVP_PKEY_Q_keygen(nullptr, nullptr, type, parameter) : EVP_PKEY_Q_keygen(nullptr, nullptr, type);
    const std::string pem = publicPem(key);
    EVP_PKEY_free(key);
    return pem;
}

std::string rsaPem()
{
    // For RSA the variadic argument is read as a size_t, so the cast is needed; a plain int would
    // have the wrong type.
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
    const std::string pem = publicPem(key);
    EVP_PKEY_free(key);
    return pem;
}

} // namespace

TEST(HelloCipher, SealsOnlyForAP256PublicKey)
{
    const std::string p256 = generatedPem("EC", "P-256");
    const struct {
        std::string pem;
        bool usable;
        const char* what;
    } cases[] = {
        {p256, true, "P-256"},
        {p256.substr(0, p256.size() / 2), false, "cut short"},
        {"", false, "empty"},
        {"-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n", false, "not a key"},
        {generatedPem("EC", "P-384"), false, "another curve"},
        {generatedPem("X25519", nullptr), false, "another algorithm"},
        {rsaPem(), false, "RSA"},
    };
    const SecureBuffer secret("0123456789abcdef", 16);
    for (const auto& c : cases) {
        EXPECT_EQ(isUsablePeerKey(c.pem), c.usable) << c.what;
        // Sealing must agree with the key check on every row, so a key that fails the check yields
        // no result instead of a weaker one.
        EXPECT_EQ(sealForPeer(c.pem, secret).has_value(), c.usable) << c.what;
    }
}

TEST(HelloCipher, UsesAFreshKeyPairForEverySeal)
{
    const std::string peer = generatedPem("EC", "P-256");
    const SecureBuffer secret("0123456789abcdef0123456789abcdef", 32);
    const auto first = sealForPeer(peer, secret);
    const auto second = sealForPeer(peer, secret);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->publicKeyPem, second->publicKeyPem);
    EXPECT_NE(first->ciphertextHex, second->ciphertextHex);
    // 32 secret bytes and a 16-byte tag make 48 bytes, or 96 hex digits, so there is no padding or
    // other prefix in this field.
    EXPECT_EQ(first->ciphertextHex.size(), 2 * (32 + 16u)); // ciphertext and tag
    EXPECT_EQ(first->ciphertextHex.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(first->publicKeyPem.rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
}
