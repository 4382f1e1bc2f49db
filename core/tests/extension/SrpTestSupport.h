/*
 * Plays the browser's side of an SRP exchange for the tests, so that the server is checked against
 * separate arithmetic. The constructor draws the secret a and computes A; proof() then takes the
 * server's B and salt and derives the key K and the proof M1. expectedServerProof() and keyBytes()
 * read those results, so proof() has to run before them.
 */
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED
#include "srp/KelvraSRPServer.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/srp.h>

#include <string>
#include <vector>

namespace SrpTest {

// The client half of an exchange, on libcrypto's SRP client functions.
class Client {
public:
    // N_ and g_ point into libcrypto's shared group and are not freed; the other numbers belong to
    // this object.
    Client(std::string identity, std::string password) : identity_(std::move(identity)), password_(std::move(password))
    {
        const SRP_gN* group = SRP_get_default_gN("4096");
        N_ = group->N;
        g_ = group->g;
        unsigned char random[32];
        RAND_bytes(random, sizeof random);
        a_ = BN_bin2bn(random, sizeof random, nullptr);
        A_ = SRP_Calc_A(a_, N_, g_);
    }
    ~Client()
    {
        // BN_clear_free() accepts null, so a client that never computed a proof can be destroyed
        // as well.
        for (BIGNUM* n : {a_, A_, B_, K_, M1_})
            BN_clear_free(n);
    }
    std::string hexA() const { return Kelvra::bigNumToHex(A_); }
    // From the server's B and salt: the proof M1 as upper-case hex.
    std::string proof(const std::string& hexB, const std::string& hexSalt)
    {
        BN_hex2bn(&B_, hexB.c_str());
        BIGNUM* s = nullptr;
        BN_hex2bn(&s, hexSalt.c_str());
        BIGNUM* x = SRP_Calc_x(s, identity_.c_str(), password_.c_str());
        BIGNUM* u = SRP_Calc_u(A_, B_, N_);
        BIGNUM* S = SRP_Calc_client_key(N_, B_, g_, x, a_, u);
        // K is the hash of the shared secret S, and M1 is the hash of A, B and K in that order;
        // the server must join them the same way.
        K_ = hash({S});
        M1_ = hash({A_, B_, K_});
        for (BIGNUM* n : {s, x, u, S})
            BN_clear_free(n);
        return Kelvra::bigNumToHex(M1_);
    }
    std::string expectedServerProof() const
    {
        BIGNUM* m2 = hash({A_, M1_, K_});
        std::string hex = Kelvra::bigNumToHex(m2);
        BN_free(m2);
        return hex;
    }
    std::vector<unsigned char> keyBytes() const
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(K_)));
        BN_bn2bin(K_, bytes.data());
        return bytes;
    }

private:
    // Hashes the numbers one after another, each as big-endian bytes without leading zeros, and
    // returns the 20-byte SHA-1 digest as a number. The caller owns the result.
    static BIGNUM* hash(std::initializer_list<const BIGNUM*> parts)
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
        for (const BIGNUM* part : parts) {
            std::vector<unsigned char> bytes(static_cast<size_t>(BN_num_bytes(part)));
            BN_bn2bin(part, bytes.data());
            EVP_DigestUpdate(ctx, bytes.data(), bytes.size());
        }
        unsigned char digest[20];
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx, digest, &length);
        EVP_MD_CTX_free(ctx);
        return BN_bin2bn(digest, static_cast<int>(length), nullptr);
    }

    std::string identity_;
    std::string password_;
    const BIGNUM* N_ = nullptr;
    const BIGNUM* g_ = nullptr;
    BIGNUM* a_ = nullptr;
    BIGNUM* A_ = nullptr;
    BIGNUM* B_ = nullptr;
    BIGNUM* K_ = nullptr;
    BIGNUM* M1_ = nullptr;
};

} // namespace SrpTest
