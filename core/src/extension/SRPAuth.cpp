/*
 * Runs the SRP pairing of one extension connection, driven by the command in each incoming
 * message. An exchange begins in one of two ways: "srp_paired" reuses a stored salt and verifier,
 * while "srp_step1" asks the user for a PIN and goes on in handlePin. Both meet in step2Reply,
 * then "srp_step3" checks the browser's proof and "srp_success" turns the shared secret into the
 * key that encrypt and decrypt need. The SRP state lives in server_, and restartExchange replaces
 * it so that no step can build on a former exchange.
 */
#include "extension/SRPAuth.h"

#include "extension/BrowserSRPStore.h"
#include "extension/ExtensionMessage.h"
#include "extension/PairingThrottle.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "srp/KelvraSRPServer.h"
#include "utils/Crypto.h"
#include "utils/Hex.h"
#include "utils/JsonText.h"
#include "utils/Log.h"
#include "utils/Random.h"

namespace Kelvra {

namespace {

constexpr const char* kTag = "SRPAuth";
constexpr const char* kNoKey = "------------------------Encryption key is NULL----------------------------";

// A missing key, a value that is no string and a payload that is no object all give "", so an
// unusable command matches nothing in handle.
std::string textOf(const nlohmann::json& payload, const char* key)
{
    const auto it = payload.find(key);
    return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// When set, onPaired refuses to resume a stored pairing and onSuccess stores no new one, so each
// connection needs a PIN.
bool askAlways()
{
    return SecureSettings::instance().intForKey(ExtensionWords::kAskForAuthorizationAlways, 0,
                                                ExtensionWords::kPrimaryVault) != 0;
}

// 64 lower-case hex digits of 32 fresh random bytes; empty when the generator failed.
std::unique_ptr<SecureString> randomHex32()
{
    const auto bytes = randomBytes(32);
    if (!bytes || bytes->length != 32)
        return nullptr;
    return toSecureHexString(bytes.get());
}

} // namespace

SRPAuth::SRPAuth(std::string clientUuid)
    : clientUuid_(std::move(clientUuid)), server_(std::make_shared<KelvraSRPServer>())
{
}

SRPAuth::~SRPAuth() = default;

// Drops the username, credentials and proof of the running exchange along with its server. The
// session key, the paired identity and the pending "srp_step1" values stay: handlePin calls this
// first and still needs pendingA_ and pendingIdentity_ afterwards.
void SRPAuth::restartExchange()
{
    server_ = std::make_shared<KelvraSRPServer>();
    proofVerified_ = false;
    resumedIdentity_.clear();
    resumedSalt_.clear();
    resumedVerifier_.reset();
}

std::string SRPAuth::process(const std::string& request, const std::string& info)
{
    // The handlers rely on this catch: a field of the wrong JSON type throws in get or at, and the
    // request then gets no reply.
    try {
        const nlohmann::json message = nlohmann::json::parse(request);
        const std::string command = textOf(message, ExtensionWords::kCommand);
        const auto payload = message.find(ExtensionWords::kPayload);
        // An absent payload becomes a null JSON value, which the handlers' lookups treat as having
        // no fields.
        return handle(command, payload != message.end() ? *payload : nlohmann::json(), info);
    } catch (const std::exception& e) {
        // The exception's text may quote the message; only its kind is logged.
        KLOG(LogDebug, kTag) << "Crashed:" << (dynamic_cast<const nlohmann::json::exception*>(&e) ? "json" : "other");
        return {};
    }
}

std::string SRPAuth::handle(const std::string& command, const nlohmann::json& payload, const std::string& info)
{
    if (command == "srp_paired")
        return onPaired(payload);
    if (command == "srp_step1")
        return onStep1(payload, info);
    if (command == "srp_step3")
        return onStep3(payload);
    if (command == "srp_success")
        return onSuccess(info);
    if (command == ExtensionWords::kBrowserActionClick || command == ExtensionWords::kShortcutPressed)
        return makeResponse("srp_start", nlohmann::json::object(), false);
    return {};
}

// Needs credentials already set on server_, since B depends on the verifier. The salt goes along
// because the browser must derive the same secret from it.
std::string SRPAuth::step2Reply(const std::string& hexA, const std::string& saltText)
{
    if (!server_->setClientPublicKey(hexA))
        return makeResponse("srp_fail", nlohmann::json::object(), false);
    return makeResponse("srp_step2", {{"B", server_->getB()}, {"s", saltText}}, false);
}

std::string SRPAuth::onPaired(const nlohmann::json& payload)
{
    const std::string id = textOf(payload, "id");
    // Comes before the throttle check, so even a refused attempt ends the exchange that was
    // running.
    restartExchange();
    if (!PairingThrottle::instance().allowsAttempt())
        return makeResponse("srp_fail", nlohmann::json::object(), false);
    auto& store = BrowserSRPStore::instance();
    if (askAlways() || !store.hasUser(id))
        return makeResponse("srp_not_paired", nlohmann::json::object(), false);
    const std::string salt = store.getSalt(id);
    const auto verifier = store.getVerifier(id);
    // A store that lost the row between the reads cannot give a valid B.
    if (!verifier || !server_->setCredentials(id, salt, *verifier))
        return makeResponse("srp_not_paired", nlohmann::json::object(), false);
    // Kept so that onSuccess can tell whether the store still holds exactly these credentials when
    // the exchange ends.
    resumedIdentity_ = id;
    resumedSalt_ = salt;
    resumedVerifier_ = verifier;
    return step2Reply(textOf(payload, "A"), salt);
}

std::string SRPAuth::onStep1(const nlohmann::json& payload, const std::string& info)
{
    const auto a = payload.find("A");
    if (a == payload.end() || a->is_null()) {
        KLOG(LogDebug, kTag) << "A not found in payload";
        return {};
    }
    const auto id = payload.find("id");
    if (id == payload.end() || id->is_null()) {
        KLOG(LogDebug, kTag) << "id not found in payload";
        return {};
    }
    // Fields that are present but no strings get past the checks above and throw at the get calls
    // below, before pinRequested_ is set or a prompt is shown.
    restartExchange();
    if (!PairingThrottle::instance().allowsAttempt() || !PairingThrottle::instance().allowsPrompt())
        return makeResponse("srp_fail", nlohmann::json::object(), false);
    pendingA_ = a->get<std::string>();
    pendingIdentity_ = id->get<std::string>();
    pinRequested_ = true;
    NotificationManager::instance().notifyHelperUI(ExtensionWords::kAskPinUser, info, clientUuid_);
    // The reply comes later, from handlePin, once the user has answered the prompt.
    return {};
}

// Continues the exchange that onStep1 left waiting. The PIN serves as the SRP password under a new
// random salt, and the verifier made from it stays in server_ without being stored.
std::string SRPAuth::handlePin(const SecureString& pin)
{
    if (pin.empty()) {
        pinRequested_ = false;
        return makeResponse("srp_user_cancelled", nlohmann::json::object(), false);
    }
    // A PIN without a request of this connection has nothing to answer.
    if (!pinRequested_)
        return {};
    // Cleared before any step that can fail, so one request accepts one PIN; a second PIN gets an
    // empty reply.
    pinRequested_ = false;
    // An "srp_paired" may have begun its own exchange while the prompt was open. Without this its
    // resumed verifier would still be checked in onSuccess for a PIN exchange.
    restartExchange();
    const auto salt = randomHex32();
    if (!salt)
        return makeResponse("srp_fail", nlohmann::json::object(), false);
    const std::string saltText(salt->c_str(), salt->size());
    // generateVerifier takes no identity, so the username has to be set before it.
    server_->setUsername(pendingIdentity_);
    const auto verifier = server_->generateVerifier(saltText, pin);
    if (!verifier || !server_->setCredentials(pendingIdentity_, saltText, *verifier))
        return makeResponse("srp_fail", nlohmann::json::object(), false);
    return step2Reply(pendingA_, saltText);
}

std::string SRPAuth::onStep3(const nlohmann::json& payload)
{
    // A missing or non-text proof is a malformed request: no reply.
    const std::string proof = payload.at("M1").get<std::string>();
    // A proof without a running exchange is refused without counting as a failed guess or closing
    // the connection.
    if (!server_->hasUsername() || server_->getB().empty())
        return makeResponse("srp_step3_fail", nlohmann::json::object(), false);
    if (server_->verifyClientProof(proof)) {
        proofVerified_ = true;
        return makeResponse("srp_step4", {{"M2", server_->getServerProof()}}, false);
    }
    // One proof per exchange: the guess is spent and the connection ends.
    PairingThrottle::instance().recordFailure();
    // The new server has none of the old credentials, so a second proof cannot be tried against
    // them.
    restartExchange();
    mustClose_ = true;
    return makeResponse("srp_step3_fail", nlohmann::json::object(), false);
}

// Decodes the hex SRP key, hashes it with SHA-512 and keeps the first kKeyBufferLength bytes. key_
// is assigned only at the end, so a failure leaves it as it was.
bool SRPAuth::deriveSessionKey()
{
    const auto hexK = server_->getSessionKey();
    if (!hexK)
        return false;
    const auto bytesK = hexToByteArray(hexK->c_str(), static_cast<std::int32_t>(hexK->size()), true);
    if (!bytesK || bytesK->length <= 0)
        return false;
    const auto digest = Crypto::sha512(bytesK->data, bytesK->length, true);
    if (!digest || digest->length < Crypto::kKeyBufferLength)
        return false;
    std::shared_ptr<SecureMemory::ByteArray> key =
        SecureMemory::copyBytes(digest->data, Crypto::kKeyBufferLength, true);
    if (!key || key->length != Crypto::kKeyBufferLength)
        return false;
    key_ = std::move(key);
    return true;
}

// Call only with resumedVerifier_ set. A new PIN pairing under the same identity draws a new
// random salt, so it does not pass for the old one.
bool SRPAuth::resumedPairingStillStored()
{
    auto& store = BrowserSRPStore::instance();
    const auto verifier = store.getVerifier(resumedIdentity_);
    return verifier && *verifier == *resumedVerifier_ && store.getSalt(resumedIdentity_) == resumedSalt_;
}

std::string SRPAuth::onSuccess(const std::string& info)
{
    if (!proofVerified_)
        return makeResponse("srp_fail", nlohmann::json::object(), false);
    // A pairing removed (or replaced) while its browser proved it is gone: only a new PIN brings it back.
    if (resumedVerifier_ && !resumedPairingStillStored()) {
        KLOG(LogInfo, kTag) << "the pairing was removed during its exchange";
        restartExchange();
        mustClose_ = true;
        return makeResponse("srp_fail", nlohmann::json::object(), false);
    }
    if (!deriveSessionKey())
        return makeResponse("srp_fail", nlohmann::json::object(), false);
    // The proof is used up: a repeated "srp_success" gets "srp_fail" until another exchange has
    // verified.
    proofVerified_ = false;
    const std::string identity = server_->getUsername();
    auto& store = BrowserSRPStore::instance();
    // No long-term key is issued here, either because none may be kept or because the identity
    // already has one.
    if (askAlways() || store.hasUser(identity)) {
        state_ = 1;
        pairedIdentity_ = identity;
        return makeResponse("srp_success_confirmed", nlohmann::json::object(), false);
    }
    // This random key replaces the PIN as the password for later connections. Only its verifier is
    // stored, and onPaired loads that verifier next time.
    const auto longTermKey = randomHex32();
    // A separate server computes the stored verifier, leaving the finished exchange in server_
    // untouched.
    KelvraSRPServer keyServer;
    keyServer.setUsername(identity);
    const std::string salt = server_->getSalt();
    const auto verifier = longTermKey ? keyServer.generateVerifier(salt, *longTermKey) : nullptr;
    // A pairing that could not be stored would fail at the next connection:
    // the extension is told now instead of being handed a key that works nowhere.
    if (!verifier || !store.addSRPAuth(identity, salt, verifier, info)) {
        // Without the stored pairing the connection is not paired, so encrypt and decrypt must
        // find no key.
        key_.reset();
        return makeResponse("srp_fail", nlohmann::json::object(), false);
    }
    state_ = 1;
    pairedIdentity_ = identity;
    // Sent encrypted because the payload carries the long-term key; the browser can already derive
    // the session key.
    return encrypt("srp_success_configured",
                   {{"id", identity}, {"key", std::string(longTermKey->c_str(), longTermKey->size())}});
}

std::string SRPAuth::makeResponse(const std::string& command, const nlohmann::json& payload, bool encrypted)
{
    return encrypted ? encrypt(command, payload) : makePlainEnvelope(command, payload);
}

std::string SRPAuth::encrypt(const std::string& command, const nlohmann::json& payload)
{
    if (!key_) {
        KLOG(LogDebug, kTag) << kNoKey;
        return {};
    }
    // Fresh for each message and passed to the cipher as hex text, not as raw bytes. The envelope
    // carries the same text, which the receiver needs to check the tag.
    const auto adata = randomBytes(Crypto::kAadLength);
    if (!adata || adata->length != Crypto::kAadLength)
        return {};
    const std::string adataHex = bytesToHexString(adata->data, adata->length);
    const std::string plaintext = compactJson(payload);
    const auto sealed = Crypto::encrypt(plaintext.data(), static_cast<std::int32_t>(plaintext.size()), key_->data,
                                        key_->length, adataHex.c_str());
    if (!sealed || sealed->length <= 0) {
        KLOG(LogDebug, kTag) << "Encryption failed:";
        return {};
    }
    return compactJson({{ExtensionWords::kAdata, adataHex},
                        {ExtensionWords::kCommand, command},
                        {ExtensionWords::kEncrypted, true},
                        {ExtensionWords::kPayload, bytesToHexString(sealed->data, sealed->length)}});
}

std::unique_ptr<SecureMemory::ByteArray> SRPAuth::decrypt(const std::string& payloadHex, const std::string& adataHex)
{
    if (!key_) {
        KLOG(LogDebug, kTag) << kNoKey;
        return nullptr;
    }
    const auto sealed = hexToByteArray(payloadHex.c_str(), static_cast<std::int32_t>(payloadHex.size()), false);
    // Input no longer than the tag holds no ciphertext.
    if (!sealed || sealed->length <= Crypto::kTagLength) {
        KLOG(LogDebug, kTag) << "Decryption failed:";
        return nullptr;
    }
    auto plain = Crypto::decrypt(sealed->data, sealed->length, key_->data, key_->length, adataHex.c_str(), true);
    // Only null is logged here. A tag that does not verify comes back as a non-null array of
    // length -1, so callers must check the length too.
    if (!plain) {
        KLOG(LogDebug, kTag) << "Decryption failed:";
    }
    return plain;
}

} // namespace Kelvra
