#pragma once

#include "srp/SRPCommon.h"
#include "utils/SecureString.h"

#include <memory>
#include <string>

namespace Kelvra {

// The SRP server as the pairing protocol uses it: numbers as hexadecimal text
// (upper case out, either case in), secrets as secure strings.
class KelvraSRPServer : public CSRPServer {
public:
    ~KelvraSRPServer() override = default;

    void setUsername(const std::string& identity) { setIdentity(identity); }
    const std::string& getUsername() const { return I; }
    bool hasUsername() const { return !I.empty(); }

    // Null when no verifier was made.
    std::shared_ptr<SecureString> generateVerifier(const std::string& saltHex, const SecureString& password);
    // Sets the identity, salt and verifier, then draws b and B; false when B could not be made.
    bool setCredentials(const std::string& identity, const std::string& saltHex, const SecureString& verifierHex);
    bool setClientPublicKey(const std::string& hexA);
    // Text that does not parse is a wrong proof.
    bool verifyClientProof(const std::string& hexM1);

    std::string getB() const;
    std::string getSalt() const;
    // M2 computed afresh; empty when it cannot be.
    std::string getServerProof();
    // Null while K has not been computed.
    std::shared_ptr<SecureString> getSessionKey() const;
};

// Hexadecimal text of a number in the engine's form; "" for an unset one.
std::string bigNumToHex(const BIGNUM* n);
// Null for text that is not hexadecimal.
BigNum hexToBigNum(const char* text, bool secret);

} // namespace Kelvra
