#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringListModel>
#include <QVariantList>
#include <QVariantMap>

// What the settings screens' tests put in place of the program's objects; the
// program's screens test holds each against the class it stands for.

// The vault list as the settings screens see it.
class SettingsVaultModel : public QStringListModel {
    Q_OBJECT
    Q_PROPERTY(QString activeVaultUUID MEMBER activeVaultUUID CONSTANT)
    Q_PROPERTY(int vaultCount MEMBER vaultCount NOTIFY vaultCountChanged)
    Q_PROPERTY(bool erasingEverything MEMBER erasingEverything NOTIFY erasingEverythingChanged)
    Q_PROPERTY(int reloads MEMBER reloads NOTIFY vaultCountChanged)
public:
    Q_INVOKABLE void handleAppLockState(bool locked)
    {
        if (!locked)
            ++reloads;
    }
    Q_INVOKABLE QString getVaultNameForUUID(const QString& uuid) const { return (void)uuid, "Work"; }
    // Answers at once: erased, or refused with the message set.
    Q_INVOKABLE void eraseAll(bool eraseBackups)
    {
        erases.append(eraseBackups);
        if (eraseRefusal.isEmpty())
            emit erasedAllData();
        else
            emit eraseAllFailed(eraseRefusal);
    }
    Q_INVOKABLE QVariantList erasesAsked() const { return erases; }
    Q_INVOKABLE void refuseErase(const QString& message) { eraseRefusal = message; }
    QVariantList erases;
    QString eraseRefusal;
    QString activeVaultUUID = QStringLiteral("primary");
    int vaultCount = 1;
    bool erasingEverything = false;
    int reloads = 0;
signals:
    void vaultCountChanged();
    void erasingEverythingChanged();
    void erasedAllData();
    void eraseAllFailed(QString message);
};

// The saved pre-shared keys as the settings open them: none.
class SettingsPassphrases : public QStringListModel {
    Q_OBJECT
    Q_PROPERTY(int retrieved MEMBER retrieved NOTIFY retrievedChanged)
public:
    Q_INVOKABLE void retrievePreviousPasswords()
    {
        ++retrieved;
        emit retrievedChanged();
    }
    int retrieved = 0;
signals:
    void retrievedChanged();
};

// The sidebar's signal the Customize page follows (gSidebarModel).
class SettingsSidebar : public QObject {
    Q_OBJECT
signals:
    void fetchingCount(bool inProgress);
};

// The site-icon fetcher as the Customize page asks and follows it (cFaviconHandler).
class SettingsFavicons : public QObject {
    Q_OBJECT
    Q_PROPERTY(int statusAsked MEMBER statusAsked NOTIFY statusAskedChanged)
    Q_PROPERTY(int retriesAsked MEMBER retriesAsked NOTIFY retriesAskedChanged)
    Q_PROPERTY(QJsonObject retryReply MEMBER retryReply)
public:
    Q_INVOKABLE QJsonObject getFavIconStatus()
    {
        ++statusAsked;
        emit statusAskedChanged();
        return {};
    }
    Q_INVOKABLE QJsonObject retryFavicons()
    {
        ++retriesAsked;
        emit retriesAskedChanged();
        return retryReply;
    }
    int statusAsked = 0;
    int retriesAsked = 0;
    // What the test has the core answer; the real handler answers nothing without a core.
    QJsonObject retryReply;
signals:
    void statusAskedChanged();
    void retriesAskedChanged();
    void faviconFinished(QJsonObject result);
    void faviconErrorOccured(QJsonObject error);
};

// The alerts of the main window as the settings screens clear them when everything is erased.
class SettingsAlerts : public QObject {
    Q_OBJECT
    Q_PROPERTY(int removals MEMBER removals)
public:
    Q_INVOKABLE void removeAllAlerts() { ++removals; }
    int removals = 0;
};

// The automatic backups as the vault pages ask whether there are any to restore.
class SettingsBackups : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool folderEmpty MEMBER folderEmpty)
public:
    Q_INVOKABLE bool isBackupFolderEmpty() const { return folderEmpty; }
    // The test's profile holds no backups until the test says so.
    bool folderEmpty = true;
};

// The vault list as the unlock screens and the window's state reach it: the primary vault
// alone, told when an unlock has been taken in.
class UnlockVaultList : public QStringListModel {
    Q_OBJECT
    Q_PROPERTY(QString activeVaultUUID MEMBER activeVaultUUID CONSTANT)
    Q_PROPERTY(int vaultCount MEMBER vaultCount CONSTANT)
    Q_PROPERTY(int unlocks MEMBER unlocks)
public:
    Q_INVOKABLE void handleAppLockStateLater(bool locked)
    {
        if (!locked)
            ++unlocks;
    }
    QString activeVaultUUID = QStringLiteral("primary");
    int vaultCount = 1;
    int unlocks = 0;
};
