/*
 * Holds one incoming share between its arrival and the user's decision, with the state property
 * telling a screen which step is due. The slots bring in a link, a path or a change of the vault's
 * state, and handleEnteredPassPhrase repeats the preview with a key. The add and update calls
 * depend on the uuid and key a preview left in the members, so they belong after a successful one.
 */
#pragma once

#include "shell/enums/KelvraEnum.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class CommandProcessorUI;

// Items somebody shared, arriving as a share link (URL scheme, another start,
// the clipboard) or a share card file: previewed, unlocked with a pre-shared
// key when needed, and added as a new item or over the existing one.
class ShareImporter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasFoundOnClipboard READ hasFoundOnClipboard WRITE setHasFoundOnClipboard NOTIFY
                   hasFoundOnClipboardChanged)
    Q_PROPERTY(QString itemTitle READ itemTitle WRITE setItemTitle NOTIFY itemTitleChanged)
    Q_PROPERTY(QString vaultUUID READ vaultUUID WRITE setVaultUUID NOTIFY vaultUUIDChanged)
    Q_PROPERTY(KelvraEnum::ShareImporterState state READ state WRITE setState NOTIFY stateChanged)
    // Why the last add or update was not saved; empty when it was.
    Q_PROPERTY(QString importError READ importError NOTIFY importErrorChanged)
public:
    // The bridge is borrowed and has to outlive the importer. Without a bridge or
    // primaryVaultState no preview is made; clearClipboard may be left empty.
    struct Services {
        CommandProcessorUI* bridge = nullptr;
        std::function<KelvraEnum::VaultState()> primaryVaultState;
        std::function<void()> clearClipboard;
    };
    explicit ShareImporter(Services services, QObject* parent = nullptr);

    bool hasFoundOnClipboard() const { return hasFoundOnClipboard_; }
    QString itemTitle() const { return itemTitle_; }
    QString vaultUUID() const { return vaultUUID_; }
    KelvraEnum::ShareImporterState state() const { return state_; }
    QString importError() const { return importError_; }

    Q_INVOKABLE void discardCurrentItem();
    // False covers a wrong key as well as a vault that is not ready; passphraseWrong is emitted
    // only for a refusal by the core.
    Q_INVOKABLE bool handleEnteredPassPhrase(const QString& passphrase);
    Q_INVOKABLE bool handleItemAdd(const QString& vaultUUID);
    // Saves into vaultUUID, which the preview sets when the item exists already.
    Q_INVOKABLE bool handleItemUpdate();

signals:
    void hasItemForImportChanged(bool hasItemForImport);
    void hasFoundOnClipboardChanged(bool hasFoundOnClipboard);
    void passphraseWrong();
    void itemTitleChanged(QString itemTitle);
    void stateChanged(KelvraEnum::ShareImporterState state);
    void vaultUUIDChanged(QString vaultUUID);
    void importErrorChanged(QString importError);

public slots:
    void handleMessageReceivedFromURIScheme(const QString& message);
    void handleSharedFile(const QString& filepath);
    void checkClipboardText(const QString& text);
    void handlePrimaryVaultStateChanged(KelvraEnum::VaultState state);
    void setHasFoundOnClipboard(bool value);
    void setItemTitle(const QString& value);
    void setState(KelvraEnum::ShareImporterState value);
    void setVaultUUID(const QString& value);

private:
    void reset();
    bool checkShare(const QString& passphrase);
    bool applyPreview(const QJsonObject& reply, const QString& key);
    bool importPending(const QJsonObject& option, const QString& vaultUUID);
    void finish();
    void setImportError(const QString& value);

    Services services_;
    // Checked before link_ in both preview and save, so the link is not used while a path is set.
    QString filePath_;
    QString link_;
    // In the protected form the bridge returned, not as it was typed.
    QString shareKey_;
    bool hasFoundOnClipboard_ = false;
    bool passphraseEntered_ = false;
    QString itemTitle_;
    // Taken from the latest preview and sent back to name the item to save.
    QString itemUuid_;
    KelvraEnum::ShareImporterState state_ = KelvraEnum::ShareImporterStateNone;
    // Stays at this default until a preview finds the item in a vault or a caller sets another.
    QString vaultUUID_ = QStringLiteral("primary");
    QString importError_;
};
