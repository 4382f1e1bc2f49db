/*
 * Conducts one conversation with a connected program, from the admission check to the last reply.
 * run identifies the peer, announces the verdict and reads a single request, which leads to
 * deleting the key or to releasing it. A release waits for a second frame that names the prompt,
 * then passes through consent, key store and sealing in that order, and the first step that fails
 * decides the reply. No state outlives the connection except the key file.
 */
#include "HelloSession.h"

#include "ConsentProvider.h"
#include "FrameChannel.h"
#include "HelloCipher.h"
#include "HelloEndpoint.h"
#include "HelloKeyStore.h"
#include "HelloReplies.h"
#include "PackageFolders.h"
#include "PeerIdentity.h"
#include "WorkerPool.h"

#include <iostream>

namespace Kelvra::Bridge {
namespace {

using namespace std::chrono_literals;
namespace Replies = HelloReplies;

constexpr auto RequestTimeout = 30s;
constexpr const char* KeyPrefix = "publicKey:";

enum class Purpose { GetKey, SetKey };

std::string withPayload(const char* code, const std::string& payload) { return std::string(code) + ":" + payload; }

// Results travel as requests from the helper, such as {"request": {"message": "301:NotFound"}},
// unlike sendResponse, which answers a frame of the program.
bool sendResult(FrameChannel& channel, const std::string& text)
{
    return channel.send({{"request", {{"message", text}}}});
}

bool sendResponse(FrameChannel& channel, const char* status, nlohmann::json message = nlohmann::json::object())
{
    return channel.send({{"response", {{"status", status}, {"message", std::move(message)}}}});
}

// The pointer leads into the frame, so it is valid only while the frame lives unchanged. Null
// means that a part is missing or has the wrong type.
const std::string* requestMessage(const nlohmann::json& frame)
{
    const auto request = frame.find("request");
    if (request == frame.end() || !request->is_object())
        return nullptr;
    const auto message = request->find("message");
    if (message == request->end() || !message->is_string())
        return nullptr;
    return &message->get_ref<const std::string&>();
}

// Without a storage folder this is an empty string, which HelloKeyStore answers with Failed in
// each operation.
std::string keyFolder() { return localStorageFolder().value_or(std::string()); }

void answerDelete(FrameChannel& channel)
{
    const char* text = Replies::DeleteFailed;
    switch (HelloKeyStore(keyFolder()).remove()) {
    case HelloKeyStore::Status::Ok:
        text = Replies::Deleted;
        break;
    case HelloKeyStore::Status::Missing:
        text = Replies::NothingToDelete;
        break;
    default:
        break;
    }
    // The status says that the request was handled. Whether a key was removed is told by the
    // message alone.
    sendResponse(channel, "Success", {{"message", text}});
}

// The reply texts for the purpose: error code, cancel text, success code.
struct PurposeReplies {
    const char* error;
    const char* cancelled;
    const char* done;
};

PurposeReplies repliesFor(Purpose purpose)
{
    if (purpose == Purpose::GetKey)
        return {Replies::KeyError, Replies::KeyCancelled, Replies::KeyUnlocked};
    return {Replies::SetupError, Replies::SetupCancelled, Replies::SetupDone};
}

// Sends exactly one error or cancel text when a step fails, otherwise the two texts of a sealed
// key. The purpose selects the reply codes, the prompt and whether the key is read or made.
void releaseKey(FrameChannel& channel, Purpose purpose, const std::string& peerKey, bool dark)
{
    const PurposeReplies replies = repliesFor(purpose);
    // Checked before the prompt, so the user isn't asked to approve a release that could not be
    // sealed.
    if (!isUsablePeerKey(peerKey)) {
        sendResult(channel, withPayload(replies.error, "BadPublicKey"));
        return;
    }
    const ConsentRequest request{purpose == Purpose::GetKey ? "get_hello_key" : "set_hello_key", dark};
    // Only Approved leaves the switch. The other answers reply and return before the key store is
    // touched.
    switch (askConsent(ConsentSettings::load(), request)) {
    case ConsentAnswer::Approved:
        break;
    case ConsentAnswer::Cancelled:
        sendResult(channel, replies.cancelled);
        return;
    case ConsentAnswer::Denied:
        sendResult(channel, withPayload(replies.error, "Denied"));
        return;
    case ConsentAnswer::Failed:
        sendResult(channel, withPayload(replies.error, "Failed"));
        return;
    }

    const HelloKeyStore store(keyFolder());
    SecureBuffer key;
    // GetKey never makes a key, so a missing file is reported as NotFound. SetKey replaces
    // whatever was stored.
    const auto status = purpose == Purpose::GetKey ? store.read(key) : store.create(key);
    if (status != HelloKeyStore::Status::Ok) {
        const char* reason = status == HelloKeyStore::Status::Missing  ? "NotFound"
                             : status == HelloKeyStore::Status::Unsafe ? "KeyFileUnsafe"
                                                                       : "Failed";
        sendResult(channel, withPayload(replies.error, reason));
        return;
    }
    auto sealed = sealForPeer(peerKey, key);
    if (!sealed) {
        sendResult(channel, withPayload(replies.error, "Failed"));
        return;
    }
    // The sealed key is of no use without the helper's public key, so it is sent only after that
    // one went out.
    if (sendResult(channel, withPayload(Replies::HelperPublicKey, sealed->publicKeyPem)))
        sendResult(channel, withPayload(replies.done, sealed->ciphertextHex));
}

// The first "Success" only accepts the request, and the program must then send a launch frame
// within the timeout. A timeout, a malformed frame or an unknown launch value ends the session
// without a further reply.
void answerKeyRequest(FrameChannel& channel, const std::string& peerKey, bool dark)
{
    if (!sendResponse(channel, "Success"))
        return;
    nlohmann::json frame;
    if (channel.receive(frame, RequestTimeout) != FrameChannel::Status::Message)
        return;
    const auto launch = frame.find("launch");
    if (launch == frame.end() || !launch->is_string())
        return;
    if (*launch == HelloLaunchGet)
        releaseKey(channel, Purpose::GetKey, peerKey, dark);
    else if (*launch == HelloLaunchSet)
        releaseKey(channel, Purpose::SetKey, peerKey, dark);
}

} // namespace

HelloSession::HelloSession(FileDescriptor connection, std::vector<std::string> trustedClients)
    : connection_(std::move(connection)), trustedClients_(std::move(trustedClients))
{
}

void HelloSession::run()
{
    // Must come before the descriptor is moved into the channel, which leaves connection_ empty.
    // For the same reason run can serve only once per session.
    const auto peer = peerIdentity(connection_.get());
    const bool trusted = peer && isTrustedPeer(*peer, trustedClients_);
    FrameChannel channel(std::move(connection_));
    // The hook refers to the local channel, so it is declared after it and thus destroyed before
    // it.
    StopHook hook([&channel]() { channel.shutdown(); });
    // Sent to refused programs as well, so they learn the reason before the connection ends.
    channel.send({{"open", trusted ? "Success" : "NotAuthorized"}});
    if (!trusted) {
        std::cerr << "KelvraHello: refused a connection from process " << (peer ? peer->pid : 0) << " ("
                  << (peer ? peer->executable : std::string("unknown")) << ")\n";
        return;
    }

    nlohmann::json frame;
    if (channel.receive(frame, RequestTimeout) != FrameChannel::Status::Message)
        return;
    const std::string* message = requestMessage(frame);
    if (message && *message == "delete_hello_key") {
        answerDelete(channel);
    } else if (message && message->rfind(KeyPrefix, 0) == 0) {
        // Indexing is possible here because requestMessage has already found "request" to be an
        // object. A missing or non-boolean "darktheme" counts as false.
        const auto dark = frame["request"].find("darktheme");
        // The text after the ten characters of the prefix is copied, so the key no longer depends
        // on the frame.
        answerKeyRequest(channel, message->substr(std::char_traits<char>::length(KeyPrefix)),
                         dark != frame["request"].end() && dark->is_boolean() && dark->get<bool>());
    } else {
        sendResponse(channel, "Failure");
    }
}

} // namespace Kelvra::Bridge
