/*
 * Runs one request against the helper over a fresh UNIX socket connection, in a fixed order:
 * connect, check the peer, wait for the helper's "open" frame, send the request, read the
 * response, then relay later result requests to the callback. runHelloExchange drives these steps
 * on the calling thread, while Exchange ties the channel to the callback and notes in answered_
 * whether a text went out through it. That flag decides whether a later failure must still be
 * reported. The caller's data is released right after the send, before the waits for the response
 * and the user.
 */
#include "HelloClient.h"

#include "FrameChannel.h"
#include "HelloEndpoint.h"
#include "PackageFolders.h"
#include "PeerIdentity.h"
#include "Report.h"
#include "WorkerPool.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace Kelvra::Bridge {
namespace {

using namespace std::chrono_literals;

constexpr const char* ConnectionFailed = "_uwp_conn_failed";
constexpr auto OpenTimeout = 5s;
constexpr auto ResponseTimeout = 10s;
// The helper's prompt waits for the user; after this long without a word the exchange is over.
constexpr auto ResultTimeout = 5min;

FileDescriptor connectToHelper()
{
    const auto path = helloSocketPath();
    if (!path)
        return {};
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The copy below takes size() + 1 bytes, so the NUL must fit too: with Linux's 108-byte
    // sun_path, 107 characters pass and 108 are refused.
    if (path->size() >= sizeof address.sun_path)
        return {};
    std::memcpy(address.sun_path, path->c_str(), path->size() + 1);
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.isValid() || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    return fd;
}

// Fails closed: an unknown install folder or unreadable peer credentials count as "not the
// helper".
bool isHelperPeer(int fd)
{
    const auto location = installedLocation();
    const auto peer = peerIdentity(fd);
    return location && peer && isTrustedPeer(*peer, {*location + "/" + HelloHelperProgram});
}

// Returns frame[outer][key] without throwing on a misshapen frame, because find() gives end() on a
// value that is not an object. The pointer leads into the frame and is valid only while that frame
// lives unchanged.
const nlohmann::json* stringEntry(const nlohmann::json& frame, const char* outer, const char* key)
{
    const auto part = frame.find(outer);
    if (part == frame.end() || !part->is_object())
        return nullptr;
    const auto entry = part->find(key);
    if (entry == part->end() || !entry->is_string())
        return nullptr;
    return &*entry;
}

nlohmann::json requestFrame(HelloOperation operation, const SecureBuffer& data, bool dark)
{
    if (operation == HelloOperation::DeleteKey)
        return {{"request", {{"message", "delete_hello_key"}}}};
    std::string message = "publicKey:";
    message.append(data.chars(), data.size());
    nlohmann::json frame = {{"request", {{"message", message}, {"darktheme", dark}}}};
    // The frame holds its own copy by now; wipeRequest clears that one after the send.
    wipe(message);
    return frame;
}

void wipeRequest(nlohmann::json& frame)
{
    // get_ptr reaches the string stored inside the frame; get() would hand back a copy, and only
    // the copy would be wiped.
    if (auto* message = frame["request"]["message"].get_ptr<std::string*>())
        wipe(*message);
}

class Exchange {
public:
    Exchange(FrameChannel& channel, hostbridge_callback callback) : channel_(channel), callback_(callback) {}

    // Reports result requests until a response arrives; false when none came.
    bool awaitResponse(nlohmann::json& response)
    {
        for (;;) {
            nlohmann::json frame;
            // The limit is passed anew for each frame, so result requests that come first prolong
            // the total wait.
            if (channel_.receive(frame, ResponseTimeout) != FrameChannel::Status::Message)
                return false;
            if (frame.contains("response") && frame["response"].is_object()) {
                response = std::move(frame["response"]);
                return true;
            }
            forwardResult(frame);
        }
    }

    // Reports result requests until the helper closes the service or goes silent.
    void forwardResultsUntilClosed()
    {
        for (;;) {
            nlohmann::json frame;
            if (channel_.receive(frame, ResultTimeout) != FrameChannel::Status::Message)
                return;
            forwardResult(frame);
        }
    }

    void reportText(const std::string& text)
    {
        answered_ = true;
        report(callback_, HOSTBRIDGE_CODE_HELLO, text);
    }
    bool answered() const { return answered_; }

private:
    void forwardResult(const nlohmann::json& frame)
    {
        if (const auto* message = stringEntry(frame, "request", "message"))
            reportText(message->get_ref<const std::string&>());
    }

    FrameChannel& channel_;
    hostbridge_callback callback_;
    bool answered_ = false;
};

} // namespace

void runHelloExchange(HelloOperation operation, SecureBuffer data, bool dark, hostbridge_callback callback)
{
    FileDescriptor fd = connectToHelper();
    if (!fd.isValid() || !isHelperPeer(fd.get())) {
        report(callback, HOSTBRIDGE_CODE_HELLO, ConnectionFailed);
        return;
    }
    FrameChannel channel(std::move(fd));
    // Declared after channel and so destroyed before it: the hook is removed while the reference
    // it captured is still valid.
    StopHook hook([&channel]() { channel.shutdown(); });
    Exchange exchange(channel, callback);

    nlohmann::json opened;
    // A missing "open" key yields the null default, which differs from "Success" and so counts as
    // a failure.
    const bool open = channel.receive(opened, OpenTimeout) == FrameChannel::Status::Message &&
                      opened.value("open", nlohmann::json()) == "Success";
    if (!open) {
        report(callback, HOSTBRIDGE_CODE_HELLO, ConnectionFailed);
        return;
    }

    nlohmann::json request = requestFrame(operation, data, dark);
    const bool sent = channel.send(request);
    // Both copies go whether or not the send worked; assigning an empty buffer wipes the old bytes
    // through release().
    wipeRequest(request);
    data = SecureBuffer();
    nlohmann::json response;
    if (!sent || !exchange.awaitResponse(response)) {
        // awaitResponse may already have relayed a result before it failed, and then no failure
        // text may follow it.
        if (!exchange.answered())
            report(callback, HOSTBRIDGE_CODE_HELLO, ConnectionFailed);
        return;
    }
    const auto responseStatus = response.find("status");
    if (responseStatus == response.end() || *responseStatus != "Success")
        return;

    if (operation == HelloOperation::DeleteKey) {
        // The text sits one level down: {"status": "Success", "message": {"message": "done"}}
        // reports "done". Without it the failure text is the answer.
        const auto* message = stringEntry(response, "message", "message");
        exchange.reportText(message ? message->get<std::string>() : ConnectionFailed);
    } else {
        const nlohmann::json launch = {
            {"launch", operation == HelloOperation::GetKey ? HelloLaunchGet : HelloLaunchSet}};
        if (!channel.send(launch)) {
            if (!exchange.answered())
                report(callback, HOSTBRIDGE_CODE_HELLO, ConnectionFailed);
            return;
        }
    }
    exchange.forwardResultsUntilClosed();
    // Reached with no answer when get or set was launched but the connection ended or timed out
    // before a result came.
    if (!exchange.answered())
        report(callback, HOSTBRIDGE_CODE_HELLO, ConnectionFailed);
}

} // namespace Kelvra::Bridge
