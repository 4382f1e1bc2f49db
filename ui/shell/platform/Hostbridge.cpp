/*
 * Drives an optional native library for biometric unlock and turns its C callbacks into Qt
 * signals. If loading or initialising fails, initialized_ stays false and requests do not reach
 * the library. Calls go through callWithTimeout, so a hanging library holds the caller only up to
 * the limit, and awaitReply then starts the wait for the answer. The answer arrives on a thread of
 * the library, is queued to the receiver's thread and ends in handleConsentResult or, parsed by
 * parseHelloReply, in handleHelloKeyResult.
 */
#include "shell/platform/Hostbridge.h"

#include "shell/platform/BoundedCall.h"
#include "shell/platform/HelloReply.h"
#include "utils/Log.h"

#include <hostbridge/Hostbridge.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

#include <atomic>

// The exports that are called here. The pointers stay null until loadLibrary has found every name,
// so initialized_ must be checked before one is used.
struct HostbridgeExports {
    initialize_foundation_fn initializeFoundation = nullptr;
    deallocate_object_fn deallocateObject = nullptr;
    is_windows_hello_supported_fn isWindowsHelloSupported = nullptr;
    start_user_authentication_fn startUserAuthentication = nullptr;
    hello_key_fn getHelloKey = nullptr;
};

namespace {

// The wrapper that hears the library's callbacks, and how the library takes back its texts.
std::atomic<Hostbridge*> callbackReceiver{nullptr};
// Kept apart from the receiver and not cleared by the destructor, so a text that arrives after the
// wrapper is gone can still be given back.
std::atomic<deallocate_object_fn> deallocateText{nullptr};

// Runs on a thread of the library: the text is copied and handed back at once.
extern "C" void genericMessagesCallback(int type, const char* data, int length)
{
    const QString text = data && length > 0 ? QString::fromUtf8(data, length) : QString();
    if (deallocate_object_fn release = deallocateText.load())
        release(const_cast<char*>(data));
    Hostbridge* receiver = callbackReceiver.load();
    if (!receiver)
        return;
    switch (type) {
    case HOSTBRIDGE_CODE_CONSENT:
    case HOSTBRIDGE_CODE_CONSENT_ERROR:
        // Queued, so the handler runs on the receiver's own thread and not on the library's. The
        // handlers are found by name at run time, so renaming one breaks the call without a
        // compile error.
        QMetaObject::invokeMethod(receiver, "handleConsentResult", Qt::QueuedConnection, Q_ARG(QString, text));
        break;
    case HOSTBRIDGE_CODE_HELLO:
        // The reply after the code can carry the hello secret: only the code is logged.
        KLOG(Kelvra::LogInfo, "hostbridge") << "FULL_TIME_HELLO:" << text.section(QLatin1Char(':'), 0, 0).toStdString();
        QMetaObject::invokeMethod(receiver, "handleHelloKeyResult", Qt::QueuedConnection, Q_ARG(QString, text));
        break;
    default:
        KLOG(Kelvra::LogInfo, "hostbridge")
            << "genericMessagesCallback" << text.section(QLatin1Char(':'), 0, 0).toStdString();
    }
}

// Every export must be present, though only some are called.
const char* const exportNames[] = {"initialize_foundation",     "get_localstorage_path",  "get_localcache_path",
                                   "get_startup_state",         "change_startup_state",   "is_windows_hello_supported",
                                   "start_user_authentication", "get_hello_key",          "set_hello_key",
                                   "delete_hello_key",          "get_installed_location", "deallocate_object"};

} // namespace

Hostbridge* Hostbridge::instance()
{
    // Created on first use, which must come after the QCoreApplication exists, since the folder is
    // taken from it. It has no parent and is not deleted here.
    static Hostbridge* bridge = new Hostbridge(QCoreApplication::applicationDirPath());
    return bridge;
}

Hostbridge::Hostbridge(const QString& folder, QObject* parent)
    : QObject(parent), exports_(std::make_unique<HostbridgeExports>()), replyTimer_(new QTimer(this))
{
    replyTimer_->setSingleShot(true);
    replyTimer_->setInterval(std::chrono::minutes(2));
    connect(replyTimer_, &QTimer::timeout, this, &Hostbridge::handleReplyTimeout);
    initialized_ = loadLibrary(folder);
    if (initialized_) {
        callbackReceiver.store(this);
        deallocateText.store(exports_->deallocateObject);
    }
}

Hostbridge::~Hostbridge()
{
    Hostbridge* self = this;
    // Clears the receiver only if it is still this object: a wrapper created later may have taken
    // the place and must go on hearing callbacks.
    callbackReceiver.compare_exchange_strong(self, nullptr);
    // The library stays mapped: a call that timed out may still be running in it.
}

bool Hostbridge::loadLibrary(const QString& folder)
{
    const QString path = QDir(folder).filePath("libHostbridge.so");
    if (!QFileInfo::exists(path))
        return false;
    library_ = std::make_unique<QLibrary>(path);
    if (!library_->load())
        return false;
    // All names are tested before a pointer is stored, so the casts below cannot yield null. A
    // library that lacks even one export is treated as absent.
    for (const char* name : exportNames)
        if (!library_->resolve(name))
            return false;
    exports_->initializeFoundation =
        reinterpret_cast<initialize_foundation_fn>(library_->resolve("initialize_foundation"));
    exports_->deallocateObject = reinterpret_cast<deallocate_object_fn>(library_->resolve("deallocate_object"));
    exports_->isWindowsHelloSupported =
        reinterpret_cast<is_windows_hello_supported_fn>(library_->resolve("is_windows_hello_supported"));
    exports_->startUserAuthentication =
        reinterpret_cast<start_user_authentication_fn>(library_->resolve("start_user_authentication"));
    exports_->getHelloKey = reinterpret_cast<hello_key_fn>(library_->resolve("get_hello_key"));
    // Here the library has no per-thread runtime to start: its result is 0 and
    // says nothing about whether it is usable; only a call that never returns does.
    const auto initialise = exports_->initializeFoundation;
    // The lambda holds a copy of the pointer, not this object, because a call that timed out may
    // still run after the wrapper is destroyed.
    return callWithTimeout<int>([initialise] { return initialise(); }, callTimeout_).has_value();
}

void Hostbridge::setTimeouts(std::chrono::milliseconds call, std::chrono::milliseconds reply)
{
    // The constructor has already made the initialising call with the earlier limit, so this
    // affects later calls only. A reply timer that is already running starts over with the new
    // interval.
    callTimeout_ = call;
    replyTimer_->setInterval(reply);
}

bool Hostbridge::isWindowsHelloSupported() const
{
    if (!initialized_)
        return false;
    const auto supported = exports_->isWindowsHelloSupported;
    // A call that does not return in time counts as not supported.
    return callWithTimeout<bool>([supported] { return supported(); }, callTimeout_).value_or(false);
}

namespace {

std::function<Hostbridge::HelloKeyRequest()>& helloKeyRequestSource()
{
    // One source for the whole process, shared by every Hostbridge. Being local to the function,
    // it is constructed on first use, whatever the order of static initialisation.
    static std::function<Hostbridge::HelloKeyRequest()> source;
    return source;
}

} // namespace

void Hostbridge::setHelloKeyRequestSource(std::function<HelloKeyRequest()> source)
{
    helloKeyRequestSource() = std::move(source);
}

// Sends the request; the outcome comes later by signal. With secretProtected the helper is asked
// for the key, otherwise only for the user's consent.
bool Hostbridge::authenticate(bool secretProtected)
{
    if (!isWindowsHelloSupported())
        return false;
    if (secretProtected) {
        // The helper seals the key for the request's public key: without one it has nothing to answer.
        const auto& source = helloKeyRequestSource();
        // No source set gives a request with an empty key, which is refused just below.
        const HelloKeyRequest request = source ? source() : HelloKeyRequest();
        if (request.publicKey.isEmpty())
            return false;
        getHelloKey(request.publicKey, request.dark);
    } else {
        const auto start = exports_->startUserAuthentication;
        // The comma expression gives the wrapper a value to return, and the condition tests the
        // optional: it asks whether the call came back in time, not what it answered.
        if (!callWithTimeout<bool>([start] { return start(genericMessagesCallback), true; }, callTimeout_))
            return false;
        awaitReply();
    }
    // Stays set after the answer has arrived; setWindowsHelloActive(false) clears it. The test
    // keeps a second request from emitting the change again.
    if (!windowsHelloActive_) {
        windowsHelloActive_ = true;
        emit windowsHelloActiveChanged(true);
    }
    return true;
}

bool Hostbridge::getHelloKey(const QByteArray& publicKey, bool dark)
{
    if (!initialized_)
        return false;
    KLOG(Kelvra::LogInfo, "hostbridge") << "Hostbridge::getHelloKey " << publicKey.size()
                                        << " key:" << publicKey.toStdString();
    // The lambda also takes its own copy of publicKey, so the bytes stay valid for a call that
    // outlives its time limit.
    const auto getKey = exports_->getHelloKey;
    // The library copies the key before it returns.
    const bool called = callWithTimeout<bool>(
                            [getKey, publicKey, dark] {
                                getKey(publicKey.constData(), publicKey.size(), dark, genericMessagesCallback);
                                return true;
                            },
                            callTimeout_)
                            .has_value();
    if (called)
        awaitReply();
    return true;
}

// Called after the library call has returned. On this object's thread that is early enough even
// for a fast reply, since the queued handler runs only once control is back in the event loop.
// Starting a running timer begins the interval anew.
void Hostbridge::awaitReply()
{
    awaitingReply_ = true;
    replyTimer_->start();
}

void Hostbridge::handleReplyTimeout()
{
    // A reply clears the flag but does not stop the timer, so a timeout after an answer is
    // expected and must stay silent.
    if (!awaitingReply_)
        return;
    awaitingReply_ = false;
    emit windowsHelloResult("Result_Error", QString());
}

void Hostbridge::handleConsentResult(const QString& result)
{
    awaitingReply_ = false;
    // The library's consent text is passed on as it came, without parseHelloReply.
    emit windowsHelloResult(result, QString());
}

void Hostbridge::setWindowsHelloActive(bool active)
{
    if (active == windowsHelloActive_)
        return;
    windowsHelloActive_ = active;
    // Once the timer is stopped, an abandoned request no longer reports Result_Error by timeout.
    if (!active)
        replyTimer_->stop();
    emit windowsHelloActiveChanged(active);
}

void Hostbridge::handleHelloKeyResult(const QString& reply)
{
    const HelloReply parsed = parseHelloReply(reply);
    // The peer key comes ahead of the answer itself: the reply is still awaited.
    if (parsed.action != HelloReply::Action::None && parsed.action != HelloReply::Action::PeerKey)
        awaitingReply_ = false;
    switch (parsed.action) {
    // Leaves awaitingReply_ set, so a reply that asks for nothing does not end the wait; a later
    // answer or the timeout does.
    case HelloReply::Action::None:
        break;
    case HelloReply::Action::Result:
        emit windowsHelloResult(parsed.result, parsed.data);
        break;
    case HelloReply::Action::StoreSecret:
        // The secret goes out before biometricEnabled, so directly connected receivers have it
        // when they hear that unlock is on. "202:abc" emits helloSecretReceived with "abc" first.
        emit helloSecretReceived(parsed.data.toUtf8());
        emit biometricEnabled();
        break;
    case HelloReply::Action::EnableBiometric:
        emit biometricEnabled();
        break;
    case HelloReply::Action::EnableFailed:
        emit errorEnablingBiometric(tr("Something went wrong while enabling %1. Error code: %2")
                                        .arg(QCoreApplication::translate("TouchIdHandler", "Windows Hello"))
                                        .arg(parsed.code));
        break;
    case HelloReply::Action::ForgetSecret:
        // Ends the wait without a windowsHelloResult, so a listener for the outcome must connect
        // to this signal too.
        emit protectedSecretForgotten();
        break;
    case HelloReply::Action::PeerKey:
        emit helloPeerKeyReceived(parsed.data.toUtf8());
        break;
    }
}
