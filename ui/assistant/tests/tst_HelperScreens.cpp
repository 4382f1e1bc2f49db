/*
 * Runs the assistant's QML tests against their C++ handlers and models, over a fixture core whose
 * replies the tests choose. Setup builds and connects these objects, then publishes them to each
 * QML engine under the names the pages look up. Probe is the tests' handle on the rest: they use
 * it to deliver browser messages, prepare core replies and set the vault state, and to read what
 * the pages sent, opened or asked of the window. The C++ objects live for the whole run, so state
 * carries over from test to test until Probe's reset() clears it.
 */
#include "CoreFixture.h"
#include "CoreGenerator.h"
#include "CoreItem.h"
#include "CoreRefusal.h"
#include "HelperFixture.h"
#include "HelperStandIns.h"
#include "QmlWarnings.h"

#include "assistant/browsers/BrowserModel.h"
#include "assistant/item/HelperEditModel.h"
#include "assistant/item/Helperdetailmodel.h"
#include "assistant/pages/AddUrlHelper.h"
#include "assistant/pages/ChangePwdHandler.h"
#include "assistant/pages/ConfirmUpdateHandler.h"
#include "assistant/pages/SaveUpdateHandler.h"
#include "assistant/pages/UpdatePasswordHelper.h"

#include "assistant/alerts/AlertsManager.h"
#include "assistant/list/HelperListModel.h"
#include "assistant/pages/AntivirusHandler.h"
#include "assistant/pages/AuthorizeHandler.h"
#include "assistant/pages/PairHandler.h"
#include "items/app/ItemsComponents.h"
#include "items/icons/FontIconProvider.h"
#include "items/page/DetailModel.h"
#include "items/services/ItemServices.h"
#include "shell/app/QmlRegistration.h"
#include "shell/device/Branding.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/UIUtils.h"
#include "shell/worker/UtilityWorker.h"
#include "tools/app/ToolsComponents.h"
#include "tools/generator/PwdGenerator.h"
#include "tools/history/PasswordHistoryModel.h"
#include "unlock/app/UnlockComponents.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/lock/ClipboardManager.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

namespace {

// What the pages asked of the window and the rest of the program, and what they
// sent to the browser channel; the objects the pages reach stand apart.
class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(int hides READ hides NOTIFY changed)
    Q_PROPERTY(bool sticked READ sticked WRITE setSticked NOTIFY changed)
    Q_PROPERTY(bool isTrayActive READ isTrayActive WRITE setIsTrayActive NOTIFY changed)
    Q_PROPERTY(QStringList calls READ calls NOTIFY changed)
public:
    // Every source of change is funnelled into the one changed() signal that all four properties
    // name as their notifier, so a QML binding on any of them is evaluated again when one changes.
    explicit Probe(HelperFixture* fixture) : fixture_(fixture)
    {
        connect(&record, &HelperStandIns::CallRecord::changed, this, &Probe::changed);
        connect(&window, &HelperStandIns::HelperWindow::hidden, this, &Probe::changed);
        connect(&window, &HelperStandIns::HelperWindow::stickedChanged, this, &Probe::changed);
        connect(&window, &HelperStandIns::HelperWindow::isTrayActiveChanged, this, &Probe::changed);
    }
    // Declared ahead of the window, main window and autolocker, which are given its address when
    // they are built.
    HelperStandIns::CallRecord record;
    HelperStandIns::HelperWindow window{&record};
    HelperStandIns::MainWindow mainWindow{&record};
    HelperStandIns::Autolocker autolocker{&record};
    HelperStandIns::VaultList vaultList;

    int hides() const { return window.hides; }
    bool sticked() const { return window.sticked; }
    // Goes through the property system, whereas reset() writes the field directly and then emits
    // changed() itself.
    void setSticked(bool sticked) { window.setProperty("sticked", sticked); }
    bool isTrayActive() const { return window.isTrayActive; }
    void setIsTrayActive(bool active) { window.setProperty("isTrayActive", active); }
    QStringList calls() const { return record.calls; }

    // The addresses the pages asked the utility worker to open reach the
    // desktop services, which hand them here.
    Q_INVOKABLE void recordOpened(const QUrl& url) { opened << url.toString(); }
    Q_INVOKABLE QStringList openedUrls() const { return opened; }
    // Without a web browser the desktop opens no address; offscreen it has nothing to open one with.
    Q_INVOKABLE void setBrowserPresent(bool present)
    {
        // The fixture's flag and the desktop handlers change together, so code that asks for a
        // browser and code that opens an address see the same situation.
        fixture_->browserPresent = present;
        // The desktop services call back by method name, so recordOpened must stay invokable and
        // keep taking a single QUrl. Addresses with a scheme other than these two are not caught.
        for (const char* scheme : {"http", "https"}) {
            if (present)
                QDesktopServices::setUrlHandler(scheme, this, "recordOpened");
            else
                QDesktopServices::unsetUrlHandler(scheme);
        }
    }
    Q_INVOKABLE void deliver(const QString& name, const QString& json, const QString& client)
    {
        fixture_->deliver(name, json.toUtf8().constData(), client);
    }
    Q_INVOKABLE QVariantList sent() const
    {
        // Turns the fixture's answers into maps that QML can read, in the order they were sent.
        // The data stays JSON text, so a test parses it or compares it as a string.
        QVariantList list;
        for (const SentAnswer& answer : fixture_->sent)
            list << QVariantMap{
                {"name", answer.name}, {"data", QString::fromStdString(answer.data)}, {"client", answer.client}};
        return list;
    }
    // Sets the core's reply to one action.
    // A reply is completed in the core's shape: a refusal with its error and code, an item
    // and the generator's replies with every key the core writes.
    Q_INVOKABLE void reply(const QString& action, const QString& json)
    {
        // Text that is not a JSON object becomes an empty object, which is then stored as the
        // reply without any completion except that of get_recipe.
        QJsonObject answer = QJsonDocument::fromJson(json.toUtf8()).object();
        // Only an explicit false counts as a refusal; a reply without "success" takes the other
        // branches.
        if (answer.value("success") == QJsonValue(false)) {
            const QJsonObject refusal = coreRefusal();
            // Keys the test wrote itself win. With {"success":false,"code":7} the code stays 7 and
            // only the keys not given are filled in from the standard refusal.
            for (auto it = refusal.begin(); it != refusal.end(); ++it)
                if (!answer.contains(it.key()))
                    answer.insert(it.key(), it.value());
        } else if (answer.value("item").isObject() && (action == "get_item" || action == "create_item")) {
            const QJsonObject item = answer.value("item").toObject();
            answer.insert("item", action == "get_item" ? CoreItem::item(item) : CoreItem::made(item));
        } else if (action == "get_recipe") {
            answer.insert("recipe", CoreGenerator::recipe(answer.value("recipe").toObject()));
        } else if (action == "generate" && answer.value("generated").isObject()) {
            const QJsonObject secret = answer.value("generated").toObject();
            // The second argument is true when the test gave no length: {"length":12} passes
            // false, {} passes true.
            answer.insert("generated", CoreGenerator::generated(secret, !secret.contains("length")));
        }
        // A second reply for the same action replaces the first, and it keeps answering until
        // reset() clears the replies.
        if (core_)
            core_->replies[action] = answer;
    }
    // The commands of one action that reached the core, as JSON texts.
    Q_INVOKABLE QStringList commands(const QString& action) const
    {
        // QJsonObject keeps its keys sorted and the compact form has no spaces, so the texts are
        // predictable: a command built with type before action still reads
        // {"action":...,"type":...}.
        QStringList list;
        if (core_)
            for (const QJsonObject& command : core_->commands(action))
                list << QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
        return list;
    }
    // The core's protected form of a text, as its replies carry secrets.
    Q_INVOKABLE QString protect(const QString& plain) const
    {
        // Relies on the bridge that Setup's constructor gives to ProtectedText. The text is passed
        // as a C string and so ends at its first zero byte.
        return ProtectedText::protect(*Kelvra::makeSecureString(plain.toUtf8().constData()));
    }
    // What the system clipboard holds now.
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void clearClipboard() const { QGuiApplication::clipboard()->clear(); }
    // The rows of every native list the core is asked for.
    Q_INVOKABLE void listRows(const QVariantList& rows)
    {
        // Copies the rows out of the QML values into the core's own row type; a key the test
        // leaves out becomes an empty string.
        std::vector<Kelvra::NativeListRow> list;
        for (const QVariant& value : rows) {
            const QVariantMap map = value.toMap();
            Kelvra::NativeListRow row;
            row.uuid = map.value("uuid").toString().toStdString();
            row.vault_uuid = map.value("vault_uuid").toString().toStdString();
            row.title = map.value("title").toString().toStdString();
            list.push_back(row);
        }
        // The rows are captured by value because the local list is gone when the core asks. The
        // three arguments are ignored, so every request gets the same rows until reset() removes
        // the function. Needs setCore() to have run.
        core_->core->listReply = [list](const std::string&, const std::string&, const std::string&) {
            Kelvra::NativeListResult result;
            result.rows = list;
            return result;
        };
    }
    // The vaults the vault pickers offer, as the vault list gives them; none means
    // the primary vault alone.
    Q_INVOKABLE void setVaults(const QVariantList& list) { vaultList.vaults = list; }
    // Probe is built before the core and the vault, so both are handed over afterwards. It keeps
    // plain pointers and owns neither.
    void setCore(CoreFixture* core) { core_ = core; }
    void setVault(PrimaryVault* vault) { vault_ = vault; }
    // The vault as the pages and the dispatcher see it.
    Q_INVOKABLE void setVaultState(int state)
    {
        // The state is held twice, in the fixture and in the vault object. Setting only one would
        // let the handlers and the pages disagree about whether the vault is locked.
        fixture_->vaultState = KelvraEnum::VaultState(state);
        vault_->setState(KelvraEnum::VaultState(state));
    }
    // Call this between tests, as the objects behind it are shared by the whole run. The
    // clipboard, the browser setting and the preferences are left as they are, so a test that
    // changes one of them has to put it back itself.
    Q_INVOKABLE void reset()
    {
        if (core_) {
            core_->replies.clear();
            // An empty function takes away the rows set by listRows(), along with the copy it
            // captured.
            core_->core->listReply = nullptr;
        }
        fixture_->sent.clear();
        opened.clear();
        fixture_->context.setState(KelvraEnum::HelperState_None);
        window.hides = 0;
        vaultList.vaults.clear();
        window.sticked = false;
        window.isTrayActive = false;
        record.calls.clear();
        fixture_->vaultState = KelvraEnum::VaultState_Ready;
        if (vault_)
            vault_->setState(KelvraEnum::VaultState_Ready);
        // The fields above were written without their own signals, so this one emission makes the
        // bindings read all the values afresh.
        emit changed();
    }

signals:
    void changed();

private:
    HelperFixture* fixture_;
    CoreFixture* core_ = nullptr;
    PrimaryVault* vault_ = nullptr;
    QStringList opened;
};

// Gives the alerts a fixed wording that tests can compare: code 5 for the vault Work reads "Sync
// of Work failed (5)." The second number is ignored. The services keep pointers, so the core and
// the preferences must outlive the manager.
AlertsManager::Services alertServices(CoreFixture& core, Preferences* preferences)
{
    AlertsManager::Services services;
    services.bridge = &core.bridge;
    services.preferences = preferences;
    services.syncErrorText = [](int code, int, const QString& vault) {
        return QString("Sync of %1 failed (%2).").arg(vault).arg(code);
    };
    return services;
}

// The site is the bare host, without path or port, and is empty for an address that has no scheme.
// Excluding a site does nothing here, and the cursor is reported at 0,0, so results do not depend
// on the real mouse.
SaveUpdateHandler::Services saveServices(CoreFixture& core)
{
    SaveUpdateHandler::Services services;
    services.bridge = &core.bridge;
    services.siteOf = [](const QString& url) { return QUrl(url).host(); };
    services.excludeSite = [](const QString&) {};
    services.cursorPosition = [] { return QPoint(); };
    return services;
}

ItemServices itemServices(CoreFixture& core)
{
    ItemServices services;
    services.bridge = &core.bridge;
    return services;
}

// Owns every object the pages use. Members are built in the order they are declared and destroyed
// in reverse, and many take pointers to earlier ones: the fixture comes first for its messaging
// helper, and the core comes before whatever uses its bridge. Keep that order when adding a
// member.
class Setup : public QObject {
    Q_OBJECT
public:
    HelperFixture fixture;
    Probe probe{&fixture};
    PairHandler pair{fixture.messaging.get()};
    AuthorizeHandler authorize{fixture.messaging.get()};
    AntivirusHandler antivirus{fixture.messaging.get()};
    HelperListModel list{fixture.messaging.get(), HelperListModel::Services()};
    CoreFixture core;
    SaveUpdateHandler saveUpdate{fixture.messaging.get(), saveServices(core)};
    UpdatePasswordHelper updatePassword{fixture.messaging.get(), [] { return QPoint(); }};
    AddUrlHelper addUrl{fixture.messaging.get(), AddUrlHelper::Services()};
    ConfirmUpdateHandler confirmUpdate{fixture.messaging.get()};
    ChangePwdHandler changePassword{fixture.messaging.get(), ChangePwdHandler::Services{&core.bridge}};
    // Copies go through the program's clipboard manager to the system clipboard.
    Helperdetailmodel detail{Helperdetailmodel::Services{
        &core.bridge, [this](const QString& text) { clipboard->copyTextToClipboard(text, false); }}};
    HelperEditModel edit{HelperEditModel::Services{&core.bridge, {}}};
    BrowserModel browsers{&core.bridge};
    // Stands before the preferences that are kept in it, so the folder is removed only after they
    // are destroyed.
    QTemporaryDir folder;
    Preferences preferences{folder.path()};
    SecurePreferences securePreferences{&core.bridge};
    PrimaryVault vault{&preferences};
    LoginAuthManager auth{AuthServices{&core.bridge, &preferences, &securePreferences, &vault, &Clock::system()}};
    Branding branding;
    UtilityWorker worker{&core.bridge};
    AlertsManager alerts{alertServices(core, &preferences)};
    // The detail model above is built earlier, but its copy callback reads this pointer only when
    // a copy is made. By then the constructor has finished and the pointer is set.
    std::unique_ptr<ClipboardManager> clipboard =
        std::make_unique<ClipboardManager>(&securePreferences, &Clock::system());
    PasswordHistoryModel passwordHistory{&core.bridge};
    // The main window's item page model, for its login web-form page.
    DetailModel itemDetail{itemServices(core)};

    Setup()
    {
        // These two settings are static and not tied to one object, so they are made here, before
        // any page is loaded.
        PwdGenerator::setDefaultBridge(&core.bridge);
        ProtectedText::setBridge(&core.bridge);
        probe.setCore(&core);
        probe.setVault(&vault);
        vault.setState(KelvraEnum::VaultState_Ready);
        // The install page goes through the program's opener to the desktop, as in the program.
        Preferences::LocationHooks hooks;
        // An address opened this way passes from the preferences to openExternalUrl(), on to the
        // desktop services and back into Probe's recordOpened(), where a test finds it in
        // openedUrls().
        hooks.openExternalUrl = [](const QString& url) { return openExternalUrl(url); };
        preferences.setLocationHooks(std::move(hooks));
        // The list holds plain QObject pointers, so the connection is made by signal name and
        // checked only at run time. A page whose hideWindow() signal is renamed still compiles; Qt
        // then just logs a warning and the hide is no longer counted.
        for (QObject* page :
             std::initializer_list<QObject*>{&pair, &authorize, &antivirus, &list, &saveUpdate, &updatePassword,
                                             &addUrl, &confirmUpdate, &changePassword, &detail})
            connect(page, SIGNAL(hideWindow()), &probe.window, SLOT(hide()));
        // Links the two item pages: an edit request on the detail page loads the same item into
        // the edit model.
        connect(&detail, &Helperdetailmodel::showEditPage, &edit, &HelperEditModel::showEditPageWithUUID);
        connect(&detail, &Helperdetailmodel::openUrlRequested, fixture.messaging.get(), &MessagingHelper::launchUrl);
    }

public slots:
    // Qt Quick Test finds this slot by its name and calls it once for each test file, each time
    // with a new engine. The context has to be filled anew every time, while the objects put into
    // it stay the same.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Comes first, so that warnings from loading the test file are collected too.
        QmlWarnings::collect(engine);
        // The engine takes ownership of the provider, so each engine needs its own.
        engine->addImageProvider("fonticon", new FontIconProvider);
        QQmlContext* context = engine->rootContext();
        // There is no real root window here, so the pages get fixed numbers for its size.
        context->setContextProperty("cRootWindowWidth", 360);
        context->setContextProperty("cRootWindowHeight", 400);
        context->setContextProperty("cHelperWindow", &probe.window);
        context->setContextProperty("testProbe", &probe);
        // Also undoes a setBrowserPresent(false) left over from the previous test file.
        probe.setBrowserPresent(true);
        context->setContextProperty("cHelperUiContext", &fixture.context);
        context->setContextProperty("cMessagingHelper", fixture.messaging.get());
        context->setContextProperty("cPairingHandler", &pair);
        context->setContextProperty("cAuthorizeHelper", &authorize);
        context->setContextProperty("cAntivirusHelper", &antivirus);
        context->setContextProperty("cHelperListModel", &list);
        context->setContextProperty("cSaveUpdateHandler", &saveUpdate);
        context->setContextProperty("cUpdatePasswordHelper", &updatePassword);
        context->setContextProperty("cAddUrlHelper", &addUrl);
        context->setContextProperty("cConfirmUpdateHelper", &confirmUpdate);
        context->setContextProperty("cChangePwdHandler", &changePassword);
        context->setContextProperty("cHelperDetailModel", &detail);
        context->setContextProperty("cHelperEditModel", &edit);
        context->setContextProperty("gBrowserModel", &browsers);
        context->setContextProperty("cPreferences", &preferences);
        context->setContextProperty("cSecurePreferences", &securePreferences);
        context->setContextProperty("cPrimaryVault", &vault);
        context->setContextProperty("cLoginAuthManager", &auth);
        context->setContextProperty("cBranding", &branding);
        context->setContextProperty("cMainWindow", &probe.mainWindow);
        context->setContextProperty("cAutolocker", &probe.autolocker);
        context->setContextProperty("gUtilityWorker", &worker);
        context->setContextProperty("gAlertsManager", &alerts);
        // The engine does not take ownership of a context property; the unique_ptr keeps the
        // clipboard manager.
        context->setContextProperty("gClipboardManager", clipboard.get());
        context->setContextProperty("gPasswordHistoryModel", &passwordHistory);
        context->setContextProperty("gVaultModel", &probe.vaultList);
        context->setContextProperty("gDetailModel", &itemDetail);
    }
};

} // namespace

// The assistant's pages over their real controllers; any QML warning fails the run.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Lets SecureJson travel as a signal argument through queued connections and QVariant.
    qRegisterMetaType<SecureJson>();
    // All types are registered before the runner loads the first test file, whose imports depend
    // on them.
    registerQmlTypes();
    UnlockComponents::registerQmlTypes();
    ToolsComponents::registerQmlTypes();
    ItemsComponents::registerQmlTypes();
    // Created after the application and destroyed before it, as the clipboard and the other GUI
    // services require.
    Setup setup;
    // Runs the QML test files found under the given directory and returns how many tests failed.
    const int failed = quick_test_main_with_setup(argc, argv, "ui_assistant_qml_tests", ASSISTANT_QML_TEST_DIR, &setup);
    // The exit code combines that count with the collected warnings, so a run whose tests all pass
    // can still fail.
    return QmlWarnings::verdict(failed);
}

#include "tst_HelperScreens.moc"
