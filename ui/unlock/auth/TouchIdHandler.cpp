/*
 * Starts platform biometric prompts and reports their outcomes as authenticateResult. authenticate
 * numbers a prompt, start chooses between plain consent and the hello-key request, and
 * handleHelloResult pairs an answer with the front of unanswered_. That queue is the shared state:
 * started prompts enter at the back and leave in the same order.
 */
#include "unlock/auth/TouchIdHandler.h"

#include "unlock/auth/HelloKey.h"

#include "shell/app/Application.h"
#include "shell/platform/Hostbridge.h"
#include "shell/prefs/Preferences.h"

#include <QHash>
#include <QMetaObject>

TouchIdHandler::TouchIdHandler(Hostbridge* bridge, Preferences* preferences, QObject* parent)
    : QObject(parent), bridge_(bridge), preferences_(preferences)
{
    static const int registered = qRegisterMetaType<BioAuthResult>("BioAuthResult");
    Q_UNUSED(registered)
    if (bridge_)
        connect(bridge_, &Hostbridge::windowsHelloResult, this, &TouchIdHandler::handleHelloResult);
}

TouchIdHandler* TouchIdHandler::instance()
{
    // The two pointers are read once, at the first call; the handler has no parent and is not
    // deleted here.
    static TouchIdHandler* handler = new TouchIdHandler(Hostbridge::instance(), Application::preferences());
    return handler;
}

bool TouchIdHandler::start()
{
    if (!bridge_)
        return false;
    const bool protectedKey = preferences_ && !preferences_->encryptedPassword().isEmpty();
    if (!protectedKey)
        return bridge_->authenticate(false);
    // The helper seals its key for this request's public key only.
    if (!bridge_->isWindowsHelloSupported())
        return false;
    const QByteArray key = HelloKey::publicKey();
    const bool dark = preferences_ && preferences_->useDarkTheme();
    if (key.isEmpty() || !bridge_->getHelloKey(key, dark))
        return false;
    // Marked only once the request has been accepted; handleHelloResult clears it when no prompt
    // is waiting.
    bridge_->setWindowsHelloActive(true);
    return true;
}

quint64 TouchIdHandler::authenticate(bool)
{
    // Counting from 1 keeps 0 free for an answer with no prompt outstanding.
    const quint64 prompt = ++lastPrompt_;
    if (start()) {
        unanswered_.push_back(prompt);
        return prompt;
    }
    // Reported after the caller's own bookkeeping, like a result of the platform.
    QMetaObject::invokeMethod(
        this, [this, prompt] { emit authenticateResult(BioAuthError, QByteArray(), prompt); }, Qt::QueuedConnection);
    return prompt;
}

void TouchIdHandler::handleHelloResult(const QString& result, const QString& data)
{
    static const QHash<QString, BioAuthResult> results = {{QStringLiteral("Result_Unlocked"), BioAuthUnlocked},
                                                          {QStringLiteral("Result_Cancelled"), BioAuthCancelled},
                                                          {QStringLiteral("Result_Error"), BioAuthError}};
    // An unknown text emits nothing and leaves the queue as it is. With prompts 1 and 2 waiting,
    // the first known answer takes 1 and the window stays marked; the next takes 2 and clears the
    // mark.
    const auto known = results.constFind(result);
    if (known != results.constEnd()) {
        quint64 prompt = 0;
        if (!unanswered_.empty()) {
            prompt = unanswered_.front();
            unanswered_.pop_front();
        }
        emit authenticateResult(*known, data.toUtf8(), prompt);
    }
    // A prompt still waiting for its answer keeps the platform window marked open.
    if (bridge_ && unanswered_.empty())
        bridge_->setWindowsHelloActive(false);
}
