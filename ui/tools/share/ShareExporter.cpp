/*
 * Shares one vault item as a message with links. Callers first collect field and attachment ids
 * and set the protection options; startShareExport then builds the request, obtains the key
 * through shareKey, has the bridge generate the share and passes the text from messageText to mail
 * or the clipboard. The collected ids belong to one share and are cleared once it has been handed
 * over, while the options stay set for the next.
 */
#include "tools/share/ShareExporter.h"

#include "tools/share/PassphraseModel.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Brings its own line breaks on both sides, so text can be appended directly before and after it.
const QString kSeparatorLine = QStringLiteral("\n---------------\n");

template <typename T, typename Emit>
void storeIfChanged(T& member, const T& value, Emit emitChange)
{
    if (member == value)
        return;
    member = value;
    emitChange(value);
}

} // namespace

ShareExporter::ShareExporter(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

// Adds to the selection in spite of its name. Nothing filters duplicates: an id passed twice is
// sent twice.
void ShareExporter::getActiveUIDs(int UID) { fieldSelection_.append(UID); }

void ShareExporter::getActiveAttachmentUIDs(const QString& UID) { attachmentSelection_.append(UID); }

void ShareExporter::clearSelections()
{
    fieldSelection_.clear();
    attachmentSelection_.clear();
}

// The plain key the core encrypts with; empty when the share is not protected.
QString ShareExporter::shareKey()
{
    // Tested first, so keys left in the other properties are not used for an unprotected share.
    if (!passwordProtected_)
        return {};
    // An existing key takes precedence, and a typed one is then neither used nor saved.
    if (useExistingPassPhrase_)
        return services_.bridge->decryptToQString(existingPassphrase_);
    // A typed key is kept only when the user named it.
    if (!newPassword_.isEmpty() && !newPassPhraseTitle_.trimmed().isEmpty() && services_.passphrases)
        services_.passphrases->addNewPassphrase(newPassword_, newPassPhraseTitle_);
    // The key is saved in the protected form it arrived in and decrypted only for the return
    // value. Saving comes before the share is generated, so a named key stays saved even if the
    // share then fails.
    return services_.bridge->decryptToQString(newPassword_);
}

QString ShareExporter::messageText(const QJsonObject& reply) const
{
    QString text;
    if (passwordProtected_)
        text += tr("This Kelvra item is protected by a Pre-Shared Key which is needed while adding.") + "\n\n\n";
    // Only the title is filled in by arg; the rest is appended afterwards, so percent signs in the
    // plain text or in links are not taken for markers.
    text += tr("To add \"%1\" into Kelvra, click the link below and you should be directed to Kelvra. "
               "Alternatively, you can copy the whole link and open Kelvra manually.")
                .arg(reply.value("title").toString());
    text += kSeparatorLine;
    const QString plainText = reply.value("plain-text").toString();
    // The plain text and its closing separator appear together or not at all.
    if (!plainText.isEmpty())
        text += "\n" + plainText + kSeparatorLine;
    text += "\n";
    // Links are joined without a separator, so several form one unbroken string.
    for (const QJsonValue& link : reply.value("links").toArray())
        text += link.toString();
    return text;
}

bool ShareExporter::startShareExport(const QString& itemUUID, const QString& vaultUUID, const QString& option,
                                     bool noteIncluded)
{
    // Without a bridge there is nothing to encrypt with or send through. Like the other early
    // exits, this keeps the selections, so the user can try again.
    if (!services_.bridge)
        return false;
    QJsonArray fields;
    for (int uid : fieldSelection_)
        fields.append(uid);
    // "importable" is sent as the string "1" or "0", not as a boolean, while "note" and "plain"
    // are booleans.
    const QJsonObject item{{"attachments", QJsonArray::fromStringList(attachmentSelection_)},
                           {"uuid", itemUUID},
                           {"vault_uuid", vaultUUID},
                           {"note", noteIncluded},
                           {"fields", fields},
                           {"plain", plain_},
                           {"importable", passwordProtected_ ? "1" : "0"}};
    const QString key = shareKey();
    // A protected share without a key would fall back to the built-in passphrase
    // and still be announced as protected.
    if (passwordProtected_ && key.isEmpty())
        return false;
    const QJsonObject reply = services_.bridge->generateShare({{"items", QJsonArray{item}}}, key);
    if (!reply.value("success").toBool())
        return false;
    const QString text = messageText(reply);
    bool result = true;
    if (option == QLatin1String("mail")) {
        const QString card = reply.value("importable").toString();
        // A missing sendMail gives false through the short circuit instead of calling an empty
        // std::function, which would throw. The card is attached only when the reply names one.
        result = services_.sendMail && services_.sendMail(reply.value("title").toString(), text,
                                                          card.isEmpty() ? QStringList() : QStringList{card});
    } else if (services_.copyToClipboard) {
        services_.copyToClipboard(text);
    }
    // Reached after a failed mail too, so the ids have to be collected again before another
    // attempt.
    clearSelections();
    return result;
}

void ShareExporter::setPlain(bool value)
{
    // The setters from here on share storeIfChanged: setting the current value again emits
    // nothing.
    storeIfChanged(plain_, value, [this](bool v) { emit plainChanged(v); });
}
void ShareExporter::setPasswordProtected(bool value)
{
    storeIfChanged(passwordProtected_, value, [this](bool v) { emit passwordProtectedChanged(v); });
}
void ShareExporter::setUseExistingPassPhrase(bool value)
{
    storeIfChanged(useExistingPassPhrase_, value, [this](bool v) { emit useExistingPassPhraseChanged(v); });
}
void ShareExporter::setNewPassword(const QString& value)
{
    storeIfChanged(newPassword_, value, [this](const QString& v) { emit newPasswordChanged(v); });
}
void ShareExporter::setNewPassPhraseTitle(const QString& value)
{
    storeIfChanged(newPassPhraseTitle_, value, [this](const QString& v) { emit newPassPhraseTitleChanged(v); });
}
void ShareExporter::setExistingPassphrase(const QString& value)
{
    storeIfChanged(existingPassphrase_, value, [this](const QString& v) { emit existingPassphraseChanged(v); });
}
