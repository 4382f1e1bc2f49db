/*
 * Stores the state of an unlock method through one shared helper, so that a change signal goes out
 * just when a value really changes, and clears brief error messages by timer.
 */
#include "unlock/auth/BaseLoginAuth.h"

#include "unlock/secret/SecureInput.h"
#include "unlock/time/Clock.h"

namespace {

// Setting an equal value emits nothing, which keeps two-way bindings from looping. The member is
// written before the signal, so a slot that calls the getter already sees the new value.
template <typename T, typename Signal>
void assign(BaseLoginAuth* self, T& member, const T& value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    emit(self->*signal)(member);
}

} // namespace

BaseLoginAuth::BaseLoginAuth(QObject* parent) : QObject(parent) {}

void BaseLoginAuth::setExternal(bool v) { assign(this, external_, v, &BaseLoginAuth::externalChanged); }
void BaseLoginAuth::setDelayed(bool v) { assign(this, delayed_, v, &BaseLoginAuth::delayedChanged); }
void BaseLoginAuth::setSecure(bool v) { assign(this, secure_, v, &BaseLoginAuth::secureChanged); }
void BaseLoginAuth::setAction(const QString& v) { assign(this, action_, v, &BaseLoginAuth::actionChanged); }
void BaseLoginAuth::setIcon(const QString& v) { assign(this, icon_, v, &BaseLoginAuth::iconChanged); }
void BaseLoginAuth::setErrorMessage(const QString& v)
{
    assign(this, errorMessage_, v, &BaseLoginAuth::errorMessageChanged);
}
void BaseLoginAuth::setPrompt(const QString& v) { assign(this, prompt_, v, &BaseLoginAuth::promptChanged); }
void BaseLoginAuth::setQmlUiPath(const QString& v) { assign(this, qmlUiPath_, v, &BaseLoginAuth::qmlUiPathChanged); }
void BaseLoginAuth::setQmlStandbyPath(const QString& v)
{
    assign(this, qmlStandbyPath_, v, &BaseLoginAuth::qmlStandbyPathChanged);
}
void BaseLoginAuth::setPrimarySecureInput(SecureInput* v)
{
    assign(this, primarySecureInput_, v, &BaseLoginAuth::primarySecureInputChanged);
}
void BaseLoginAuth::setRunning(bool v) { assign(this, running_, v, &BaseLoginAuth::runningChanged); }
void BaseLoginAuth::setActionEnabled(bool v) { assign(this, actionEnabled_, v, &BaseLoginAuth::actionEnabledChanged); }

void BaseLoginAuth::showMessageBriefly(Clock& clock, const QString& message)
{
    // Each message takes the next number, and its timer clears the text only while that number is
    // current. With message 1 at 0 ms and message 2 at 600 ms, the timer at 1000 ms finds 2
    // instead of 1 and leaves the text; the one at 1600 ms clears it.
    const quint64 generation = ++messageGeneration_;
    setErrorMessage(message);
    clock.singleShot(1000, this, [this, generation] {
        if (generation == messageGeneration_)
            setErrorMessage(QString());
    });
}
