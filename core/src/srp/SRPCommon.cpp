// The SRP functions of libcrypto are deprecated in OpenSSL 3 but are the
// arithmetic the browser extensions were written against.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "srp/SRPCommon.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/srp.h>

#include <cstdio>
#include <vector>

BigNum makeBigNum(BIGNUM* n, bool secret) { return BigNum(n, BigNumDeleter{secret}); }

namespace {

// Leading zero bytes are dropped: 256 becomes 01 00, and zero becomes no bytes at all. Both sides
// must hash the same form or their proofs differ.
std::vector<unsigned char> minimalBytes(const BIGNUM* n)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(n)));
    if (!bytes.empty())
        BN_bn2bin(n, bytes.data());
    return bytes;
}

// SHA-1 of the minimal bytes of each number in turn.
BigNum hashOf(std::initializer_list<const BIGNUM*> parts, bool secret)
{
    // Every part is checked before hashing starts, so an unset number makes the result null and is
    // never skipped silently.
    for (const BIGNUM* part : parts) {
        if (!part)
            return makeBigNum(nullptr);
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1)
        return makeBigNum(nullptr);
    for (const BIGNUM* part : parts) {
        std::vector<unsigned char> bytes = minimalBytes(part);
        const bool ok = EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) == 1;
        // Parts such as S and K are secret, so the copy is wiped before a failure can return.
        OPENSSL_cleanse(bytes.data(), bytes.size());
        if (!ok)
            return makeBigNum(nullptr);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return makeBigNum(nullptr);
    BigNum result = makeBigNum(BN_bin2bn(digest, static_cast<int>(length), nullptr), secret);
    OPENSSL_cleanse(digest, sizeof digest);
    return result;
}

} // namespace

CSRPCommon::CSRPCommon()
{
    // Secret values are wiped on release.
    K = makeBigNum(nullptr, true);
    S = makeBigNum(nullptr, true);
    // The group belongs to the library, so copies are taken for the deleter to free. If it is not
    // available, g and N stay null and the server steps refuse to run.
    if (const SRP_gN* group = SRP_get_default_gN("4096")) {
        g = makeBigNum(BN_dup(group->g), true);
        N = makeBigNum(BN_dup(group->N), true);
    }
}

CSRPCommon::~CSRPCommon() = default;

// The order is fixed by the inputs: S before K, K before M, M before M2.
bool CSRPCommon::computeSessionKey()
{
    K = hashOf({S.get()}, true);
    return K != nullptr;
}

bool CSRPCommon::computeClientProof()
{
    M = hashOf({A.get(), B.get(), K.get()}, false);
    return M != nullptr;
}

bool CSRPCommon::computeServerProof()
{
    M2 = hashOf({A.get(), M.get(), K.get()}, false);
    return M2 != nullptr;
}

CSRPServer::CSRPServer()
{
    b = makeBigNum(nullptr, true);
    v = makeBigNum(nullptr, true);
}

CSRPServer::~CSRPServer() = default;

const BIGNUM* CSRPServer::createVerifier(BigNum salt, const char* password)
{
    if (!salt || !password || !N || !g)
        return nullptr;
    // A salt pointer that is not null makes the library use this salt and not draw one of its own.
    // `salt` keeps ownership, so a copy is stored below.
    BIGNUM* saltRaw = salt.get();
    BIGNUM* verifier = nullptr;
    if (!SRP_create_verifier_BN(I.c_str(), password, &saltRaw, &verifier, N.get(), g.get()))
        return nullptr;
    v = makeBigNum(verifier, true);
    s = makeBigNum(BN_dup(salt.get()));
    // The pointer stays owned by v and is valid only until v is replaced.
    return v.get();
}

void CSRPServer::setSaltAndVerifier(BigNum salt, BigNum verifier)
{
    s = std::move(salt);
    // Moving a BigNum would bring the caller's deleter along; wrapping the raw number again makes
    // sure the verifier is wiped on release.
    v = makeBigNum(verifier.release(), true);
}

// Each call replaces both b and B. The client's proof is bound to the B it was sent, so a new call
// in mid-exchange makes that proof fail.
const BIGNUM* CSRPServer::generateB()
{
    if (!v || !N || !g)
        return nullptr;
    unsigned char random[32];
    if (RAND_bytes(random, sizeof random) != 1)
        return nullptr;
    b = makeBigNum(BN_bin2bn(random, sizeof random, nullptr), true);
    OPENSSL_cleanse(random, sizeof random);
    if (!b)
        return nullptr;
    B = makeBigNum(SRP_Calc_B(b.get(), N.get(), g.get(), v.get()));
    return B.get();
}

bool CSRPServer::setClientA(BigNum clientA)
{
    // With A a multiple of N, S would be 0 whatever the password is. A refused value leaves the
    // earlier A in place.
    if (!clientA || !N || SRP_Verify_A_mod_N(clientA.get(), N.get()) != 1)
        return false;
    A = std::move(clientA);
    return true;
}

// Needs A, B, b and v from the earlier steps. It derives S = (A * v^u)^b mod N, then K, then M,
// and compares M with the client's number. S, K and M are stored before the comparison, so only
// the return value tells whether the client's proof matched.
bool CSRPServer::checkClientProof(const BIGNUM* M1)
{
    if (!M1 || !A || !B || !v || !b || !N)
        return false;
    BigNum u = makeBigNum(SRP_Calc_u(A.get(), B.get(), N.get()));
    if (!u) {
        std::puts("Generated U is NULL so aborting.");
        return false;
    }
    // With u = 0 the factor v^u is 1, and S would no longer depend on the verifier.
    if (BN_is_zero(u.get()))
        return false;
    S = makeBigNum(SRP_Calc_server_key(A.get(), v.get(), u.get(), b.get(), N.get()), true);
    if (!S || !computeSessionKey() || !computeClientProof())
        return false;
    return BN_cmp(M1, M.get()) == 0;
}
