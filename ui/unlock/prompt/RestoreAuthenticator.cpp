/*
 * Checks a typed password against downloaded vault data by sending the core a command, along one
 * of two paths. authenticate() gets the reply as a return value, while authenticateVersion5Data()
 * gets it later through a callback matched by request id. Both start in startValidation() and end
 * in finish(), which stores the reply or shows the error and then announces the outcome. The
 * restore folder must be set before either is called.
 */
#include "unlock/prompt/RestoreAuthenticator.h"

#include "unlock/prompt/BasePasswordAuthenticator.h"
#include "unlock/prompt/KeyfilePath.h"
#include "unlock/prompt/PromptSecret.h"
#include "unlock/prompt/PromptServices.h"

RestoreAuthenticator::RestoreAuthenticator(QQuickItem* parent)
    : QQuickItem(parent), base_(std::make_unique<BasePasswordAuthenticator>()), creatingVaultName_(tr("Primary"))
{
}

RestoreAuthenticator::~RestoreAuthenticator() = default;

void RestoreAuthenticator::setAuthResult(const QJsonObject& authResult)
{
    if (authResult_ == authResult)
        return;
    authResult_ = authResult;
    emit authResultChanged(authResult);
}

void RestoreAuthenticator::setCreatingVaultName(const QString& creatingVaultName)
{
    // The default is put in before the comparison, so an empty name while "Primary" is already set
    // emits nothing.
    const QString name = creatingVaultName.isEmpty() ? tr("Primary") : creatingVaultName;
    if (creatingVaultName_ == name)
        return;
    creatingVaultName_ = name;
    emit creatingVaultNameChanged(name);
}

// Without the folder of the downloaded data there is nothing to validate.
bool RestoreAuthenticator::startValidation()
{
    if (restoreDirPath_.isEmpty() || !PromptServices::current().bridge) {
        emit authenticatedChanged(false);
        base_->setError(tr("Error creating temporary files in the system."));
        return false;
    }
    base_->setProgressing(true);
    return true;
}

void RestoreAuthenticator::finish(bool success, const QJsonObject& reply, const QString& failureText)
{
    authenticated_ = success;
    // The reply is stored before authenticatedChanged goes out, so a listener can read authResult
    // at once. Progress is ended here only on failure.
    if (success) {
        setAuthResult(reply);
    } else {
        base_->setProgressing(false);
        base_->setError(failureText);
    }
    // Emitted even when the value is the same, so a second wrong password is reported too.
    emit authenticatedChanged(authenticated_);
}

void RestoreAuthenticator::authenticate(bool saveMP)
{
    if (!startValidation())
        return;
    const QString keyfile = commandKeyfilePath(base_->keyfilePath());
    QJsonObject data{{"path", restoreDirPath_}, {"vault_name", creatingVaultName_}, {"save_mp_as_item", saveMP}};
    if (!keyfile.isEmpty())
        data.insert("keyfile", keyfile);
    const QJsonObject reply = PromptServices::current().bridge->sendCommandWithSecret(
        {{"type", "master"}, {"action", "validate_restore_vault"}, {"data", data}}, promptSecret(*base_));
    finish(reply.value("success").toBool(), reply,
           keyfile.isEmpty() ? tr("Incorrect Password.") : tr("Invalid Password or Keyfile."));
}

void RestoreAuthenticator::authenticateVersion5Data(bool saveMP)
{
    if (!startValidation())
        return;
    const QJsonObject command{
        {"type", "master"},
        {"action", "validate_restore_vault5"},
        {"data",
         QJsonObject{{"path", restoreDirPath_}, {"vault_name", creatingVaultName_}, {"save_mp_as_item", saveMP}}}};
    CommandProcessorUI::Secret secret = promptSecret(*base_);
    // The id is known only once runMasterCommand returns, after the lambda was made, so the two
    // share it through a pointer.
    auto id = std::make_shared<QString>();
    *id =
        PromptServices::current().bridge->runMasterCommand(command, secret, this, [this, id](const QJsonObject& reply) {
            // A newer request overwrites pendingRequest_, so the reply to an older one no longer
            // matches and is dropped.
            if (!pendingRequest_.isEmpty() && pendingRequest_ == *id)
                handleMasterCommandResult(reply);
        });
    pendingRequest_ = *id;
}

void RestoreAuthenticator::handleMasterCommandResult(const QJsonObject& resultObject)
{
    pendingRequest_.clear();
    finish(resultObject.value("success").toBool(), resultObject, tr("Incorrect Password."));
}
