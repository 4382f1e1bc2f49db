#pragma once

#include "utils/SecureString.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Kelvra {

class IExtensionListener;
class SRPAuth;
struct PeerInfo;

// One connected browser extension: the checks of who is at the other end,
// the pairing, and once paired the decryption of its requests, which go to
// the extension command processor (or to a request handler installed in its
// place). Every operation runs on the listener's thread; other threads reach
// a client through ExtensionServer, which posts their calls there.
class ExtensionClient : public std::enable_shared_from_this<ExtensionClient> {
public:
    enum class ClientState : int32_t { Connected = 1, Verified = 2, Paired = 3 };
    // What handles a decrypted request: the reply text, empty for none.
    using RequestHandler =
        std::function<std::string(ExtensionClient& client, const std::string& command, const nlohmann::json& payload)>;

    ExtensionClient(std::string connectionId, IExtensionListener* listener, std::shared_ptr<PeerInfo> peer);
    ~ExtensionClient();
    ExtensionClient(const ExtensionClient&) = delete;
    ExtensionClient& operator=(const ExtensionClient&) = delete;

    const std::string& connectionId() const { return connectionId_; }
    ClientState state() const { return state_; }
    std::string pairedIdentity() const;
    // The stored pairing this connection is paired under or is proving right now; empty for none.
    std::string storedPairing() const;

    std::string buildGreeting() const;
    std::string processMessage(const std::string& message);

    // Answers of the assistant window.
    void handlePin(const SecureString& pin);
    void browserVerified();
    void handleUnlockResult(bool unlocked);

    // Encrypted, with the last request's "uuid" and "tabID"; false when nothing was queued.
    bool sendMessage(const std::string& command, const nlohmann::json& payload);
    bool sendMessage(const std::string& text);
    void sendAndClose(const std::string& text);
    void sendDisconnect();
    // "disconnect", then the connection closes.
    void endSession();
    std::string browserInfoJson() const;
    std::string browserPath() const;

    // A save request held while the application is locked, replayed after the unlock.
    void holdSave(const std::string& command, const nlohmann::json& payload);
    // The next message sent carries "action_response": "input_icon_clicked".
    void markInputIconClicked() { inputIconClicked_ = true; }

private:
    std::string processVerifyMessage(const std::string& message);
    std::string processUnlockedMessage(const std::string& message);
    std::string processUnlockedDecrypted(const std::string& command, const nlohmann::json& payload);
    std::string processPairing(const std::string& message);
    std::string processOldProtocol(const std::string& message);
    std::string refuseBrowser(int code, nlohmann::json result, bool close);
    std::string plain(const std::string& command, const nlohmann::json& payload) const;
    void holdForUnlock(const std::string& message);
    // Whether the assistant may be shown a page for this connection now.
    bool mayPrompt();
    // The fire wall's verdict on the peer's process, taken while the getters are held off.
    nlohmann::json validatePeer();
    bool passesBrowserCheckUnasked();
    // A web filter between browser and program: told to the user once it passed the process checks.
    std::string reportBlocker(const std::string& message);
    bool isCheckedBlocker();
    std::string refuseTooDeep();
    void closeAfterFailedProof();

    std::string connectionId_;
    IExtensionListener* listener_;
    std::unique_ptr<SRPAuth> pairing_;
    ClientState state_ = ClientState::Connected;
    std::shared_ptr<PeerInfo> peer_;
    // Guards the peer's process facts between the checks (listener thread) and the getters.
    mutable std::mutex peerMutex_;
    std::string pendingMessage_;
    nlohmann::json pendingSavePayload_;
    std::string pendingSaveCommand_;
    nlohmann::json requestUuid_;
    nlohmann::json requestTabId_;
    bool inputIconClicked_ = false;
    std::string pendingVerificationMessage_;
};

} // namespace Kelvra
