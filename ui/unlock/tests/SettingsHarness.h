#pragma once

#include "AuthFixture.h"
#include "FilePickerStandIns.h"
#include "SettingsStandIns.h"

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
    SettingsAlerts alerts;
    SettingsBackups backups;
    SettingsSidebar sidebar;
    SettingsFavicons favicons;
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
