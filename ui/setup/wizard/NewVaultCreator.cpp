/*
 * Drives the creation of a vault through three pages: 0 for the password, 1 for its confirmation
 * and 2 while the core creates the vault. Length changes in the two secure inputs refresh the
 * strength feedback, the error and the Continue state. step() and back() move between the first
 * two pages, and done() compares the passwords before it starts the creation. Commands go to the
 * core through the bridge in the setup services, and the creation result returns to
 * handleVaultCreatedResult, which stores the key-file path, updates the primary vault and
 * announces the end.
 */
#include "setup/wizard/NewVaultCreator.h"

#include "setup/services/SetupJson.h"
#include "setup/services/SetupServices.h"
#include "setup/texts/StrengthFeedbackText.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/SecureInput.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/FilePath.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/UIUtils.h"

#include <QJsonArray>

namespace {

// A missing input counts as empty, so callers need no null check of their own.
int lengthOf(const SecureInput* input) { return input ? input->length() : 0; }

} // namespace

NewVaultCreator::NewVaultCreator(QQuickItem* parent) : QQuickItem(parent), title_(tr("Set up Vault")) {}

NewVaultCreator::~NewVaultCreator() = default;

// Defined here because converting the QPointer needs the complete SecureInput type, which the
// header only forward declares.
SecureInput* NewVaultCreator::newPassword() const { return newPassword_; }

SecureInput* NewVaultCreator::confirmPassword() const { return confirmPassword_; }

// Changes the number alone. The title and the Continue state are brought in line by step() and
// back().
void NewVaultCreator::setPageNumber(int pageNumber)
{
    if (storeIfChanged(pageNumber_, pageNumber))
        emit pageNumberChanged(pageNumber_);
}

void NewVaultCreator::setTitle(QString title)
{
    if (storeIfChanged(title_, title))
        emit titleChanged(title_);
}

void NewVaultCreator::setNewPassword(SecureInput* newPassword)
{
    // Setting the same input again must not add a second connection, which would run the feedback
    // twice per change.
    if (newPassword_ == newPassword)
        return;
    // The former input would otherwise keep driving this page's feedback. Disconnecting an empty
    // connection handle does no harm.
    QObject::disconnect(newPasswordLink_);
    newPassword_ = newPassword;
    emit newPasswordChanged(newPassword);
    if (newPassword)
        newPasswordLink_ = connect(newPassword, &SecureInput::lengthChanged, this, [this] {
            updatePasswordFeedback();
            checkContinueEnabled();
        });
}

void NewVaultCreator::setConfirmPassword(SecureInput* confirmPassword)
{
    if (confirmPassword_ == confirmPassword)
        return;
    QObject::disconnect(confirmPasswordLink_);
    confirmPassword_ = confirmPassword;
    emit confirmPasswordChanged(confirmPassword);
    if (confirmPassword)
        confirmPasswordLink_ = connect(confirmPassword, &SecureInput::lengthChanged, this, [this] {
            // A mismatch message is out of date as soon as the confirmation is edited.
            setError(QString());
            checkContinueEnabled();
        });
}

void NewVaultCreator::setShowPasswordLengthWarning(bool show)
{
    if (storeIfChanged(showPasswordLengthWarning_, show))
        emit showPasswordLengthWarningChanged(show);
}

void NewVaultCreator::setPasswordStrength(int passwordStrength)
{
    if (storeIfChanged(passwordStrength_, passwordStrength))
        emit passwordStrengthChanged(passwordStrength);
}

void NewVaultCreator::setSuggestions(QString suggestions)
{
    if (storeIfChanged(suggestions_, suggestions))
        emit suggestionsChanged(suggestions_);
}

void NewVaultCreator::setWarning(QString warning)
{
    if (storeIfChanged(warning_, warning))
        emit warningChanged(warning_);
}

void NewVaultCreator::setKeyfilePath(QString keyfilePath)
{
    // An empty path means that no key file is used and is kept empty instead of being normalised.
    const QString normalised = keyfilePath.isEmpty() ? QString() : normalizedFilePath(keyfilePath);
    if (!storeIfChanged(keyfilePath_, normalised))
        return;
    emit keyfilePathChanged(keyfilePath_);
    // A key file switches the strength estimate off and removing it switches the estimate on
    // again, so the feedback must follow the path.
    updatePasswordFeedback();
    checkContinueEnabled();
}

void NewVaultCreator::setError(QString error)
{
    if (storeIfChanged(error_, error))
        emit errorChanged(error_);
}

void NewVaultCreator::setContinueEnabled(bool continueEnabled)
{
    if (storeIfChanged(continueEnabled_, continueEnabled))
        emit continueEnabledChanged(continueEnabled);
}

void NewVaultCreator::setVaultName(QString vaultName)
{
    if (storeIfChanged(vaultName_, vaultName))
        emit vaultNameChanged(vaultName_);
    checkContinueEnabled();
}

void NewVaultCreator::setVaultIcon(QString vaultIcon)
{
    if (storeIfChanged(vaultIcon_, vaultIcon))
        emit vaultIconChanged(vaultIcon_);
    checkContinueEnabled();
}

// Continue stays usable while a key-file error is shown: the password step then shows the
// error instead of advancing, and typing a password never leaves the step without a way on.
void NewVaultCreator::checkContinueEnabled()
{
    // Only the field of the current page counts. On page 2 the flag is left as it was.
    if (pageNumber_ == 0)
        setContinueEnabled(lengthOf(newPassword_) > 0);
    else if (pageNumber_ == 1)
        setContinueEnabled(lengthOf(confirmPassword_) > 0);
}

void NewVaultCreator::step()
{
    if (pageNumber_ != 0)
        return;
    setPageNumber(1);
    setTitle(tr("Verify"));
    // Has to follow the page change, because the check reads the page number to choose the field.
    checkContinueEnabled();
}

void NewVaultCreator::back()
{
    // Going back is possible from the confirmation only, so a creation running on page 2 cannot be
    // left this way.
    if (pageNumber_ != 1)
        return;
    setPageNumber(0);
    setTitle(tr("Set up Vault"));
    setError(QString());
    checkContinueEnabled();
}

void NewVaultCreator::done(bool saveMp)
{
    // The creating_ flag also blocks a second creation if the page number is set back to 1 while
    // one is running.
    if (pageNumber_ != 1 || creating_)
        return;
    // A missing input is reported as a mismatch and the page stays at 1, so the user can correct
    // the entry.
    if (!newPassword_ || !confirmPassword_ || !newPassword_->equals(*confirmPassword_)) {
        setError(tr("Your password and confirmation password do not match."));
        return;
    }
    setError(QString());
    setPageNumber(2);
    create(saveMp);
}

// Returns true only when the core reports success, and callers store the path only then. Without a
// bridge it returns false and leaves the shown error alone.
bool NewVaultCreator::runKeyfileCommand(const char* action, const QString& path, const QString& refusal)
{
    CommandProcessorUI* bridge = setupServices().bridge;
    if (!bridge)
        return false;
    const QJsonObject reply = bridge->sendCommand(
        {{"type", "generator"}, {"action", action}, {"data", QJsonObject{{"path", normalizedFilePath(path)}}}});
    if (reply.value("success").toBool()) {
        setError(QString());
        return true;
    }
    // The core's file check answers a refusal without a text of its own.
    const QString reason = reply.value("error").toString();
    setError(reason.isEmpty() ? refusal : reason);
    return false;
}

void NewVaultCreator::generateKeyfile(QString path)
{
    // After a refusal the key file chosen earlier stays in place.
    if (runKeyfileCommand("generate_keyfile", path, tr("The Keyfile could not be created.")))
        setKeyfilePath(path);
}

void NewVaultCreator::pickedKeyfile(QString path)
{
    if (runKeyfileCommand("check_filesize", path, tr("This file cannot be used as a Keyfile.")))
        setKeyfilePath(path);
}

void NewVaultCreator::updatePasswordFeedback()
{
    // No estimate is made for an empty password or beside a key file. With a key file the length
    // warning is hidden; with neither key file nor password it is shown. Both cases reset the
    // strength to -1 and clear the texts.
    if (!keyfilePath_.isEmpty() || lengthOf(newPassword_) == 0) {
        setShowPasswordLengthWarning(keyfilePath_.isEmpty());
        setPasswordStrength(-1);
        setSuggestions(QString());
        setWarning(QString());
        return;
    }
    setShowPasswordLengthWarning(false);
    estimateStrength();
}

void NewVaultCreator::estimateStrength()
{
    CommandProcessorUI* bridge = setupServices().bridge;
    if (!bridge || !newPassword_)
        return;
    const CommandProcessorUI::Secret secret = newPassword_->utf8Text();
    const QJsonObject reply = bridge->sendCommandWithSecret(
        {{"action", "estimate"}, {"type", "master"}, {"data", QJsonObject{{"isVaultPassword", true}}}}, secret);
    // On a failed reply the previous score and texts remain visible.
    if (!reply.value("success").toBool())
        return;
    const QJsonObject strength = reply.value("strength").toObject();
    // A missing score reads as 0, which differs from the -1 that stands for no estimate.
    setPasswordStrength(strength.value("score").toInt());
    QStringList texts;
    // The core sends keys, not sentences. Two suggestions become two lines of one string, while a
    // key without a text adds an empty line.
    for (const auto& key : strength.value("suggestions").toArray())
        texts << strengthFeedbackText(key.toString());
    setSuggestions(texts.join("\n"));
    setWarning(strengthFeedbackText(strength.value("warning").toString()));
}

void NewVaultCreator::create(bool saveMp)
{
    CommandProcessorUI* bridge = setupServices().bridge;
    // Sent before the early exit too, so that a started signal is followed by a finished one even
    // without a bridge.
    emit createProcessStarted();
    if (!bridge || !newPassword_) {
        handleVaultCreatedResult({{"success", false}});
        return;
    }
    // An empty name selects the primary vault: fixed uuid "primary", translated default name and
    // no icon, even if one was chosen. A named vault gets a generated uuid and its own icon.
    const bool primary = vaultName_.isEmpty();
    const QString vaultUuid = primary ? QStringLiteral("primary") : generateUuid(*bridge);
    QJsonObject data{{"vault_name", primary ? tr("Primary") : vaultName_},
                     {"vault_icon", primary ? QString() : vaultIcon_},
                     {"save_mp_as_item", saveMp}};
    if (!keyfilePath_.isEmpty())
        data.insert("keyfile", keyfilePath_);
    CommandProcessorUI::Secret secret = newPassword_->utf8Text();
    // Set before the command is handed over, so a result that arrived at once would still clear it
    // afterwards.
    creating_ = true;
    // The result comes back to this call only, so another master command that ends
    // meanwhile is never taken for the creation.
    bridge->runMasterCommand({{"action", "create"}, {"data", data}, {"vault_uuid", vaultUuid}}, secret, this,
                             [this](const QJsonObject& result) { handleVaultCreatedResult(result); });
}

void NewVaultCreator::handleVaultCreatedResult(QJsonObject resultObject)
{
    // Cleared for success and failure alike, otherwise done() would refuse another attempt.
    creating_ = false;
    const bool success = resultObject.value("success").toBool();
    if (success && resultObject.value("primary_vault").isObject()) {
        const QJsonObject status = resultObject.value("primary_vault").toObject();
        const QString vaultUuid = status.value("vault_uuid").toString();
        SetupServices& services = setupServices();
        // When remembering is off, or its preferences are missing, an empty path is written for
        // the vault instead of the one just used.
        const bool remember = services.securePreferences && services.securePreferences->showLastUsedKeyfilePath();
        if (services.preferences)
            services.preferences->setKeyfilePath(vaultUuid, remember ? keyfilePath_ : QString());
        if (services.primaryVault)
            services.primaryVault->updateFromStatus(status);
    } else if (!success) {
        // This code is passed on as a signal with the whole result, and no error text is set for
        // it.
        if (resultObject.value("error_code").toInt() == -981)
            emit errorWhileAccessingPathOccured(resultObject);
        else
            setError(tr("There seems to be an issue in creating the vault."));
    }
    // Comes last, so listeners already find the error text, the preferences and the vault status
    // updated.
    emit createProcessFinished(success);
}
