/*
 * Takes one extension connection from unknown peer to paired client and answers its messages.
 * processMessage is the entry: until pairing it repeats the user check on each message, then it
 * branches on the application state and on state_, which processVerifyMessage moves from Connected
 * to Verified and processPairing from there to Paired. Replies are returned as text, an empty
 * string meaning none. What must wait for the user sits in one-slot fields, which browserVerified
 * and handleUnlockResult take up again when the answer arrives. peerMutex_ guards the peer's
 * details while the checks fill them in.
 */
#include "extension/ExtensionClient.h"

#include "extension/BrowserFireWall.h"
#include "extension/BrowserSRPStore.h"
#include "extension/ExtensionCommandProcessor.h"
#include "extension/ExtensionMessage.h"
#include "extension/ExtensionServer.h"
#include "extension/IExtensionListener.h"
#include "extension/OldExtensionProtocol.h"
#include "extension/PairingThrottle.h"
#include "extension/PeerInfo.h"
#include "extension/SRPAuth.h"
#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "utils/Config.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

namespace Kelvra {

namespace {

constexpr const char* kTag = "ExtensionClient";
constexpr const char* kBlockerProcess = "swi_fc.exe";

// Application states of the command layer.
enum : int {
    // These numbers go out unchanged as "vault_state" in the greeting, so renumbering them changes
    // what the extension receives.
    NotConfigured = 0,
    ClosedPrimary = 1,
    NoVault = 2,
    Open = 3,
    LockedOpen = 4,
    LockedClosed = 5,
    LockedPin = 6
};

// The commands that may raise the unlock page while the application is locked.
bool isActionCommand(const std::string& command)
{
    return command == ExtensionWords::kBrowserActionClick || command == ExtensionWords::kShortcutPressed;
}

std::string commandOf(const nlohmann::json& message)
{
    const auto it = message.find(ExtensionWords::kCommand);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int appState() { return ExtensionServer::getInstance().applicationState(); }

int32_t primaryInt(const char* key, int32_t fallback)
{
    return SecureSettings::instance().intForKey(key, fallback, ExtensionWords::kPrimaryVault);
}

void tellAssistant(const char* name, const std::string& data, const std::string& clientUuid)
{
    NotificationManager::instance().notifyHelperUI(name, data, clientUuid);
}

} // namespace

// pairing_ is built from the member because the parameter has been moved from by then. Members are
// initialized in declaration order, so connectionId_ must stay declared ahead of pairing_.
ExtensionClient::ExtensionClient(std::string connectionId, IExtensionListener* listener, std::shared_ptr<PeerInfo> peer)
    : connectionId_(std::move(connectionId)), listener_(listener), pairing_(std::make_unique<SRPAuth>(connectionId_)),
      peer_(std::move(peer))
{
}

// Defined here, where SRPAuth is a complete type, as deleting the object behind pairing_ requires.
ExtensionClient::~ExtensionClient() = default;

std::string ExtensionClient::pairedIdentity() const { return pairing_->pairedIdentity(); }

std::string ExtensionClient::storedPairing() const { return pairing_->storedPairing(); }

std::string ExtensionClient::plain(const std::string& command, const nlohmann::json& payload) const
{
    return makePlainEnvelope(command, payload);
}

// "primary_loaded" is false just for ClosedPrimary and LockedClosed: state 5 gives false, state 6
// gives true.
std::string ExtensionClient::buildGreeting() const
{
    const int state = appState();
    const Config& config = Config::getInstance();
    const std::string version = config.getAppVersion();
    const std::string os = config.getOsName();
    return plain(ExtensionWords::kGreetings,
                 {{"result", "success"},
                  {"message", "greetings"},
                  {"version", version.empty() ? "6.0.0" : version},
                  {"min_supported_extension", "6.0.0"},
                  {"os", os.empty() ? "Unknown OS" : os},
                  {"primary_loaded", !(state == ClosedPrimary || state == LockedClosed)},
                  {"vault_state", state},
                  {ExtensionWords::kAutosaveNewLogin, primaryInt(ExtensionWords::kAutosaveNewLogin, 1) != 0}});
}

std::string ExtensionClient::browserInfoJson() const
{
    std::lock_guard<std::mutex> lock(peerMutex_);
    if (!peer_)
        return {};
    return compactJson({{"name", peer_->processName}, {"path", peer_->processPath}, {"pid", peer_->processId}});
}

std::string ExtensionClient::browserPath() const
{
    std::lock_guard<std::mutex> lock(peerMutex_);
    return peer_ ? peer_->processPath : std::string();
}

// One message is held at a time, a newer one replacing the older. It is kept even when mayPrompt
// refuses the page, so a later unlock still replays it through handleUnlockResult.
void ExtensionClient::holdForUnlock(const std::string& message)
{
    pendingMessage_ = message;
    if (mayPrompt())
        tellAssistant(ExtensionWords::kRequestFirstUnlock, "{}", connectionId_);
}

// The throttle is not consulted for a paired connection. Callers ask last, once their other
// conditions for showing a page hold.
bool ExtensionClient::mayPrompt()
{
    // An unpaired connection shows the user no more pages than pairing attempts are allowed.
    if (state_ == ClientState::Paired || PairingThrottle::instance().allowsPrompt())
        return true;
    KLOG(LogInfo, kTag) << "no page for" << connectionId_ << ": too many requests of unpaired connections";
    return false;
}

// Needs a non-null peer_. The lock is taken here, so a caller must not already hold peerMutex_,
// which is not recursive.
nlohmann::json ExtensionClient::validatePeer()
{
    std::lock_guard<std::mutex> lock(peerMutex_);
    return BrowserFireWall::startValidation(*peer_);
}

// Reaches the same verdict as processVerifyMessage but leaves state_ alone, sends nothing and asks
// nobody. Past Connected the check has already been passed.
bool ExtensionClient::passesBrowserCheckUnasked()
{
    if (state_ != ClientState::Connected)
        return true;
    if (primaryInt(ExtensionWords::kAllowOnlyVerifiedBrowser, 1) == 0)
        return BrowserFireWall::isKnownExtensionOrigin(peer_->origin);
    const nlohmann::json result = validatePeer();
    // A result without a code reads as 7, NotVerified, so it still needs a match among the allowed
    // browsers.
    const int code = result.value(ExtensionWords::kCode, 7);
    return code == BrowserFireWall::Verified ||
           (code == BrowserFireWall::NotVerified &&
            BrowserFireWall::isAllowedBrowser(result, BrowserSRPStore::instance().getAllowedBrowsers()));
}

bool ExtensionClient::isCheckedBlocker()
{
    if (primaryInt(ExtensionWords::kAllowOnlyVerifiedBrowser, 1) == 0)
        return BrowserFireWall::isKnownExtensionOrigin(peer_->origin);
    const nlohmann::json result = validatePeer();
    // The filter is no browser, so the browser table never names it: a system program of this
    // user that carries a known extension's origin is all it can prove.
    const int code = result.value(ExtensionWords::kCode, 7);
    // Codes 1 to 4, which stand for no process, unknown origin, no signature and another session,
    // fail here.
    return code == BrowserFireWall::Verified || code == BrowserFireWall::NotVerified;
}

std::string ExtensionClient::reportBlocker(const std::string& message)
{
    pendingVerificationMessage_ = message;
    // Any program can take the filter's name: the page, and its share of the page limit, only after the checks.
    if (isCheckedBlocker() && mayPrompt())
        tellAssistant(ExtensionWords::kExtensionBlockerProcess,
                      compactJson({{"path", peer_->processPath}, {"process_name", peer_->processName}}), connectionId_);
    return {};
}

std::string ExtensionClient::refuseTooDeep()
{
    // Copying such a value would overflow the stack; no browser sends one.
    KLOG(LogInfo, kTag) << "message nested deeper than" << kMaxJsonDepth << "levels, closing" << connectionId_;
    listener_->closeConnection(connectionId_);
    return {};
}

// Runs its gates in a fixed order: nesting depth, user, process name, old protocol, application
// state, client state. processVerifyMessage calls back into it after setting Verified, and that
// second pass cannot return to verification because state_ is no longer Connected.
std::string ExtensionClient::processMessage(const std::string& message)
{
    if (jsonNestsDeeperThan(message))
        return refuseTooDeep();
    // Parsing without exceptions yields a discarded value for text that is not JSON. That is no
    // error yet, since an old extension's message looks like this and is sorted out below.
    nlohmann::json parsed = nlohmann::json::parse(message, nullptr, false);
    const bool envelope = !parsed.is_discarded() && parsed.is_object();
    if (!envelope && state_ == ClientState::Paired)
        return {};
    const std::string command = envelope ? commandOf(parsed) : std::string();
    if (state_ != ClientState::Paired) {
        // The user check comes first, also for old extensions: their key is no proof of anything.
        bool differentUser = true;
        {
            // The checks fill in the peer's process; other threads read it through the getters.
            std::lock_guard<std::mutex> lock(peerMutex_);
            differentUser = BrowserFireWall::isDifferentUser(*peer_);
        }
        KLOG(LogDebug, kTag) << "process" << peer_->processName << "different user" << differentUser;
        if (differentUser) {
            KLOG(LogInfo, "Kelvra Browser Extension Server")
                << "Received request from browser extension running in different user.";
            sendMessage(plain(ExtensionWords::kDifferentUser, {{ExtensionWords::kPort, peer_->peerPort},
                                                               {ExtensionWords::kServerPort, listener_->getPort()}}));
            sendAndClose(ExtensionWords::kDisconnect);
            return {};
        }
        // Relies on the user check above having filled in the process name, so it cannot move
        // ahead of it.
        if (peer_->processName == kBlockerProcess)
            return reportBlocker(message);
        if (!envelope)
            return processOldProtocol(message);
    }
    const int application = appState();
    KLOG(LogDebug, kTag) << "application state" << application << "client state" << static_cast<int>(state_);
    if (application == NoVault)
        return plain(ExtensionWords::kVaultNotExists, {{ExtensionWords::kActionResponse, command}});
    // Applies to paired connections too: apart from the unlock request, commands get the "not
    // opened" reply.
    if (application == ClosedPrimary) {
        if (command == ExtensionWords::kRequestFirstUnlock) {
            // Only a checked browser may ask for the unlock window.
            if (state_ == ClientState::Connected)
                return processVerifyMessage(message);
            if (mayPrompt())
                tellAssistant(ExtensionWords::kRequestFirstUnlock, "{}", connectionId_);
            return {};
        }
        return plain(ExtensionWords::kPrimaryVaultNotOpened, nlohmann::json::object());
    }
    switch (state_) {
    case ClientState::Connected:
        return processVerifyMessage(message);
    case ClientState::Verified:
        // Pairing needs the open application. In other states an action command is held for the
        // unlock and the rest is dropped without a reply.
        if (application == Open)
            return processPairing(message);
        if (isActionCommand(command))
            holdForUnlock(message);
        return {};
    case ClientState::Paired:
        if (application == Open)
            return processUnlockedMessage(message);
        if (application == LockedOpen || application == LockedClosed || application == LockedPin) {
            if (isActionCommand(command)) {
                holdForUnlock(message);
                return {};
            }
            // Both commands pass while locked, but processUnlockedDecrypted exempts just the save;
            // a duplicate check gets its "App is locked." error.
            if (command == ExtensionWords::kSaveItem || command == ExtensionWords::kCheckDuplicate)
                return processUnlockedMessage(message);
            return {};
        }
        // What remains here is NotConfigured, where the message is held whatever its command.
        holdForUnlock(message);
        return {};
    }
    return {};
}

std::string ExtensionClient::processOldProtocol(const std::string& message)
{
    const std::string plaintext = OldExtensionProtocol::decrypt(message);
    KLOG(LogDebug, kTag) << "old protocol message of" << static_cast<uint64_t>(plaintext.size()) << "bytes";
    if (plaintext.empty())
        return {};
    // The depth test in processMessage saw the encrypted text, so the decrypted text needs its own
    // before it is parsed.
    if (jsonNestsDeeperThan(plaintext))
        return refuseTooDeep();
    bool warn = false;
    std::string reply = OldExtensionProtocol::reply(plaintext, &warn);
    // The old extensions' key is in every copy of the program: the warning goes
    // only to a browser that passed the process check, and not at will.
    if (warn && passesBrowserCheckUnasked() && mayPrompt())
        tellAssistant(ExtensionWords::kOldExtensionWarning, plaintext, connectionId_);
    return reply;
}

// The reply is returned even when the proof failed, and for that reason the close is posted
// instead of made here.
std::string ExtensionClient::processPairing(const std::string& message)
{
    std::string reply = pairing_->process(message, browserInfoJson());
    if (pairing_->state() == 1)
        state_ = ClientState::Paired;
    if (pairing_->mustClose())
        closeAfterFailedProof();
    return reply;
}

void ExtensionClient::closeAfterFailedProof()
{
    // The reply is queued first; the close follows it on the wire.
    IExtensionListener* listener = listener_;
    const std::string id = connectionId_;
    // The task captures the listener and a copy of the id, not this, so it does not depend on the
    // client still existing when it runs.
    listener->post([listener, id] { listener->closeConnection(id); });
}

// With close set, the refusal is sent here and the return value is empty, so it does not go out
// twice. Without it the text is returned for the caller to send and the connection stays open.
std::string ExtensionClient::refuseBrowser(int code, nlohmann::json result, bool close)
{
    result[ExtensionWords::kPath] = peer_->processPath;
    result[ExtensionWords::kOrigin] = peer_->origin;
    result[ExtensionWords::kPort] = peer_->peerPort;
    result[ExtensionWords::kServerPort] = listener_->getPort();
    const std::string text =
        plain(ExtensionWords::kBrowserNotTrusted,
              {{ExtensionWords::kCode, code}, {ExtensionWords::kLogs, {{ExtensionWords::kBrowser, result}}}});
    if (!close)
        return text;
    // Only an unknown origin closes here, and such a connection never raised a page: hiding the
    // window would close the user's own search, at the will of any web page.
    sendAndClose(text);
    return {};
}

// Decides whether a Connected peer may go on. Success sets Verified and passes the same message to
// processMessage, so the extension need not repeat it; otherwise the peer is refused, closed or
// left waiting for the user.
std::string ExtensionClient::processVerifyMessage(const std::string& message)
{
    if (primaryInt(ExtensionWords::kAllowOnlyVerifiedBrowser, 1) == 0) {
        // Without the signature rule the origin still has to be one of ours.
        if (!BrowserFireWall::isKnownExtensionOrigin(peer_->origin)) {
            KLOG(LogInfo, kTag) << "Browser extension origin invalid.";
            return refuseBrowser(BrowserFireWall::UnknownOrigin, {{ExtensionWords::kCode, 2}}, true);
        }
        state_ = ClientState::Verified;
        return processMessage(message);
    }
    nlohmann::json result = validatePeer();
    const int code = result.value(ExtensionWords::kCode, 7);
    KLOG(LogDebug, kTag) << "validation code" << code;
    switch (code) {
    case BrowserFireWall::Verified:
        KLOG(LogInfo, kTag) << "Browser extension validation succeded.";
        state_ = ClientState::Verified;
        return processMessage(message);
    case BrowserFireWall::NotVerified: {
        KLOG(LogInfo, kTag) << "Browser extension validation failed.";
        auto& store = BrowserSRPStore::instance();
        // An earlier permission counts by matching certificates, so the user is not asked again.
        if (BrowserFireWall::isAllowedBrowser(result, store.getAllowedBrowsers())) {
            state_ = ClientState::Verified;
            return processMessage(message);
        }
        // At -3, the third refusal of a new path, the browser is turned away without asking; at -2
        // the user is still asked.
        if (store.getFailtCountForBrowserPath(peer_->processPath) < -2) {
            nlohmann::json browser = result;
            browser[ExtensionWords::kPath] = peer_->processPath;
            sendMessage(
                plain(ExtensionWords::kBrowserNotTrusted,
                      {{ExtensionWords::kCode, 7}, {ExtensionWords::kLogs, {{ExtensionWords::kBrowser, browser}}}}));
            sendDisconnect();
            listener_->closeConnection(connectionId_);
            return {};
        }
        // Over the limit the message is dropped, not held, and the connection stays Connected, so
        // a later message can try again.
        if (!mayPrompt())
            return {};
        // Stored before the assistant is told, so that browserVerified finds the message when the
        // answer comes.
        pendingVerificationMessage_ = message;
        result[ExtensionWords::kPid] = peer_->processId;
        result[ExtensionWords::kPath] = peer_->processPath;
        result[ExtensionWords::kName] = peer_->processName;
        tellAssistant(ExtensionWords::kAskBrowserVerification, compactJson(result), connectionId_);
        return {};
    }
    case BrowserFireWall::OtherSession:
        // The same condition as the different-user gate, and closed the same way.
        sendMessage(plain(ExtensionWords::kDifferentUser, {{ExtensionWords::kPort, peer_->peerPort},
                                                           {ExtensionWords::kServerPort, listener_->getPort()}}));
        sendAndClose(ExtensionWords::kDisconnect);
        return {};
    case BrowserFireWall::UnknownOrigin:
        KLOG(LogInfo, kTag) << "Browser extension origin invalid.";
        return refuseBrowser(code, result, true);
    // NoProcess and NoSignature end here. The connection stays open and Connected, so its next
    // message is validated afresh.
    default:
        KLOG(LogInfo, kTag) << "Browser extension validation failed.";
        return refuseBrowser(code, result, false);
    }
}

// Opens the envelope of a paired client and handles its content. A missing payload or adata makes
// at() throw, which the catch below turns into no reply.
std::string ExtensionClient::processUnlockedMessage(const std::string& message)
{
    if (message.empty())
        return {};
    try {
        const nlohmann::json parsed = nlohmann::json::parse(message);
        const auto encrypted = parsed.find(ExtensionWords::kEncrypted);
        // The flag must be a JSON true; a missing flag, false or the string "true" gets the
        // request to use SRP.
        if (encrypted == parsed.end() || !encrypted->is_boolean() || !encrypted->get<bool>())
            return plain(ExtensionWords::kUseSrp, nlohmann::json::object());
        const auto plaintext = pairing_->decrypt(parsed.at(ExtensionWords::kPayload).get<std::string>(),
                                                 parsed.at(ExtensionWords::kAdata).get<std::string>());
        if (!plaintext || plaintext->length < 1) {
            KLOG(LogDebug, kTag) << "decryption failed";
            return plain(ExtensionWords::kDecryptionFailed, nlohmann::json::object());
        }
        // The outer check saw the encrypted payload as one flat string, so nesting inside it shows
        // up only now.
        if (jsonNestsDeeperThan(reinterpret_cast<const char*>(plaintext->data), static_cast<size_t>(plaintext->length)))
            return refuseTooDeep();
        const nlohmann::json payload =
            nlohmann::json::parse(reinterpret_cast<const char*>(plaintext->data),
                                  reinterpret_cast<const char*>(plaintext->data) + plaintext->length);
        // The uuid and tab id are kept for the next sendMessage with a payload, which copies them
        // into its reply. An absent one is stored as JSON null, so an earlier request's value does
        // not linger.
        const auto uuid = payload.find(ExtensionWords::kUuid);
        requestUuid_ = uuid != payload.end() ? *uuid : nlohmann::json();
        const auto tab = payload.find(ExtensionWords::kTabId);
        requestTabId_ = tab != payload.end() ? *tab : nlohmann::json();
        return processUnlockedDecrypted(commandOf(parsed), payload);
    } catch (const std::exception& e) {
        // The exception's text may quote decrypted data: only its kind is logged.
        KLOG(LogDebug, kTag) << "request not handled:"
                             << (dynamic_cast<const nlohmann::json::exception*>(&e) ? "json error" : "error");
        return {};
    }
}

std::string ExtensionClient::processUnlockedDecrypted(const std::string& command, const nlohmann::json& payload)
{
    KLOG(LogDebug, kTag) << "ExtensionClient::processUnlockedDecrypted " << command << " : " << connectionId_ << " : "
                         << peer_->peerAddress;
    // A save passes even while locked, so that the handler can deal with it; holdSave is there to
    // keep one until the unlock.
    if (appState() != Open && command != ExtensionWords::kSaveItem)
        return compactJson({{"error", "App is locked."}, {"error_code", -1}, {"success", false}});
    if (command == ExtensionWords::kInputIconClicked)
        inputIconClicked_ = true;
    // An installed handler replaces the command processor entirely: there is no fallback when it
    // returns an empty string.
    if (const RequestHandler handler = ExtensionServer::getInstance().requestHandler())
        return handler(*this, command, payload);
    return ExtensionCommandProcessor::getInstance().processCommand(*this, command, payload);
}

void ExtensionClient::handlePin(const SecureString& pin)
{
    // An empty PIN stands for the user's cancel and does not reach pairing_.
    if (pin.empty()) {
        sendMessage(plain(ExtensionWords::kSrpUserCancelled, nlohmann::json::object()));
        return;
    }
    sendMessage(pairing_->handlePin(pin));
}

void ExtensionClient::browserVerified()
{
    // Copied and cleared first, because processVerifyMessage may store the message again when it
    // has to ask once more; clearing afterwards would lose it.
    const std::string message = pendingVerificationMessage_;
    pendingVerificationMessage_.clear();
    if (!message.empty())
        sendMessage(processVerifyMessage(message));
}

void ExtensionClient::holdSave(const std::string& command, const nlohmann::json& payload)
{
    pendingSaveCommand_ = command;
    pendingSavePayload_ = payload;
}

// Continues what waited for the unlock, the held message ahead of the held save. If both are
// present the save stays for a later unlock. A cancel drops the message.
void ExtensionClient::handleUnlockResult(bool unlocked)
{
    const std::string pending = pendingMessage_;
    pendingMessage_.clear();
    if (!unlocked) {
        // A held save stays for the next unlock.
        sendMessage(plain(ExtensionWords::kFirstUnlockCancelled, nlohmann::json::object()));
        return;
    }
    if (!pending.empty()) {
        // Goes through processMessage and not straight to the handler, so the state and user
        // checks apply to the present situation.
        sendMessage(processMessage(pending));
        return;
    }
    if (!pendingSavePayload_.is_null() && !pendingSavePayload_.empty()) {
        const std::string command = pendingSaveCommand_;
        // Moved out and reset before the call, so a handler that calls holdSave again does not
        // have its new entry wiped.
        const nlohmann::json payload = std::move(pendingSavePayload_);
        pendingSavePayload_ = nullptr;
        pendingSaveCommand_.clear();
        // This call bypasses processUnlockedMessage and its catch, so exceptions must be stopped
        // here.
        try {
            processUnlockedDecrypted(command, payload);
        } catch (const std::exception&) {
            KLOG(LogDebug, kTag) << "the held save was not handled";
        }
        return;
    }
    sendMessage(plain(ExtensionWords::kFirstUnlockSuccess, nlohmann::json::object()));
}

// Marks a copy of the payload as the answer to the last request. The marks are cleared after one
// use: a second message for the same request carries no uuid, tab id or action response.
bool ExtensionClient::sendMessage(const std::string& command, const nlohmann::json& payload)
{
    nlohmann::json copy = payload;
    if (!requestUuid_.is_null())
        copy[ExtensionWords::kUuid] = requestUuid_;
    if (!requestTabId_.is_null())
        copy[ExtensionWords::kTabId] = requestTabId_;
    if (inputIconClicked_)
        copy[ExtensionWords::kActionResponse] = ExtensionWords::kInputIconClicked;
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionClient::sendMessage";
    const std::string text = pairing_->makeResponse(command, copy, true);
    requestUuid_ = nullptr;
    requestTabId_ = nullptr;
    inputIconClicked_ = false;
    return sendMessage(text);
}

// An empty text means that there is nothing to send and gives false, which lets callers pass the
// result of processMessage straight in.
bool ExtensionClient::sendMessage(const std::string& text)
{
    KLOG(LogDebug, kTag) << "Kelvra::ExtensionClient::sendMessage";
    return !text.empty() && listener_->sendMessage(connectionId_, text);
}

// The order matters: the text, then a disconnect envelope, then the close, after which the peer
// could receive neither.
void ExtensionClient::sendAndClose(const std::string& text)
{
    listener_->sendMessage(connectionId_, text);
    sendDisconnect();
    listener_->closeConnection(connectionId_);
}

void ExtensionClient::sendDisconnect() { sendMessage(plain(ExtensionWords::kDisconnect, nlohmann::json::object())); }

void ExtensionClient::endSession()
{
    sendDisconnect();
    listener_->closeConnection(connectionId_);
}

} // namespace Kelvra
