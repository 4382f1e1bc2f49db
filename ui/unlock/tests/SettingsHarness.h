#pragma once

#include "AuthFixture.h"
#include "FilePickerStandIns.h"

#include "unlock/auth/LoginAuthManager.h"
#include "unlock/lock/ClipboardManager.h"

#include "shell/device/Branding.h"
#include "shell/device/DeviceInfo.h"
#include "shell/version/VersionInfo.h"
#include "shell/worker/UtilityWorker.h"

#include <QQuickItem>
#include <QSemaphore>
#include <QStringListModel>
#include <QVariantMap>

#include <memory>

class VaultModel;

// The vault list as the settings screens see it.
class SettingsVaultModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int vaultCount MEMBER vaultCount NOTIFY vaultCountChanged)
    Q_PROPERTY(bool erasingEverything MEMBER erasingEverything NOTIFY erasingEverythingChanged)
    Q_PROPERTY(int reloads MEMBER reloads NOTIFY vaultCountChanged)
public:
    Q_INVOKABLE void handleAppLockState(bool locked)
    {
        if (!locked)
            ++reloads;
    }
    Q_INVOKABLE QString getVaultNameForUUID(const QString&) const { return "Work"; }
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

// The sidebar's and the site-icon fetcher's signals the Customize page follows.
class SettingsSignals : public QObject {
    Q_OBJECT
    Q_PROPERTY(int statusAsked MEMBER statusAsked NOTIFY statusAskedChanged)
    Q_PROPERTY(int retriesAsked MEMBER retriesAsked NOTIFY retriesAskedChanged)
public:
    Q_INVOKABLE QVariantMap getFavIconStatus()
    {
        ++statusAsked;
        emit statusAskedChanged();
        return {};
    }
    Q_INVOKABLE QVariantMap retryFavicons()
    {
        ++retriesAsked;
        emit retriesAskedChanged();
        return {{"success", true}};
    }
    int statusAsked = 0;
    int retriesAsked = 0;
signals:
    void statusAskedChanged();
    void retriesAskedChanged();
    void fetchingCount(bool inProgress);
    void faviconFinished(QVariant result);
    void faviconErrorOccured();
};

// The settings screens' context objects over the scripted core, and what the
// tests ask of the core and the stores.
class SettingsHarness : public QObject {
    Q_OBJECT
public:
    SettingsHarness();
    ~SettingsHarness() override;
    void publish(class QQmlContext* context);

    Q_INVOKABLE void reset();
    // Every later store of a vault setting is refused (or accepted again).
    Q_INVOKABLE void refuseStores(bool refuse);
    // The settings file can no longer be written: a folder takes its place.
    Q_INVOKABLE bool blockPreferencesFile() const;
    Q_INVOKABLE void reply(const QString& typeAction, const QVariantMap& answer);
    // The reply to a command run on a worker thread waits until releaseReply(), so
    // the test sees the prompt while it is still checking.
    Q_INVOKABLE void heldReply(const QString& typeAction, const QVariantMap& answer);
    Q_INVOKABLE void releaseReply() { held_.release(); }
    Q_INVOKABLE int sent(const QString& typeAction) const { return f->fake.core->commands(typeAction).size(); }
    Q_INVOKABLE QVariantMap lastData(const QString& typeAction) const;
    Q_INVOKABLE QString lastSecret(const QString& typeAction) const;
    // The text stored last for a vault setting, as the core received it.
    Q_INVOKABLE QString storedSetting(const QString& key) const;
    // A fresh preferences object over the same settings file: what was written.
    Q_INVOKABLE QVariant reloadedPreference(const QString& name) const;
    Q_INVOKABLE QString reloadedKeyfilePath(const QString& vaultUuid) const;
    Q_INVOKABLE void setDialogAnswer(const QString& path) { SettingsFilePicker::answer = path; }
    Q_INVOKABLE void setHaveKeyfile(bool have);
    Q_INVOKABLE QString previousFolder() const { return previous_.path(); }
    Q_INVOKABLE bool fileExists(const QString& name) const;
    Q_INVOKABLE void touch(const QString& name) const;
    Q_INVOKABLE void setPrimaryState(int state);
    // The program's own vault list over the scripted core takes the stand-in's
    // place until the next reset.
    Q_INVOKABLE void useVaultList();
    // The sync engine's answer to a remote copy's password, and the passwords it was given.
    Q_INVOKABLE void setCloudReply(const QVariantMap& reply);
    Q_INVOKABLE QStringList cloudSecrets() const { return cloudSecrets_; }

public:
    std::unique_ptr<AuthFixture> f;
    std::unique_ptr<LoginAuthManager> manager;
    std::unique_ptr<DeviceInfo> deviceInfo;
    VersionInfo versionInfo;
    Branding branding;
    SettingsVaultModel vaultModel;
    SettingsSignals signalSource;
    SettingsPassphrases passphrases;
    FakeBridge workerBridge;
    UtilityWorker utilityWorker{&workerBridge.bridge};
    ClipboardManager clipboard{nullptr, &Clock::system()};

private:
    void build();
    class QQmlContext* context_ = nullptr;
    bool refuse_ = false;
    QJsonObject cloudReply_;
    QStringList cloudSecrets_;
    QTemporaryDir previous_;
    QSemaphore held_;
    std::unique_ptr<VaultModel> vaultList_;
};
