/*
 * Sets up the unlock screens for QML tests over a scripted core, with their files in a temporary
 * folder. Building makes a fresh fixture, host bridge and login manager, connects them and
 * publishes them to the QML context; reset does the same again between tests. The remaining
 * members turn on a feature or read back what the screens last sent to the core.
 */
#include "ScreenHarness.h"

#include "CoreRefusal.h"

#include "unlock/auth/MasterPasswordAuth.h"

#include "shell/style/KelvraStyle.h"

#include <QDir>
#include <QFile>
#include <QQmlContext>

namespace {

// The master password of the scripted core's vault, and its PIN's digest (of "1234").
const QString kPassword = "correct horse";
const QString kPinDigest = "7110eda4d09e062aa5e4a390b0a572ac0d2c0220";

} // namespace

// The folders and variables have to be in place before build(), so that objects made there find
// the temporary paths and not the user's own.
ScreenHarness::ScreenHarness()
{
    for (const char* name : {"config", "data", "cache", "runtime"})
        QDir().mkpath(xdg_.filePath(name));
    // The XDG base directory rules want the runtime folder open to its owner only.
    QFile::setPermissions(xdg_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", xdg_.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", xdg_.filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", xdg_.filePath("cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", xdg_.filePath("runtime").toUtf8());
    keyFile_ = xdg_.filePath("vault.kelvrakey");
    QFile key(keyFile_);
    key.open(QIODevice::WriteOnly);
    key.write("key file bytes");
    build();
}

ScreenHarness::~ScreenHarness() = default;

void ScreenHarness::build()
{
    // The new objects are published before the old ones go, so that no
    // binding ever sees a context object vanish.
    auto next = std::make_unique<AuthFixture>();
    next->fake.core->reply("master/open", [](const RecordedCommand& c) {
        if (c.secret == kPassword)
            return QJsonObject{{"success", true}};
        return coreRefusal("", -1);
    });
    // The PIN arrives as a digest inside the command's data, while the master password above comes
    // as the separate secret.
    next->fake.core->reply("master/unlock_pin", [](const RecordedCommand& c) {
        return c.command.value("data").toObject().value("pin").toString() == kPinDigest ? QJsonObject{{"success", true}}
                                                                                        : coreRefusal("", -1);
    });
    next->fake.core->reply("master/get_lock_state", QJsonObject{{"lock_state", 4}});
    auto nextBridge = std::make_unique<Hostbridge>(KELVRA_BRIDGE_DIR);
    Hostbridge* bridge = nextBridge.get();
    // Replaces the fixture's plain flag with the host bridge's answer, before the manager and the
    // authenticator receive the services. The bare pointer stays good through the swap below,
    // which moves ownership and not the object.
    next->services.biometricAvailable = [bridge] { return bridge->isWindowsHelloSupported(); };
    auto nextManager = std::make_unique<LoginAuthManager>(next->services);
    QObject::connect(nextManager.get(), &LoginAuthManager::locked, next->primary.get(), &PrimaryVault::handlelock);
    // Removes consent left by an earlier test before the new authenticator is made.
    setConsent("none");
    nextManager->setBiometricAuth(new BiometericAuth(next->services, bridge, nextManager.get()));
    next->primary->updateFromStatus({{"open", false}, {"have_keyfile", false}});
    ScriptedFilePicker::manager = nextManager.get();
    // Made once and kept over later builds.
    if (!deviceInfo)
        deviceInfo = std::make_unique<DeviceInfo>(KelvraStyle::styleName());
    // After the swaps the members hold the new objects and the locals the old ones, which are null
    // on the first build.
    std::swap(f, next);
    std::swap(hostbridge, nextBridge);
    std::swap(manager, nextManager);
    if (context_)
        publish(context_);
    // The manager goes first because its authenticator was given the old bridge, and its services
    // point into the old fixture.
    nextManager.reset();
    nextBridge.reset();
    next.reset();
}

void ScreenHarness::reset()
{
    ScriptedFilePicker::answer.clear();
    ScriptedFilePicker::sawWindowOpen = false;
    build();
}

void ScreenHarness::publish(QQmlContext* context)
{
    // Remembered so that a later build() can publish its new objects to the same context.
    context_ = context;
    context->setContextProperty("cLoginAuthManager", manager.get());
    context->setContextProperty("cPrimaryVault", f->primary.get());
    context->setContextProperty("cPreferences", f->preferences.get());
    context->setContextProperty("cDeviceInfo", deviceInfo.get());
    context->setContextProperty("cVersionInfo", &versionInfo);
    context->setContextProperty("cTouchBar", &touchBar);
    context->setContextProperty("gUtilityWorker", &utilityWorker);
    context->setContextProperty("gClipboardManager", &clipboard);
    context->setContextProperty("gVaultModel", &vaults);
    context->setContextProperty("harness", this);
}

// "none" deletes the file; any other answer overwrites it, so only the latest one counts.
void ScreenHarness::setConsent(const QString& answer)
{
    const QString folder = xdg_.filePath("config/io.kelvra.Kelvra");
    QDir().mkpath(folder);
    QFile file(folder + "/consent.conf");
    if (answer == "none") {
        file.remove();
        return;
    }
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QString("provider=scripted\nanswer=%1\n").arg(answer).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// An empty result means either that no such command was sent or that the last one carried no
// secret.
QString ScreenHarness::lastSecret(const QString& typeAction) const
{
    const auto sent = f->fake.core->commands(typeAction);
    return sent.isEmpty() ? QString() : sent.last().secret;
}

QString ScreenHarness::lastKeyfile() const
{
    const auto sent = f->fake.core->commands("master/open");
    return sent.isEmpty() ? QString() : sent.last().command.value("data").toObject().value("keyfile").toString();
}

void ScreenHarness::enablePin()
{
    // The reply is scripted before the refresh that asks for it. It replaces the one set by
    // enableBiometrics, and the other way round, so the later call decides which single setting is
    // stored.
    f->fake.core->reply("settings/get_security_settings", storedSettings({{"SP_QUICK_PIN_ENABLED", "1"}}));
    f->secure->refresh();
}

void ScreenHarness::enableBiometrics(const QString& consent)
{
    // The consent is written first, so it is already there when the new authenticator is made
    // below.
    setConsent(consent);
    f->fake.core->reply("settings/get_security_settings", storedSettings({{"SP_TOUCH_ID_ENABLED", "1"}}));
    f->secure->refresh();
    // The authenticator's screens are chosen once the platform authenticator is known.
    manager->setBiometricAuth(new BiometericAuth(f->services, hostbridge.get(), manager.get()));
}

// Also reports the vault as closed, whichever key file state is given.
void ScreenHarness::setKeyFile(bool have, const QString& rememberedPath)
{
    f->preferences->setKeyfilePath("primary", rememberedPath);
    f->primary->updateFromStatus({{"open", false}, {"have_keyfile", have}});
}
