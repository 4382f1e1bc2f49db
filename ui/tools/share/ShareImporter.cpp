/*
 * Previews a shared item through the core and then saves or drops it. Incoming links and file
 * paths are stored as the pending share and passed to checkShare, which asks the core for a
 * preview; applyPreview turns the reply into a state, a title and a target vault. The add and
 * update calls send the same pending share back through importPending with the key that opened it.
 * Success ends in finish, which empties the pending data, while a failed save leaves it in place.
 */
#include "tools/share/ShareImporter.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/FilePath.h"
#include "shell/util/UIUtils.h"

#include <QDir>
#include <QJsonArray>

namespace {

constexpr int kFileInvalid = -979;
// Looked at only after an unsuccessful preview; an error code other than these two is taken as a
// need for a key.
constexpr int kLinkInvalid = -989;

// The prefix must stand at the very start and match in case, so a text with a space before the
// scheme is not taken as a link.
bool isShareLink(const QString& text)
{
    return text.startsWith(QLatin1String("kelvracard://share")) || text.startsWith(QLatin1String("kelvra://share"));
}

// Judges the ending alone and matches its case; the caller checks separately that the file exists.
bool isCardFileName(const QString& text)
{
    return text.endsWith(QLatin1String(".kelvracard")) || text.endsWith(QLatin1String(".KZV"));
}

} // namespace

ShareImporter::ShareImporter(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

// Forgets everything tied to one share, so that its key or its entered-key flag cannot affect the
// next one. The state and the item title are not touched here; finish sets the state itself.
void ShareImporter::reset()
{
    filePath_.clear();
    link_.clear();
    shareKey_.clear();
    itemUuid_.clear();
    hasFoundOnClipboard_ = false;
    passphraseEntered_ = false;
    vaultUUID_ = QStringLiteral("primary");
    setImportError(QString());
}

void ShareImporter::setImportError(const QString& value)
{
    if (value == importError_)
        return;
    importError_ = value;
    emit importErrorChanged(value);
}

void ShareImporter::checkClipboardText(const QString& text)
{
    if (!isShareLink(text))
        return;
    // checkShare prefers a file to a link, so a pending file would otherwise be previewed in place
    // of this link.
    filePath_.clear();
    // Set before the preview, so that whoever reacts to the state change already reads the flag as
    // true.
    setHasFoundOnClipboard(true);
    handleMessageReceivedFromURIScheme(text);
}

void ShareImporter::handleMessageReceivedFromURIScheme(const QString& message)
{
    if (isShareLink(message)) {
        link_ = message.trimmed();
        checkShare(QString());
        return;
    }
    if (isCardFileName(message) && isExistingFile(message)) {
        const QString path = normalizedFilePath(QDir::cleanPath(QDir::fromNativeSeparators(message)));
        reset();
        filePath_ = path;
        checkShare(QString());
    }
}

void ShareImporter::handleSharedFile(const QString& filepath)
{
    // Without this, a key entered for an earlier share would make a locked file emit
    // passphraseWrong before anybody was asked for its key.
    reset();
    filePath_ = filepath;
    checkShare(QString());
}

// Picks up a share that arrived while the vault was not ready: checkShare returned early then, but
// the link or path stayed pending. With nothing pending this does nothing.
void ShareImporter::handlePrimaryVaultStateChanged(KelvraEnum::VaultState state)
{
    if (state == KelvraEnum::VaultState_Ready)
        checkShare(QString());
}

bool ShareImporter::handleEnteredPassPhrase(const QString& passphrase)
{
    // From here until reset, a refusal counts as a wrong key and no longer as a first request for
    // one.
    passphraseEntered_ = true;
    return checkShare(passphrase);
}

// Returns true only when the core opened the share. A vault that is not ready and an empty pending
// share both give false without any change of state.
bool ShareImporter::checkShare(const QString& passphrase)
{
    if (!services_.bridge || !services_.primaryVaultState ||
        services_.primaryVaultState() != KelvraEnum::VaultState_Ready)
        return false;
    // The key crosses to the core only in protected form.
    const QString key = passphrase.isEmpty() ? QString() : services_.bridge->encryptToProtectedText(passphrase);
    QJsonObject reply;
    if (!filePath_.isEmpty())
        reply = services_.bridge->shareFile(filePath_, key);
    else if (!link_.isEmpty())
        reply = services_.bridge->shareLink(link_, key);
    else
        return false;
    return applyPreview(reply, key);
}

bool ShareImporter::applyPreview(const QJsonObject& reply, const QString& key)
{
    // A card file offers its first item.
    const QJsonObject summary = reply.contains("items") ? reply.value("items").toArray().at(0).toObject() : reply;
    const bool success = summary.value("success").toBool(false);
    const bool exists = summary.value("exists").toBool(false);
    const int errorCode = summary.value("error_code").toInt(0);
    if (errorCode == kFileInvalid) {
        setState(KelvraEnum::ShareImporterFileInvalid);
        return false;
    }
    const QString title = summary.value("title").toString();
    itemUuid_ = summary.value("uuid").toString();
    const QString vault = summary.value("vault_uuid").toString();
    if (success) {
        // Kept for the save, because importPending must hand the core the same key; it is empty
        // for a share that opened without one.
        shareKey_ = key;
        setItemTitle(title);
        // Title and vault are set before the state, so that a listener to stateChanged finds them
        // up to date.
        if (exists) {
            setVaultUUID(vault);
            setState(KelvraEnum::ShareImporterAddOrUpdateItem);
        } else {
            setState(KelvraEnum::ShareImporterAddItem);
        }
        return true;
    }
    // A second wrong key needs its own signal: the state is already ShareImporterAskPassPhrase,
    // and setState emits nothing for an unchanged value.
    if (errorCode == kLinkInvalid)
        setState(KelvraEnum::ShareImporterLinkInvalid);
    else if (passphraseEntered_)
        emit passphraseWrong();
    else
        setState(KelvraEnum::ShareImporterAskPassPhrase);
    return false;
}

bool ShareImporter::importPending(const QJsonObject& option, const QString& vaultUUID)
{
    const QJsonArray options{option};
    bool success = true;
    if (services_.bridge && !filePath_.isEmpty())
        success = services_.bridge->importSharedFile(filePath_, options, vaultUUID, shareKey_);
    else if (services_.bridge && !link_.isEmpty())
        success = services_.bridge->importSharedLink(link_, options, vaultUUID, shareKey_);
    // A failed save keeps the share, so that it can be tried again or dropped.
    if (success)
        finish();
    else
        setImportError(tr("The item could not be saved."));
    return success;
}

// The item goes to the vault the caller names, where handleItemUpdate uses the vault the preview
// reported.
bool ShareImporter::handleItemAdd(const QString& vaultUUID)
{
    return importPending({{"uuid", itemUuid_}, {"addDuplicate", true}}, vaultUUID);
}

bool ShareImporter::handleItemUpdate() { return importPending({{"uuid", itemUuid_}}, vaultUUID_); }

void ShareImporter::discardCurrentItem() { finish(); }

// Clears the clipboard too, since a link left there would pass checkClipboardText again and bring
// back a share that is already dealt with.
void ShareImporter::finish()
{
    setState(KelvraEnum::ShareImporterStateNone);
    reset();
    if (services_.clearClipboard)
        services_.clearClipboard();
}

void ShareImporter::setHasFoundOnClipboard(bool value)
{
    if (value == hasFoundOnClipboard_)
        return;
    hasFoundOnClipboard_ = value;
    emit hasFoundOnClipboardChanged(value);
}

void ShareImporter::setItemTitle(const QString& value)
{
    if (value == itemTitle_)
        return;
    itemTitle_ = value;
    emit itemTitleChanged(value);
}

void ShareImporter::setState(KelvraEnum::ShareImporterState value)
{
    if (value == state_)
        return;
    state_ = value;
    emit stateChanged(value);
}

void ShareImporter::setVaultUUID(const QString& value)
{
    if (value == vaultUUID_)
        return;
    vaultUUID_ = value;
    emit vaultUUIDChanged(value);
}
