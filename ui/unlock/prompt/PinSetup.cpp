/*
 * Takes a PIN typed twice and switches PIN unlock on. checkContinueEnabled() looks at lengths only
 * and has to be called after an edit, since nothing here listens to the inputs. continueClicked()
 * compares the entries and passes the digest to enablePin(), ending in pinsetupDone or an error
 * text.
 */
#include "unlock/prompt/PinSetup.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/prompt/PromptServices.h"
#include "unlock/secret/SecureInput.h"

#include <QJsonObject>

namespace {
constexpr int kMinimumPinLength = 4;

int lengthOf(const SecureInput* input) { return input ? input->length() : 0; }
} // namespace

PinSetup::PinSetup(QQuickItem* parent) : QQuickItem(parent) {}

void PinSetup::setError(const QString& error)
{
    if (error_ == error)
        return;
    error_ = error;
    emit errorChanged(error);
}

void PinSetup::setConfirmPassword(SecureInput* confirmPassword)
{
    if (confirmPassword_ == confirmPassword)
        return;
    confirmPassword_ = confirmPassword;
    emit confirmPasswordChanged(confirmPassword);
}

void PinSetup::setNewPassword(SecureInput* newPassword)
{
    if (newPassword_ == newPassword)
        return;
    newPassword_ = newPassword;
    emit newPasswordChanged(newPassword);
}

void PinSetup::setContinueEnabled(bool continueEnabled)
{
    if (continueEnabled_ == continueEnabled)
        return;
    continueEnabled_ = continueEnabled;
    emit continueEnabledChanged(continueEnabled);
}

void PinSetup::checkContinueEnabled()
{
    setError(QString());
    // Lengths 4 and 4 enable the button, 4 and 3 do not. Equality is tested in continueClicked(),
    // so a mismatch shows only then.
    setContinueEnabled(lengthOf(newPassword_) >= kMinimumPinLength && lengthOf(confirmPassword_) >= kMinimumPinLength);
}

void PinSetup::continueClicked()
{
    // The null tests come first because both inputs are dereferenced for the comparison.
    if (!newPassword_ || !confirmPassword_ || !newPassword_->equals(*confirmPassword_)) {
        setError(tr("PIN mismatch."));
        return;
    }
    setError(QString());
    if (enablePin(newPassword_->sha1Hex()))
        emit pinsetupDone();
    else
        setError(tr("Error"));
}

bool PinSetup::enablePin(const QString& digest)
{
    const PromptServices& services = PromptServices::current();
    // Without a bridge or a digest no command is sent, and the caller shows its general error.
    if (!services.bridge || digest.isEmpty())
        return false;
    const QJsonObject reply = services.bridge->sendCommand(
        {{"action", "enable_pin"}, {"type", "master"}, {"data", QJsonObject{{"pin", digest}}}});
    if (!reply.value("success").toBool())
        return false;
    // The preference is set only after the command succeeded, so a refused PIN does not turn it
    // on.
    if (services.securePreferences)
        services.securePreferences->setQuickPinEnable(true);
    return true;
}

SecureInput* PinSetup::newPassword() const { return newPassword_; }

SecureInput* PinSetup::confirmPassword() const { return confirmPassword_; }
