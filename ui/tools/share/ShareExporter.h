#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class CommandProcessorUI;
class PassphraseModel;

// Shares the shown item: the chosen fields, note and attachments become a
// share made by the core, sent by mail with its card file or copied to the
// clipboard with a message around its links.
class ShareExporter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool plain READ plain WRITE setPlain NOTIFY plainChanged)
    Q_PROPERTY(bool passwordProtected READ passwordProtected WRITE setPasswordProtected NOTIFY passwordProtectedChanged)
    Q_PROPERTY(bool useExistingPassPhrase READ useExistingPassPhrase WRITE setUseExistingPassPhrase NOTIFY
                   useExistingPassPhraseChanged)
    // A key typed for this share, in protected form (the data of its SecureText).
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(
        QString newPassPhraseTitle READ newPassPhraseTitle WRITE setNewPassPhraseTitle NOTIFY newPassPhraseTitleChanged)
    Q_PROPERTY(
        QString existingPassphrase READ existingPassphrase WRITE setExistingPassphrase NOTIFY existingPassphraseChanged)
public:
    struct Services {
        CommandProcessorUI* bridge = nullptr;
        PassphraseModel* passphrases = nullptr;
        std::function<bool(const QString& subject, const QString& body, const QStringList& attachments)> sendMail;
        std::function<void(const QString& text)> copyToClipboard;
    };
    explicit ShareExporter(Services services, QObject* parent = nullptr);

    bool plain() const { return plain_; }
    bool passwordProtected() const { return passwordProtected_; }
    bool useExistingPassPhrase() const { return useExistingPassPhrase_; }
    QString newPassword() const { return newPassword_; }
    QString newPassPhraseTitle() const { return newPassPhraseTitle_; }
    QString existingPassphrase() const { return existingPassphrase_; }

    Q_INVOKABLE void getActiveUIDs(int UID);
    Q_INVOKABLE void getActiveAttachmentUIDs(const QString& UID);
    // A failed share keeps its selections; a screen that chooses again starts from none.
    Q_INVOKABLE void clearSelections();
    Q_INVOKABLE bool startShareExport(const QString& itemUUID, const QString& vaultUUID, const QString& option,
                                      bool noteIncluded);

signals:
    void plainChanged(bool plain);
    void passwordProtectedChanged(bool importable);
    void useExistingPassPhraseChanged(bool useExistingPassPhrase);
    void newPasswordChanged(QString newPassword);
    void newPassPhraseTitleChanged(QString newPassPhraseTitle);
    void existingPassphraseChanged(QString existingPassphrase);

public slots:
    void setPlain(bool value);
    void setPasswordProtected(bool value);
    void setUseExistingPassPhrase(bool value);
    void setNewPassword(const QString& value);
    void setNewPassPhraseTitle(const QString& value);
    void setExistingPassphrase(const QString& value);

private:
    QString shareKey();
    QString messageText(const QJsonObject& reply) const;

    Services services_;
    bool plain_ = false;
    bool passwordProtected_ = false;
    bool useExistingPassPhrase_ = false;
    QString newPassword_;
    QString newPassPhraseTitle_;
    QString existingPassphrase_;
    QList<int> fieldSelection_;
    QStringList attachmentSelection_;
};
