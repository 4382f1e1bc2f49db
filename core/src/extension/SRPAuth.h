#pragma once

#include "utils/SecureMemory.h"
#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Kelvra {

class KelvraSRPServer;

// The pairing of one extension connection (the "srp_" messages) and the
// encryption of its messages once paired. A session key exists only after a
// proof that verified; a wrong proof discards the exchange and asks the
// connection to be closed.
class SRPAuth {
public:
    explicit SRPAuth(std::string clientUuid);
    ~SRPAuth();
    SRPAuth(const SRPAuth&) = delete;
    SRPAuth& operator=(const SRPAuth&) = delete;

    // 0 until a verified "srp_success", then 1.
    int state() const { return state_; }
    // The SRP identity of the pairing; empty before state 1.
    const std::string& pairedIdentity() const { return pairedIdentity_; }
    // The stored pairing this connection is paired under or is proving; empty for none.
    const std::string& storedPairing() const { return pairedIdentity_.empty() ? resumedIdentity_ : pairedIdentity_; }
    // Set after a wrong proof: the connection must end.
    bool mustClose() const { return mustClose_; }

    // Reply to one plain envelope; empty when nothing is to be sent.
    std::string process(const std::string& request, const std::string& info);
    // The PIN the user typed for the pending "srp_step1"; empty PIN: cancelled.
    std::string handlePin(const SecureString& pin);

    std::string makeResponse(const std::string& command, const nlohmann::json& payload, bool encrypt);
    // Empty without a session key or on failure.
    std::string encrypt(const std::string& command, const nlohmann::json& payload);
    // Null for unusable input or no key; length -1 when the tag does not verify.
    std::unique_ptr<SecureMemory::ByteArray> decrypt(const std::string& payloadHex, const std::string& adataHex);

private:
    std::string handle(const std::string& command, const nlohmann::json& payload, const std::string& info);
    std::string onPaired(const nlohmann::json& payload);
    std::string onStep1(const nlohmann::json& payload, const std::string& info);
    std::string onStep3(const nlohmann::json& payload);
    std::string onSuccess(const std::string& info);
    std::string step2Reply(const std::string& hexA, const std::string& saltText);
    void restartExchange();
    bool deriveSessionKey();
    bool resumedPairingStillStored();

    std::string clientUuid_;
    int state_ = 0;
    std::shared_ptr<KelvraSRPServer> server_;
    std::shared_ptr<SecureMemory::ByteArray> key_;
    std::string pendingA_;
    std::string pendingIdentity_;
    bool pinRequested_ = false;
    bool proofVerified_ = false;
    bool mustClose_ = false;
    std::string pairedIdentity_;
    // An exchange that proves a stored pairing: its identity and the credentials it was begun with.
    std::string resumedIdentity_;
    std::string resumedSalt_;
    std::shared_ptr<SecureString> resumedVerifier_;
};

} // namespace Kelvra
