/*
 * Gives QML tests of the unlock screens one object through which they script and question the back
 * end. publish() puts the context objects on a QML context; after that the invokable methods lock
 * the manager, move the clock, change settings and count the commands the scripted core has
 * received. The inline methods go through one shared AuthFixture, so a test and the screens act on
 * the same core, clock and settings.
 */
#pragma once

#include "AuthFixture.h"
#include "FilePickerStandIns.h"
#include "SettingsStandIns.h"

#include "unlock/auth/BiometericAuth.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/lock/ClipboardManager.h"

#include "shell/device/DeviceInfo.h"
#include "shell/device/TouchBar.h"
#include "shell/platform/Hostbridge.h"
#include "shell/version/VersionInfo.h"
#include "shell/worker/UtilityWorker.h"

#include <QQuickImageProvider>
#include <QQuickItem>

#include <memory>

// The icon provider: a plain square.
class SquareIcons : public QQuickImageProvider {
public:
    SquareIcons() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString&, QSize* size, const QSize& requested) override
    {
        // Each side falls back on its own: a request of 32x0 gives 32x16, and an unset QSize of
        // -1x-1 gives 16x16, so the pixmap is not empty.
        const QSize extent(requested.width() > 0 ? requested.width() : 16,
                           requested.height() > 0 ? requested.height() : 16);
        QPixmap pixmap(extent);
        pixmap.fill(Qt::white);
        if (size)
            *size = extent;
        return pixmap;
    }
};

// What the screens' tests do to the back end beside the screens: the
// scripted core's replies and records, the clock, the settings.
class ScreenHarness : public QObject {
    Q_OBJECT
public:
    ScreenHarness();
    ~ScreenHarness() override;

    // The context objects of the unlock screens, on `context`.
    void publish(class QQmlContext* context);

    Q_INVOKABLE void reset();
    Q_INVOKABLE void lock() { manager->lock(); }
    Q_INVOKABLE void advanceClock(int ms) { f->clock.advance(ms); }
    Q_INVOKABLE int sent(const QString& typeAction) const { return f->fake.core->commands(typeAction).size(); }
    Q_INVOKABLE QString lastSecret(const QString& typeAction) const;
    Q_INVOKABLE QString lastKeyfile() const;
    Q_INVOKABLE void enablePin();
    Q_INVOKABLE void enableBiometrics(const QString& consent);
    Q_INVOKABLE void setKeyFile(bool have, const QString& rememberedPath);
    Q_INVOKABLE void setCapsLock(bool on) { f->capsLock = on; }
    // The answer is a static of the picker class, so it is not tied to this harness and stays
    // until it is set again.
    Q_INVOKABLE void setDialogAnswer(const QString& path) { ScriptedFilePicker::answer = path; }
    Q_INVOKABLE bool dialogSawWindowOpen() const { return ScriptedFilePicker::sawWindowOpen; }
    Q_INVOKABLE int primaryState() const { return f->primary->state(); }
    Q_INVOKABLE QString existingFile() const { return keyFile_; }

private:
    void build();
    void setConsent(const QString& answer);

    QTemporaryDir xdg_;
    QString keyFile_;

public:
    // Members are destroyed in reverse order of declaration, so the manager goes before this
    // fixture.
    std::unique_ptr<AuthFixture> f;
    std::unique_ptr<Hostbridge> hostbridge;
    std::unique_ptr<LoginAuthManager> manager;
    std::unique_ptr<DeviceInfo> deviceInfo;
    VersionInfo versionInfo;
    TouchBar touchBar;
    // Must stay above utilityWorker, whose initializer takes the address of the bridge inside it.
    FakeBridge workerBridge;
    UtilityWorker utilityWorker{&workerBridge.bridge};
    ClipboardManager clipboard{nullptr, &Clock::system()};
    UnlockVaultList vaults;
    class QQmlContext* context_ = nullptr;
};
