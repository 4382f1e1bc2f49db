/*
 * Runs a password change for one vault, from typing to the worker's reply. The length signals of
 * the two inputs clear the error and, on page 0, refresh the continue flag; the new password also
 * gets a strength score. done() moves to page 1 and sends the master command, then
 * handleMasterResult() takes the reply and reports the end through createProcessFinished. Only
 * doPasswordsMatch() compares the entries, so it belongs before done().
 */
#include "unlock/prompt/ChangePassword.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/prompt/KeyfilePath.h"
#include "unlock/prompt/PromptSecret.h"
#include "unlock/prompt/PromptServices.h"
#include "unlock/secret/SecureInput.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

namespace {

// Tells the caller whether the value changed, so that follow-up work such as a new strength
// estimate runs only for a real change.
template <typename T, typename Signal>
bool storeAndSignal(ChangePassword* self, T& member, const T& value, Signal signal)
{
    if (member == value)
        return false;
    member = value;
    emit(self->*signal)(value);
    return true;
}

int lengthOf(const SecureInput* input) { return input ? input->length() : 0; }

} // namespace

ChangePassword::ChangePassword(QQuickItem* parent) : QQuickItem(parent), title_(tr("Change Password")) {}

void ChangePassword::setPageNumber(int pageNumber)
{
    storeAndSignal(this, pageNumber_, pageNumber, &ChangePassword::pageNumberChanged);
}

void ChangePassword::setTitle(const QString& title)
{
    storeAndSignal(this, title_, title, &ChangePassword::titleChanged);
}

void ChangePassword::setNewPassword(SecureInput* newPassword)
{
    if (newPassword_ == newPassword)
        return;
    if (newPassword_)
        disconnect(newPassword_, nullptr, this, nullptr);
    newPassword_ = newPassword;
    emit newPasswordChanged(newPassword);
    if (newPassword)
        connect(newPassword, &SecureInput::lengthChanged, this, &ChangePassword::handleNewPasswordTyped);
}

void ChangePassword::setConfirmPassword(SecureInput* confirmPassword)
{
    if (confirmPassword_ == confirmPassword)
        return;
    if (confirmPassword_)
        disconnect(confirmPassword_, nullptr, this, nullptr);
    confirmPassword_ = confirmPassword;
    emit confirmPasswordChanged(confirmPassword);
    if (confirmPassword)
        connect(confirmPassword, &SecureInput::lengthChanged, this, &ChangePassword::handleConfirmationTyped);
}

void ChangePassword::setHasKeyfile(bool hasKeyfile)
{
    storeAndSignal(this, hasKeyfile_, hasKeyfile, &ChangePassword::hasKeyfileChanged);
}

void ChangePassword::setKeyfilePath(const QString& keyfilePath)
{
    // The score depends on whether a key file is set, so a changed path has to refresh it even
    // when nothing was typed.
    if (storeAndSignal(this, keyfilePath_, localKeyfilePath(keyfilePath), &ChangePassword::keyfilePathChanged))
        updateStrength();
}

void ChangePassword::setOldKeyfilePath(const QString& oldKeyfilePath)
{
    storeAndSignal(this, oldKeyfilePath_, localKeyfilePath(oldKeyfilePath), &ChangePassword::oldKeyfilePathChanged);
}

void ChangePassword::setError(const QString& error)
{
    storeAndSignal(this, error_, error, &ChangePassword::errorChanged);
}

void ChangePassword::setContinueEnabled(bool continueEnabled)
{
    storeAndSignal(this, continueEnabled_, continueEnabled, &ChangePassword::continueEnabledChanged);
}

void ChangePassword::setVaultUUID(const QString& vaultUUID)
{
    storeAndSignal(this, vaultUUID_, vaultUUID, &ChangePassword::vaultUUIDChanged);
}

void ChangePassword::setPasswordStrength(int passwordStrength)
{
    storeAndSignal(this, passwordStrength_, passwordStrength, &ChangePassword::passwordStrengthChanged);
}

void ChangePassword::handleNewPasswordTyped()
{
    updateStrength();
    setError(QString());
    checkContinueEnabled();
}

void ChangePassword::handleConfirmationTyped()
{
    setError(QString());
    checkContinueEnabled();
}

void ChangePassword::checkContinueEnabled()
{
    // Past page 0 the flag is left alone, so late typing cannot change it while the command runs.
    if (pageNumber_ != 0)
        return;
    // Only lengths count here: two different entries still enable the button, and
    // doPasswordsMatch() tells them apart when it is called.
    setContinueEnabled(lengthOf(newPassword_) > 0 && lengthOf(confirmPassword_) > 0);
}

// With a key file the password alone is not what protects the vault, so no score is shown.
void ChangePassword::updateStrength()
{
    CommandProcessorUI* bridge = PromptServices::current().bridge;
    // The value -1 stands for no score, and it replaces an older score once the field is emptied
    // or a key file is set.
    if (!keyfilePath_.isEmpty() || lengthOf(newPassword_) == 0 || !bridge) {
        setPasswordStrength(-1);
        return;
    }
    const QJsonObject reply = bridge->sendCommandWithSecret(
        {{"action", "estimate"}, {"type", "master"}, {"data", QJsonObject{{"isVaultPassword", true}}}},
        inputSecret(newPassword_));
    // A failed estimate leaves the previous score standing; a successful reply without a score
    // counts as 0.
    if (reply.value("success").toBool())
        setPasswordStrength(reply.value("strength").toObject().value("score").toInt(0));
}

bool ChangePassword::doPasswordsMatch()
{
    // A missing input is reported as a mismatch too.
    if (newPassword_ && confirmPassword_ && newPassword_->equals(*confirmPassword_)) {
        setError(QString());
        return true;
    }
    setError(tr("Your password and confirmation password do not match."));
    return false;
}

void ChangePassword::pickedKeyfile(const QString& path) { useKeyfile("check_filesize", path); }

void ChangePassword::generateKeyfile(const QString& path) { useKeyfile("generate_keyfile", path); }

// Picking and generating a key file both end here, and only the command's action differs. On
// failure the reply's error is shown, and the earlier path and hasKeyfile_ stay as they were.
void ChangePassword::useKeyfile(const QString& action, const QString& path)
{
    CommandProcessorUI* bridge = PromptServices::current().bridge;
    if (!bridge)
        return;
    const QJsonObject reply = bridge->sendCommand(
        {{"type", "generator"}, {"action", action}, {"data", QJsonObject{{"path", localKeyfilePath(path)}}}});
    if (!reply.value("success").toBool()) {
        setError(reply.value("error").toString());
        return;
    }
    setError(QString());
    setKeyfilePath(path);
    setHasKeyfile(true);
}

void ChangePassword::done()
{
    CommandProcessorUI* bridge = PromptServices::current().bridge;
    // The page doubles as a guard: the first call sets it to 1, so a repeated call returns here.
    // It stays at 1 after the reply, failed or not, until pageNumber is set again.
    if (pageNumber_ != 0 || !bridge)
        return;
    setPageNumber(1);
    setTitle(tr("Change Password"));
    emit createProcessStarted();
    QJsonObject data{{"hint", "qspf-80"}, {"have_keyfile", hasKeyfile_}};
    // A path held while hasKeyfile_ is false is not sent, so clearing that flag is enough to leave
    // the key file out of the change.
    if (hasKeyfile_ && !keyfilePath_.isEmpty())
        data.insert("keyfile", commandKeyfilePath(keyfilePath_));
    const QJsonObject command{
        {"type", "master"}, {"action", "change_password"}, {"data", data}, {"vault_uuid", vaultUUID_}};
    CommandProcessorUI::Secret secret = inputSecret(newPassword_);
    // Only the reply to this change is taken; a later request replaces it.
    auto id = std::make_shared<QString>();
    *id = bridge->runMasterCommand(command, secret, this, [this, id](const QJsonObject& reply) {
        if (!pendingRequest_.isEmpty() && pendingRequest_ == *id)
            handleMasterResult(reply);
    });
    // The callback shares the id through a pointer because the id is known only once
    // runMasterCommand() has returned, and the two can match only after this assignment. If a
    // later request has stored "8" here, a reply for "7" is ignored.
    pendingRequest_ = *id;
}

void ChangePassword::handleMasterResult(const QJsonObject& resultObject)
{
    // Cleared first, so a repeated reply with the same id fails the non-empty test in the
    // callback.
    pendingRequest_.clear();
    const bool ok = resultObject.value("success").toBool();
    if (ok) {
        if (resultObject.contains("primary_vault"))
            rememberPrimaryKeyfile(resultObject.value("primary_vault").toObject());
        // The sync side is told only after a successful change. Its own reply is not looked at, so
        // it has no effect on the reported result.
        if (CommandProcessorUI* bridge = PromptServices::current().bridge)
            bridge->sendCloudCommand(
                {{"type", "sync"}, {"action", "local_pwd_changed"}, {"data", QJsonObject{{"vault_uuid", vaultUUID_}}}});
    } else {
        setError(tr("There seems to be an issue in creating the vault."));
    }
    emit createProcessFinished(ok);
}

void ChangePassword::rememberPrimaryKeyfile(const QJsonObject& primaryVault)
{
    const PromptServices& services = PromptServices::current();
    const QString uuid = primaryVault.value("vault_uuid").toString();
    // With the preference off or unavailable an empty path is handed over instead, so the chosen
    // one is not kept in the preferences.
    const bool remember = services.securePreferences && services.securePreferences->showLastUsedKeyfilePath();
    if (services.preferences)
        services.preferences->setKeyfilePath(uuid, remember ? keyfilePath_ : QString());
    if (services.primaryVault)
        services.primaryVault->updateFromStatus(primaryVault);
}

SecureInput* ChangePassword::newPassword() const { return newPassword_; }

SecureInput* ChangePassword::confirmPassword() const { return confirmPassword_; }
