/*
 * Keeps the state of a password prompt and works out when its continue button is enabled. Most
 * setters just store a value and signal a real change. Typing in the attached SecureInput reaches
 * updateContinueEnabled() through handlePasswordTyped(), a new key-file path reaches it directly,
 * and the outcome is published through setContinueEnabled().
 */
#include "unlock/prompt/BasePasswordAuthenticator.h"

#include "unlock/prompt/KeyfilePath.h"
#include "unlock/secret/SecureInput.h"

namespace {

// The equality test stops a two-way binding from echoing the same value back and forth, and
// storing before the emit lets a slot that calls the getter see the new value.
template <typename T, typename Signal>
void storeAndSignal(BasePasswordAuthenticator* self, T& member, const T& value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    emit(self->*signal)(value);
}

} // namespace

BasePasswordAuthenticator::BasePasswordAuthenticator(QQuickItem* parent) : QQuickItem(parent) {}

void BasePasswordAuthenticator::setTitle(const QString& title)
{
    storeAndSignal(this, title_, title, &BasePasswordAuthenticator::titleChanged);
}

void BasePasswordAuthenticator::setDescription(const QString& description)
{
    storeAndSignal(this, description_, description, &BasePasswordAuthenticator::descriptionChanged);
}

void BasePasswordAuthenticator::setPassword(SecureInput* password)
{
    if (password_ == password)
        return;
    // The old input may live on after it is replaced; without this its typing would still reach
    // the prompt.
    if (password_)
        disconnect(password_, nullptr, this, nullptr);
    password_ = password;
    emit passwordChanged(password);
    if (password)
        connect(password, &SecureInput::lengthChanged, this, &BasePasswordAuthenticator::handlePasswordTyped);
}

void BasePasswordAuthenticator::setHasKeyfile(bool hasKeyfile)
{
    storeAndSignal(this, hasKeyfile_, hasKeyfile, &BasePasswordAuthenticator::hasKeyfileChanged);
}

void BasePasswordAuthenticator::setKeyfilePath(const QString& keyfilePath)
{
    const QString local = localKeyfilePath(keyfilePath);
    if (local == keyfilePath_)
        return;
    keyfilePath_ = local;
    emit keyfilePathChanged(local);
    updateContinueEnabled();
}

void BasePasswordAuthenticator::setError(const QString& error)
{
    storeAndSignal(this, error_, error, &BasePasswordAuthenticator::errorChanged);
}

void BasePasswordAuthenticator::setContinueEnabled(bool continueEnabled)
{
    storeAndSignal(this, continueEnabled_, continueEnabled, &BasePasswordAuthenticator::continueEnabledChanged);
}

void BasePasswordAuthenticator::setProgressing(bool progressing)
{
    storeAndSignal(this, progressing_, progressing, &BasePasswordAuthenticator::progressingChanged);
}

void BasePasswordAuthenticator::handlePasswordTyped()
{
    setError(QString());
    updateContinueEnabled();
}

// A chosen key file makes it needed even when the data has none.
void BasePasswordAuthenticator::updateContinueEnabled()
{
    // With 8 characters typed, hasKeyfile_ true and no path, the result is false; adding a path
    // turns it to true.
    const bool typed = passwordLength() > 0;
    const bool needsKeyfile = hasKeyfile_ || !keyfilePath_.isEmpty();
    setContinueEnabled(needsKeyfile ? typed && !keyfilePath_.isEmpty() : typed);
}

int BasePasswordAuthenticator::passwordLength() const { return password_ ? password_->length() : 0; }

SecureInput* BasePasswordAuthenticator::password() const { return password_; }
