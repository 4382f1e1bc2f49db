/*
 * Has the core convert an old database into the primary vault and tidies up after it.
 * authenticate() refuses to start over an existing vault; otherwise it notes the database path and
 * sends the command with the typed password. handleUpgradeResult() takes the later reply and on
 * success refreshes the vault, deletes the side files and renames the old database. Either way
 * upgradeProcessFinished announces the end.
 */
#include "unlock/prompt/UpgradePreviousAuthenticator.h"

#include "unlock/prompt/BasePasswordAuthenticator.h"
#include "unlock/prompt/PreviousGenerationFiles.h"
#include "unlock/prompt/PromptSecret.h"
#include "unlock/prompt/PromptServices.h"
#include "unlock/vault/PrimaryVault.h"

UpgradePreviousAuthenticator::UpgradePreviousAuthenticator(QQuickItem* parent)
    : QQuickItem(parent), base_(std::make_unique<BasePasswordAuthenticator>())
{
}

UpgradePreviousAuthenticator::~UpgradePreviousAuthenticator() = default;

// The conversion creates the primary vault; over an existing one it would
// replace the user's current data.
bool UpgradePreviousAuthenticator::primaryVaultExists() const
{
    const PrimaryVault* primary = PromptServices::current().primaryVault;
    // Without a vault object nothing is known of its state, so that counts as existing and no
    // conversion starts.
    return !primary || primary->state() != KelvraEnum::VaultState_None;
}

void UpgradePreviousAuthenticator::authenticate()
{
    const PromptServices& services = PromptServices::current();
    if (primaryVaultExists() || !services.bridge || !services.previousDatabasePath) {
        base_->setError(tr("There seems to be an issue in upgrading the data."));
        emit upgradeProcessFinished(false);
        return;
    }
    base_->setProgressing(true);
    base_->setError(QString());
    // Kept in a member because the clean-up needs the same path when the reply comes.
    databasePath_ = services.previousDatabasePath();
    const QJsonObject command{{"action", "upgrade_db5"},
                              {"type", "master"},
                              {"data", QJsonObject{{"vault_name", tr("Primary")}, {"path", databasePath_}}}};
    CommandProcessorUI::Secret secret = promptSecret(*base_);
    auto id = std::make_shared<QString>();
    *id = services.bridge->runMasterCommand(command, secret, this, [this, id](const QJsonObject& reply) {
        // Only the reply to the latest request is taken; an empty pendingRequest_ means that none
        // is awaited.
        if (!pendingRequest_.isEmpty() && pendingRequest_ == *id)
            handleUpgradeResult(reply);
    });
    pendingRequest_ = *id;
}

void UpgradePreviousAuthenticator::handleUpgradeResult(const QJsonObject& resultObject)
{
    base_->setProgressing(false);
    pendingRequest_.clear();
    const bool ok = resultObject.value("success").toBool();
    if (ok) {
        PrimaryVault* primary = PromptServices::current().primaryVault;
        if (primary && resultObject.contains("primary_vault"))
            primary->updateFromStatus(resultObject.value("primary_vault").toObject());
        // The old files are cleared away only after a reported success; on failure this code
        // leaves them in place.
        PreviousGenerationFiles::removeCompanionFiles(databasePath_);
        PreviousGenerationFiles::backupDatabase(databasePath_);
    } else {
        // A reply without an error_code reads as 0 and so gets the general text.
        const int code = resultObject.value("error_code").toInt(0);
        base_->setError(code == -991 ? tr("Incorrect Password.")
                                     : tr("There seems to be an issue in upgrading the data."));
    }
    emit upgradeProcessFinished(ok);
}
