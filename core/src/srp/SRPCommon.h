#pragma once

#include <openssl/bn.h>

#include <memory>
#include <string>

// One owned big number; secret ones are wiped when released.
struct BigNumDeleter {
    bool wipe = false;
    void operator()(BIGNUM* n) const
    {
        if (wipe)
            BN_clear_free(n);
        else
            BN_free(n);
    }
};
using BigNum = std::unique_ptr<BIGNUM, BigNumDeleter>;

BigNum makeBigNum(BIGNUM* n, bool secret = false);

// The values both sides of an SRP-6a exchange (RFC 5054, SHA-1, 4096-bit
// group) share, and the session key and proofs computed from them. Numbers
// enter hashes as minimal big-endian bytes.
class CSRPCommon {
public:
    CSRPCommon();
    virtual ~CSRPCommon();
    CSRPCommon(const CSRPCommon&) = delete;
    CSRPCommon& operator=(const CSRPCommon&) = delete;

    // K = H(S); M = H(A | B | K); M2 = H(A | M | K). Each false when an input is unset.
    bool computeSessionKey();
    bool computeClientProof();
    bool computeServerProof();

    void setA(BigNum value) { A = std::move(value); }
    void setB(BigNum value) { B = std::move(value); }
    void setS(BigNum value) { S = std::move(value); }
    void setSalt(BigNum value) { s = std::move(value); }
    void setIdentity(const std::string& identity) { I = identity; }

protected:
    BigNum A, B, g, K, M, M2, N, S, s;
    std::string I;
};

// The server steps: verifier, B, acceptance of A and the check of the client's proof.
class CSRPServer : public CSRPCommon {
public:
    CSRPServer();
    ~CSRPServer() override;

    // v = g^x mod N with x = H(s | H(I ":" password)); null when it could not be made.
    const BIGNUM* createVerifier(BigNum salt, const char* password);
    void setSaltAndVerifier(BigNum salt, BigNum verifier);
    // b = 32 random bytes; B = (k v + g^b) mod N. Null when v is unset or randomness failed.
    const BIGNUM* generateB();
    // Refuses A = 0 mod N (and a missing A).
    bool setClientA(BigNum clientA);
    // u, S, K and M from A, B, v and b; true when M1 equals M.
    bool checkClientProof(const BIGNUM* M1);

protected:
    BigNum b, v;
};
