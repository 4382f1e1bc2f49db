/*
 * Settles a sync password conflict through commands to the sync side. authenticate() sends the
 * typed password, turns a failure code into a text and, on success, may keep the key-file path for
 * the primary vault. overwriteWithLocalDatabase() goes the other way and asks for the copy to be
 * replaced. cloudRememberPasswordHelpJSON() fetches details of the conflict and updates
 * cloudPasswordTimeAvailable on the way. Their commands name the vault by vaultUUID_, so it is to
 * be set before they are called.
 */
#include "unlock/prompt/PasswordMismatchAuthenticator.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/prompt/BasePasswordAuthenticator.h"
#include "unlock/prompt/KeyfilePath.h"
#include "unlock/prompt/PromptSecret.h"
#include "unlock/prompt/PromptServices.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>

PasswordMismatchAuthenticator::PasswordMismatchAuthenticator(QQuickItem* parent)
    : QQuickItem(parent), base_(std::make_unique<BasePasswordAuthenticator>())
{
    base_->setTitle(tr("Sync Error"));
}

PasswordMismatchAuthenticator::~PasswordMismatchAuthenticator() = default;

void PasswordMismatchAuthenticator::setVaultUUID(const QString& vaultUUID)
{
    if (vaultUUID_ == vaultUUID)
        return;
    vaultUUID_ = vaultUUID;
    emit vaultUUIDChanged(vaultUUID);
}

void PasswordMismatchAuthenticator::setCloudPasswordTimeAvailable(bool available)
{
    if (cloudPasswordTimeAvailable_ == available)
        return;
    cloudPasswordTimeAvailable_ = available;
    emit cloudPasswordTimeAvailableChanged(available);
}

// A reply without an error code arrives as 0 and falls through to the general text, "Something
// went wrong. Error 0". That includes the empty reply used when no service is available.
QString PasswordMismatchAuthenticator::errorText(int code) const
{
    if (code == -998)
        return tr("Error reading Keyfile.");
    if (code == -989)
        return base_->keyfilePath().isEmpty() ? tr("Incorrect Password.") : tr("Invalid Password or Keyfile.");
    return tr("Something went wrong. Error %1").arg(code);
}

void PasswordMismatchAuthenticator::authenticate()
{
    base_->setProgressing(true);
    QJsonObject data{{"vault_uuid", vaultUUID_}};
    const QString keyfile = commandKeyfilePath(base_->keyfilePath());
    if (!keyfile.isEmpty())
        data.insert("keyfile", keyfile);
    const QJsonObject command{{"type", "master"}, {"action", "validate_master_password"}, {"data", data}};
    const auto& validate = PromptServices::current().cloudWithSecret;
    const QJsonObject reply = validate ? validate(command, promptSecret(*base_)) : QJsonObject();
    authenticated_ = reply.value("success").toBool();
    if (authenticated_)
        rememberPrimaryKeyfile();
    else
        base_->setError(errorText(reply.value("error_code").toInt(0)));
    // The screen ends its busy state when it hears the result.
    emit authenticatedChanged(authenticated_);
}

void PasswordMismatchAuthenticator::rememberPrimaryKeyfile()
{
    const PromptServices& services = PromptServices::current();
    // An empty id counts as the primary vault too, and the preference is written under the fixed
    // key "primary" in both cases.
    const bool primary = vaultUUID_.isEmpty() || vaultUUID_ == "primary";
    // With no key file chosen, or with the preference off, the stored path is left as it is rather
    // than cleared.
    if (!primary || base_->keyfilePath().isEmpty() || !services.securePreferences ||
        !services.securePreferences->showLastUsedKeyfilePath())
        return;
    if (services.preferences)
        services.preferences->setKeyfilePath("primary", base_->keyfilePath());
    if (services.primaryVault)
        services.primaryVault->setKeyfilePath(base_->keyfilePath());
}

bool PasswordMismatchAuthenticator::overwriteWithLocalDatabase()
{
    CommandProcessorUI* bridge = PromptServices::current().bridge;
    const QJsonObject reply =
        bridge
            ? bridge->sendCloudCommand(
                  {{"type", "sync"}, {"action", "overwrite_cloud"}, {"data", QJsonObject{{"vault_uuid", vaultUUID_}}}})
            : QJsonObject();
    const bool ok = reply.value("success").toBool();
    if (!ok)
        base_->setError(errorText(reply.value("error_code").toInt(0)));
    return ok;
}

QString PasswordMismatchAuthenticator::cloudRememberPasswordHelpJSON()
{
    CommandProcessorUI* bridge = PromptServices::current().bridge;
    if (!bridge)
        return {};
    const QJsonObject reply = bridge->sendCloudCommand(
        {{"action", "get_sync"}, {"type", "sync"}, {"data", QJsonObject{{"vault_uuid", vaultUUID_}}}});
    // Without a reported sync error there are no details to give; cloudPasswordTimeAvailable then
    // keeps its former value.
    if (!reply.value("success").toBool() || !reply.value("isError").toBool())
        return {};
    // The error info is JSON text inside the JSON reply, so it is parsed a second time; malformed
    // text gives an empty object rather than a failure.
    QJsonObject meta = QJsonDocument::fromJson(reply.value("sync_error_info").toString().toUtf8())
                           .object()
                           .value("cloud_meta")
                           .toObject();
    // Going through QVariant accepts the time as a number or as digits in a string: 1700000000 and
    // "1700000000" give the same seconds. A missing time gives 0.
    const qint64 changed = meta.value("last_password_changed_time").toVariant().toLongLong();
    setCloudPasswordTimeAvailable(changed > 0);
    // Added even when the time is 0, where the text shows the start of the epoch;
    // cloudPasswordTimeAvailable is false in that case.
    meta.insert("last_password_changed_time_string",
                QLocale().toString(QDateTime::fromSecsSinceEpoch(changed), QLocale::LongFormat));
    return QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Indented));
}
