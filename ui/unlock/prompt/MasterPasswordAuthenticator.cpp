/*
 * Checks a typed master password with one command and announces the result. authenticate() takes
 * the password and key-file path from base_, stores the outcome in authenticated_ and then signals
 * it. Error text and progress go back through base_.
 */
#include "unlock/prompt/MasterPasswordAuthenticator.h"

#include "unlock/prompt/BasePasswordAuthenticator.h"
#include "unlock/prompt/KeyfilePath.h"
#include "unlock/prompt/PromptSecret.h"
#include "unlock/prompt/PromptServices.h"

#include <QJsonObject>

MasterPasswordAuthenticator::MasterPasswordAuthenticator(QQuickItem* parent)
    : QQuickItem(parent), base_(std::make_unique<BasePasswordAuthenticator>())
{
}

// Defined here, where BasePasswordAuthenticator is complete, because unique_ptr needs the full
// type to delete it.
MasterPasswordAuthenticator::~MasterPasswordAuthenticator() = default;

void MasterPasswordAuthenticator::authenticate(bool ignoreKeyfile)
{
    base_->setProgressing(true);
    QJsonObject data{{"ignoreKeyfile", ignoreKeyfile}};
    if (!base_->keyfilePath().isEmpty())
        data.insert("keyfile", commandKeyfilePath(base_->keyfilePath()));
    // Without a bridge the empty reply reads as success false, so it ends like a wrong password.
    CommandProcessorUI* bridge = PromptServices::current().bridge;
    const QJsonObject reply =
        bridge ? bridge->sendCommandWithSecret(QJsonObject{{"action", "verify_password"}, {"data", data}},
                                               promptSecret(*base_))
               : QJsonObject();
    authenticated_ = reply.value("success").toBool();
    // Only a failure ends the progress state here; after success it stays on.
    if (!authenticated_) {
        base_->setError(base_->keyfilePath().isEmpty() ? tr("Incorrect Master Password.")
                                                       : tr("Invalid Master Password or Keyfile."));
        base_->setProgressing(false);
    }
    // Also when unchanged: a second failure is announced again.
    emit authenticatedChanged(authenticated_);
}
