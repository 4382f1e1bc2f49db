/*
 * Puts a text interface over CSRPServer: hexadecimal strings are parsed into numbers on the way in
 * and numbers printed on the way out. The calls build on each other: setCredentials draws B,
 * setClientPublicKey stores A, and verifyClientProof needs both and computes the session key and
 * M. Only after that can getServerProof and getSessionKey deliver.
 */
#include "srp/KelvraSRPServer.h"

#include <openssl/crypto.h>

#include <cstring>

namespace Kelvra {

std::string bigNumToHex(const BIGNUM* n)
{
    if (!n)
        return {};
    char* text = BN_bn2hex(n);
    if (!text)
        return {};
    std::string hex(text);
    OPENSSL_free(text);
    return hex;
}

namespace {

std::shared_ptr<SecureString> secureHex(const BIGNUM* n)
{
    if (!n)
        return nullptr;
    char* text = BN_bn2hex(n);
    if (!text)
        return nullptr;
    auto hex = makeSharedSecureString(text);
    // The plain copy of the secret is wiped before its memory goes back.
    OPENSSL_clear_free(text, std::strlen(text));
    return hex;
}

} // namespace

// Null for null, empty or negative text. BN_hex2bn stops at the first character that is no digit
// and returns how many it used, so "12G" gives 2 and is refused because text[2] is not the
// terminator.
BigNum hexToBigNum(const char* text, bool secret)
{
    if (!text || !*text || *text == '-')
        return makeBigNum(nullptr, secret);
    BIGNUM* n = nullptr;
    const int used = BN_hex2bn(&n, text);
    // Text with anything after the digits is not a number of ours.
    if (used <= 0 || text[used] != '\0') {
        if (secret)
            BN_clear_free(n);
        else
            BN_free(n);
        return makeBigNum(nullptr, secret);
    }
    return makeBigNum(n, secret);
}

// The identity is hashed into the verifier, so setUsername has to come first. The salt and
// verifier are also kept in this object.
std::shared_ptr<SecureString> KelvraSRPServer::generateVerifier(const std::string& saltHex,
                                                                const SecureString& password)
{
    BigNum salt = hexToBigNum(saltHex.c_str(), false);
    if (!salt)
        return nullptr;
    return secureHex(createVerifier(std::move(salt), password.c_str()));
}

bool KelvraSRPServer::setCredentials(const std::string& identity, const std::string& saltHex,
                                     const SecureString& verifierHex)
{
    setIdentity(identity);
    BigNum salt = hexToBigNum(saltHex.c_str(), false);
    BigNum verifier = hexToBigNum(verifierHex.c_str(), true);
    if (!salt || !verifier)
        return false;
    setSaltAndVerifier(std::move(salt), std::move(verifier));
    // B depends on v, so it is drawn only after the verifier is stored.
    return generateB() != nullptr;
}

bool KelvraSRPServer::setClientPublicKey(const std::string& hexA)
{
    return setClientA(hexToBigNum(hexA.c_str(), false));
}

// The proof is compared as a number, so letter case and leading zeros make no difference.
bool KelvraSRPServer::verifyClientProof(const std::string& hexM1)
{
    BigNum proof = hexToBigNum(hexM1.c_str(), false);
    return proof && checkClientProof(proof.get());
}

std::string KelvraSRPServer::getB() const { return bigNumToHex(B.get()); }

std::string KelvraSRPServer::getSalt() const { return bigNumToHex(s.get()); }

std::string KelvraSRPServer::getServerProof() { return computeServerProof() ? bigNumToHex(M2.get()) : std::string(); }

std::shared_ptr<SecureString> KelvraSRPServer::getSessionKey() const { return secureHex(K.get()); }

} // namespace Kelvra
