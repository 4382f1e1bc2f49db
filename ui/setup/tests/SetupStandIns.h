#pragma once

#include "setup/services/VaultNames.h"

#include <QObject>
#include <QString>
#include <QStringListModel>
#include <QVariantMap>

// What the set-up screens' tests put in place of the program's objects; the
// program's screens test holds each against the class it stands for.
namespace SetupStandIns {

// The vault list as the screens ask it for names, answered from the scripted vault list.
class TestVaults : public QStringListModel {
    Q_OBJECT
    Q_PROPERTY(int sampleDataAdded MEMBER sampleDataAdded_)
    // Whether the import is taken; the real one answers false when the core refuses it.
    Q_PROPERTY(bool sampleDataTaken MEMBER sampleDataTaken_)
    // The window's state reads them: the primary vault alone.
    Q_PROPERTY(QString activeVaultUUID MEMBER activeVaultUUID_ CONSTANT)
    Q_PROPERTY(int vaultCount MEMBER vaultCount_ CONSTANT)
public:
    Q_INVOKABLE QString getVaultNameForUUID(const QString& uuid) const { return vaultNameForUuid(uuid); }
    // Counted as added when taken, as the real import answers once the core took it.
    Q_INVOKABLE bool addSampleData()
    {
        if (sampleDataTaken_)
            ++sampleDataAdded_;
        return sampleDataTaken_;
    }

private:
    int sampleDataAdded_ = 0;
    bool sampleDataTaken_ = true;
    QString activeVaultUUID_ = QStringLiteral("primary");
    int vaultCount_ = 1;
};

// The settings the quick set-up switches, as the screens reach them; the test reads and sets them.
class TestPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autorunAtSystemStartup MEMBER autorun_ NOTIFY changed)
    Q_PROPERTY(bool enableBrowserExtension MEMBER browserExtension_ NOTIFY changed)
    Q_PROPERTY(int installPagesOpened MEMBER installPagesOpened_)
    // Whether the desktop opens the install page; without a web browser it does not.
    Q_PROPERTY(bool installPageOpens MEMBER installPageOpens_)
    // The password-mismatch page reads it to decide on biometric unlock.
    Q_PROPERTY(QString encryptedPassword MEMBER encryptedPassword_ NOTIFY changed)
    // The window's state reads it: the assistant is not in front.
    Q_PROPERTY(bool isHelperActive MEMBER helperActive_ NOTIFY changed)
    // The touch menus read it: the desktop theme.
    Q_PROPERTY(int appTheme MEMBER appTheme_ NOTIFY changed)
public:
    // Counted when opened, as the real one answers once the desktop opened it.
    Q_INVOKABLE bool openInstallBrowserExtensionUrl()
    {
        if (installPageOpens_)
            ++installPagesOpened_;
        return installPageOpens_;
    }
    Q_INVOKABLE void removeOneDriveMigratedVaultId(const QString& vaultUUID) { Q_UNUSED(vaultUUID) }
signals:
    void changed();

private:
    bool autorun_ = false;
    bool browserExtension_ = false;
    int installPagesOpened_ = 0;
    bool installPageOpens_ = true;
    QString encryptedPassword_;
    bool helperActive_ = false;
    int appTheme_ = 0;
};

class TestSecurePreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool biometricEnable MEMBER biometricEnable_ NOTIFY changed)
    Q_PROPERTY(bool quickPinEnable MEMBER quickPinEnable_ NOTIFY changed)
signals:
    void changed();
    void errorEnablingBiometric(const QString& error);

private:
    bool biometricEnable_ = false;
    bool quickPinEnable_ = false;
};

// The biometric sign-in as the quick set-up sees it: its name and description, and whether
// the device offers it.
class TestLoginAuth : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap biometericInfo MEMBER biometericInfo_ NOTIFY changed)
    Q_PROPERTY(bool available MEMBER available_ NOTIFY changed)
public:
    Q_INVOKABLE bool biometricAvailable() const { return available_; }
signals:
    void changed();

private:
    QVariantMap biometericInfo_;
    bool available_ = false;
};

// The automatic backups as the vault page asks whether there are any to restore.
class TestBackups : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool folderEmpty MEMBER folderEmpty)
public:
    Q_INVOKABLE bool isBackupFolderEmpty() const { return folderEmpty; }
    // The test's profile holds no backups until the test says so.
    bool folderEmpty = true;
};

} // namespace SetupStandIns
