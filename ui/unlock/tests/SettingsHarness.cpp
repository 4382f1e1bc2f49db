#include "SettingsHarness.h"

#include "CoreRefusal.h"

#include "unlock/prompt/PromptServices.h"

#include "lists/vaults/VaultModel.h"

#include "shell/style/KelvraStyle.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QQmlContext>

SettingsHarness::SettingsHarness() { build(); }

// The global services hold lambdas that capture this harness, so they are replaced with empty ones
// before it goes.
SettingsHarness::~SettingsHarness() { PromptServices::current() = PromptServices(); }

void SettingsHarness::useVaultList()
{
    // The list works on the current fixture's objects through plain pointers, so it belongs to
    // this fixture alone and has to be made anew after a reset.
    ListServices services;
    services.bridge = &f->fake.bridge;
    services.events = &f->fake.events;
    services.preferences = f->preferences.get();
    services.securePreferences = f->secure.get();
    services.primaryVault = f->primary.get();
    // No vault holds items, so no safety copy is asked for before the erase.
    services.safetyBackup.vaultsEmpty = [] { return true; };
    vaultList_ = std::make_unique<VaultModel>(services);
    if (context_)
        context_->setContextProperty("gVaultModel", vaultList_.get());
}

void SettingsHarness::build()
{
    auto next = std::make_unique<AuthFixture>();
    // refuse_ is read when a command arrives, not here, so refuseStores() takes effect at once
    // without scripting the reply again.
    next->fake.core->reply("settings/set_string_for_key", [this](const RecordedCommand&) {
        return refuse_ ? coreRefusal() : QJsonObject{{"success", true}};
    });
    next->fake.core->reply("config/update_config", QJsonObject{{"success", true}});
    // The cloud's entry answers an erase of every sync with an empty text.
    next->fake.core->reply("sync/erase_all", QJsonObject());
    next->preferences->setCommandBridge(&next->fake.bridge);
    next->primary->updateFromStatus({{"open", true}, {"have_keyfile", false}});
    auto nextManager = std::make_unique<LoginAuthManager>(next->services);
    // Made once and kept over resets, unlike the fixture and the manager.
    if (!deviceInfo)
        deviceInfo = std::make_unique<DeviceInfo>(KelvraStyle::styleName());
    // After the swaps the old fixture and manager sit in next and nextManager. They stay alive
    // until the services and the QML context point to the new ones.
    std::swap(f, next);
    std::swap(manager, nextManager);
    PromptServices& services = PromptServices::current();
    services.bridge = &f->fake.bridge;
    services.preferences = f->preferences.get();
    services.securePreferences = f->secure.get();
    services.primaryVault = f->primary.get();
    services.previousDatabasePath = [this] { return previous_.filePath("tarnova.db"); };
    services.cloudWithSecret = [this](const QJsonObject& command, const CommandProcessorUI::Secret& secret) {
        // A call without a secret is recorded as an empty string, so the list has one entry per
        // call.
        cloudSecrets_.append(secret ? QString::fromUtf8(secret->data(), int(secret->size())) : QString());
        Q_UNUSED(command)
        return cloudReply_;
    };
    // The constructor's build has no context yet; publish() is then called from outside and
    // remembers it for later builds.
    if (context_)
        publish(context_);
    // The old manager goes before the old fixture, since it was built on that fixture's services.
    nextManager.reset();
    next.reset();
}

void SettingsHarness::reset()
{
    refuse_ = false;
    // Takes back permits left by releaseReply() calls that no reply used up; otherwise the next
    // held reply would pass without waiting.
    held_.tryAcquire(held_.available());
    cloudReply_ = {};
    cloudSecrets_.clear();
    SettingsFilePicker::answer.clear();
    vaultModel.vaultCount = 1;
    vaultModel.reloads = 0;
    vaultModel.erases.clear();
    vaultModel.eraseRefusal.clear();
    passphrases.retrieved = 0;
    favicons.statusAsked = 0;
    favicons.retriesAsked = 0;
    build();
    // The stand-in is published again before the vault list goes.
    vaultList_.reset();
}

void SettingsHarness::publish(QQmlContext* context)
{
    context_ = context;
    context->setContextProperty("cLoginAuthManager", manager.get());
    context->setContextProperty("cPrimaryVault", f->primary.get());
    context->setContextProperty("cPreferences", f->preferences.get());
    context->setContextProperty("cSecurePreferences", f->secure.get());
    context->setContextProperty("cDeviceInfo", deviceInfo.get());
    context->setContextProperty("cVersionInfo", &versionInfo);
    context->setContextProperty("cBranding", &branding);
    context->setContextProperty("gVaultModel", &vaultModel);
    context->setContextProperty("gSidebarModel", &sidebar);
    context->setContextProperty("cFaviconHandler", &favicons);
    context->setContextProperty("gUtilityWorker", &utilityWorker);
    context->setContextProperty("gClipboardManager", &clipboard);
    context->setContextProperty("gSharePassphraseModel", &passphrases);
    context->setContextProperty("gAlertsManager", &alerts);
    context->setContextProperty("cAutoBackupManager", &backups);
    context->setContextProperty("harness", this);
}

void SettingsHarness::refuseStores(bool refuse) { refuse_ = refuse; }

bool SettingsHarness::blockPreferencesFile() const
{
    const QString file = QDir(f->dir.path()).filePath("kelvra.conf");
    // The result is ignored, as the file may not exist yet. mkdir then decides: it returns false
    // when the name is still taken, for example on a second call.
    QFile::remove(file);
    return QDir(f->dir.path()).mkdir("kelvra.conf");
}

void SettingsHarness::setCloudReply(const QVariantMap& reply) { cloudReply_ = QJsonObject::fromVariantMap(reply); }

void SettingsHarness::reply(const QString& typeAction, const QVariantMap& answer)
{
    f->fake.core->reply(typeAction, QJsonObject::fromVariantMap(answer));
}

void SettingsHarness::heldReply(const QString& typeAction, const QVariantMap& answer)
{
    const QJsonObject reply = QJsonObject::fromVariantMap(answer);
    f->fake.core->reply(typeAction, [this, reply](const RecordedCommand&) {
        // One releaseReply() lets one reply go, even if it was called before the command came.
        // After 5000 ms the reply is given anyway, so a forgotten release delays the test but does
        // not hang it.
        held_.tryAcquire(1, 5000);
        return reply;
    });
}

QVariantMap SettingsHarness::lastData(const QString& typeAction) const
{
    const auto sent = f->fake.core->commands(typeAction);
    // An empty map means either that the command was never sent or that it carried no data.
    return sent.isEmpty() ? QVariantMap() : sent.last().command.value("data").toObject().toVariantMap();
}

QString SettingsHarness::lastSecret(const QString& typeAction) const
{
    const auto sent = f->fake.core->commands(typeAction);
    return sent.isEmpty() ? QString() : sent.last().secret;
}

QString SettingsHarness::storedSetting(const QString& key) const
{
    QString value;
    // Walks all stores in order and lets later ones overwrite earlier ones, so the last value for
    // the key wins. A key never stored gives a null string.
    for (const RecordedCommand& command : f->fake.core->commands("settings/set_string_for_key")) {
        const QJsonObject data = command.command.value("data").toObject();
        if (data.value("key").toString() == key)
            value = data.value("value").toString();
    }
    return value;
}

QVariant SettingsHarness::reloadedPreference(const QString& name) const
{
    Preferences fresh(f->dir.path());
    // A name that Preferences has no property for gives an invalid QVariant.
    return fresh.property(name.toUtf8().constData());
}

QString SettingsHarness::reloadedKeyfilePath(const QString& vaultUuid) const
{
    Preferences fresh(f->dir.path());
    return fresh.getKeyfilePath(vaultUuid);
}

void SettingsHarness::setHaveKeyfile(bool have)
{
    f->primary->updateFromStatus({{"open", true}, {"have_keyfile", have}});
}

bool SettingsHarness::fileExists(const QString& name) const { return QFile::exists(previous_.filePath(name)); }

// Writes into the folder that previousDatabasePath points into, so touch("tarnova.db") puts a file
// where the prompts look for the previous database. Its content is its own name.
void SettingsHarness::touch(const QString& name) const
{
    QFile file(previous_.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(name.toUtf8());
}

void SettingsHarness::setPrimaryState(int state)
{
    // State 0 is reached through an empty status instead of setState(). Other numbers are cast
    // unchecked, so they have to be values of the enum.
    if (state == 0)
        f->primary->updateFromStatus({});
    else
        f->primary->setState(static_cast<KelvraEnum::VaultState>(state));
}
