/*
 * Runs the QML test cases in TOOLS_QML_TEST_DIR against real models whose bridge leads to a
 * scripted core. main registers the style and the QML types, builds one Setup and hands it to Qt
 * Quick Test, which calls back with its engine so that the models can be published as context
 * properties. A test case then scripts answers through scriptedCore, works a screen, and reads
 * back the commands that the core was sent. Answers are completed on the way by the functions in
 * kShapes, so a test states just the keys it cares about.
 */
#include "CoreAudit.h"
#include "CoreGenerator.h"
#include "CoreRefusal.h"
#include "CoreShare.h"
#include "QmlWarnings.h"
#include "ScriptedToolsCore.h"
#include "ShellStandIns.h"
#include "ToolsStandIns.h"
#include "items/app/ItemsComponents.h"
#include "items/icons/FontIconProvider.h"
#include "shell/device/DeviceInfo.h"

#include "tools/app/ToolsComponents.h"
#include "tools/export/PasswordExport.h"
#include "tools/generator/PwdGenerator.h"
#include "tools/history/PasswordHistoryModel.h"
#include "tools/print/PrintModel.h"
#include "tools/pwned/PwnedHandler.h"
#include "tools/share/PassphraseModel.h"
#include "tools/share/ShareExporter.h"
#include "tools/share/ShareImporter.h"

#include "items/page/DetailModel.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/vault/PrimaryVault.h"

#include "unlock/app/UnlockComponents.h"

#include "shell/app/QmlRegistration.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"

#include <QApplication>
#include <QHash>
#include <QJsonArray>
#include <QPrinter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

namespace {

// The scripted core as the screen tests drive it.
class CoreControl : public QObject {
    Q_OBJECT
public:
    explicit CoreControl(ScriptedTools& tools) : tools_(tools) {}
    // The answer in the core's shape: a refusal with its error, the rest with every key
    // that the core writes of the request.
    Q_INVOKABLE void reply(const QString& typeAction, const QVariantMap& answer)
    {
        const QJsonObject given = QJsonObject::fromVariantMap(answer);
        // Only an explicit false makes a refusal. An answer without the key reads as undefined,
        // which is not equal to false, and goes on to be shaped.
        if (given.value("success") == QJsonValue(false)) {
            // The test's keys are laid over the standard refusal: a key that both have takes the
            // test's value, and the rest keep those of coreRefusal.
            QJsonObject refusal = coreRefusal();
            for (auto it = given.begin(); it != given.end(); ++it)
                refusal.insert(it.key(), it.value());
            tools_.core->reply(typeAction, refusal);
            return;
        }
        const auto shaped = kShapes.constFind(typeAction);
        // An action without an entry in kShapes is answered exactly as given, so there the test
        // has to spell out each key itself.
        if (shaped == kShapes.constEnd()) {
            tools_.core->reply(typeAction, given);
            return;
        }
        // Shape and answer are captured by value, because the lambda needs a command as its
        // argument and so can run after these locals are gone.
        const Shape shape = *shaped;
        tools_.core->reply(typeAction,
                           [shape, given](const ScriptedToolsCore::Command& command) { return shape(command, given); });
    }
    Q_INVOKABLE int count(const QString& typeAction) const { return tools_.core->commands(typeAction).size(); }
    // With no such command sent, the map is empty, so a test that reads a key from it gets
    // undefined instead of calling last() on an empty list.
    Q_INVOKABLE QVariantMap lastData(const QString& typeAction) const
    {
        const auto commands = tools_.core->commands(typeAction);
        return commands.isEmpty() ? QVariantMap() : commands.last().data().toVariantMap();
    }
    Q_INVOKABLE void secret(const QString& query, const QString& vault, const QString& value)
    {
        tools_.core->secret(query, vault, value.toStdString());
    }
    // A check's result is published with every key that the core writes.
    Q_INVOKABLE void inject(const QString& name, const QString& type, const QVariantMap& data)
    {
        const QJsonObject given = QJsonObject::fromVariantMap(data);
        // Both conditions must hold: a name that starts with "pwnd_" is completed under the type
        // "audit", while the same name under another type is delivered as given.
        const bool checked = type == QLatin1String("audit") && name.startsWith("pwnd_");
        tools_.inject(name, type, checked ? CoreAudit::result(name, given) : given);
    }
    // A protected share link whose key is "s3cret", for an item that exists.
    Q_INVOKABLE void scriptProtectedLink()
    {
        // The answer is worked out from each command, so one script covers both cases:
        // "enc:s3cret" gets the item, and a different or absent key gets the refusal.
        tools_.core->reply("share/share_link", [](const ScriptedToolsCore::Command& command) {
            if (command.data().value("share_data_key").toString() != "enc:s3cret")
                return coreRefusal();
            // The type is written out because the lambda's return type is deduced, and a bare
            // brace list would not compile beside the refusal above.
            return QJsonObject{
                {"success", true}, {"exists", true}, {"title", "Bank"}, {"uuid", "i-1"}, {"vault_uuid", "primary"}};
        });
    }

private:
    using Shape = std::function<QJsonObject(const ScriptedToolsCore::Command&, const QJsonObject&)>;
    // A plain function with the signature of Shape, so that the three audit checks can share it in
    // the table below.
    static QJsonObject echoed(const ScriptedToolsCore::Command& command, const QJsonObject& given)
    {
        return CoreAudit::echoed(command.data(), given);
    }
    // Maps "type/action" to the function that completes the answer. The lookup is by exact text,
    // and the command is passed along because some keys depend on what was asked.
    const QHash<QString, Shape> kShapes{
        {"audit/check_pwned", echoed},
        {"audit/check_pwned_all", echoed},
        {"audit/retry_last_pwned", echoed},
        {"audit/get_pwned_status", [](const ScriptedToolsCore::Command& command,
                                      const QJsonObject& given) { return CoreAudit::status(command.data(), given); }},
        // A passphrase comes with its word list, a random password with its length.
        {"generator/generate",
         [](const ScriptedToolsCore::Command& command, const QJsonObject& given) {
             QJsonObject answer = given;
             // Absent options read as an empty object and an absent diceware as false, so such a
             // request counts as one for a random password.
             const bool passphrase = command.data().value("options").toObject().value("diceware").toBool();
             answer.insert("generated", CoreGenerator::generated(given.value("generated").toObject(), passphrase));
             return answer;
         }},
        // The core writes a card of the items that it shares, and names it.
        {"share/share_generate",
         [](const ScriptedToolsCore::Command& command, const QJsonObject& given) {
             QJsonObject answer = CoreShare::generated(given);
             // The empty card is added only if the request lists items and the answer has none
             // yet: items ["i-1"] give importable "", an empty list adds nothing, and a value set
             // by the test stays.
             const bool items =
                 !command.data().value("share_data_options").toObject().value("items").toArray().isEmpty();
             if (items && !answer.contains("importable"))
                 answer.insert("importable", "");
             return answer;
         }},
        {"sharing/get_shared_pwd",
         [](const ScriptedToolsCore::Command&, const QJsonObject& given) {
             // The keys are completed one by one in their order. An answer without a list gets an
             // empty one.
             QJsonArray keys;
             for (const QJsonValue& key : given.value("list").toArray())
                 keys.append(CoreShare::sharedKey(key.toObject()));
             QJsonObject answer = given;
             answer.insert("list", keys);
             return answer;
         }},
    };
    ScriptedTools& tools_;
};

class Setup : public QObject {
    Q_OBJECT
public:
    Setup()
    {
        // These defaults are static and are set before the test runner loads any QML.
        PwdGenerator::setDefaultBridge(&tools.bridge);
        PasswordExport::setDefaultBridge(&tools.bridge);
        PwnedHandler::setDefaultServices(&tools.bridge, &tools.events);
        ShareImporter::Services importing;
        importing.bridge = &tools.bridge;
        // The importer is told that the vault is ready without a look at the primaryVault member,
        // so the two do not follow each other.
        importing.primaryVaultState = [] { return KelvraEnum::VaultState_Ready; };
        importer = std::make_unique<ShareImporter>(std::move(importing));
        ShareExporter::Services exporting;
        exporting.bridge = &tools.bridge;
        exporting.passphrases = &passphrases;
        // The lambda reaches the clipboard through this. The exporter is declared after the
        // clipboard, so it is destroyed first.
        exporting.copyToClipboard = [this](const QString& text) { clipboard.copyTextToClipboard(text); };
        exporting.sendMail = [](const QString&, const QString&, const QStringList&) { return false; };
        exporter = std::make_unique<ShareExporter>(std::move(exporting));
        // Neither callback touches a printer. Both just return false, so the tests see the path
        // taken on that answer.
        PrintModel::PrintDevice device{[] { return false; }, [](QPrinter&) { return false; }};
        print = std::make_unique<PrintModel>(&tools.bridge, device);
        ListServices listing;
        listing.bridge = &tools.bridge;
        listing.events = &tools.events;
        listing.keyfileQrModel = &ToolsComponents::keyfileQrModel;
        listing.preferences = &preferences;
        listing.securePreferences = &securePreferences;
        listing.primaryVault = &primaryVault;
        vaults = std::make_unique<VaultModel>(listing);
        // The sidebar holds on to the vault model made one line earlier, so this order must stay;
        // the member order then destroys the sidebar first.
        sidebar = std::make_unique<SidebarModel>(listing, vaults.get());
        ItemServices items;
        items.bridge = &tools.bridge;
        items.events = &tools.events;
        // The folder lies inside the QTemporaryDir, which is deleted with this object, so files
        // left there do not outlive the run.
        items.tempFolder = settings.path() + "/temp/";
        detail = std::make_unique<DetailModel>(items);
    }

public slots:
    // Qt Quick Test looks this slot up by name at run time. Renamed, it would still compile but
    // would not be called, and the pages would miss these context properties.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Collecting starts before the test's QML is loaded, so warnings from loading count too.
        QmlWarnings::collect(engine);
        // The share chooser's drag handles and the key-file page's title bar are drawn from the icon font.
        engine->addImageProvider("fonticon", new FontIconProvider);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty("gShareImporter", importer.get());
        context->setContextProperty("gShareExporter", exporter.get());
        context->setContextProperty("gSharePassphraseModel", &passphrases);
        context->setContextProperty("gPrintModel", print.get());
        context->setContextProperty("gPasswordHistoryModel", &history);
        context->setContextProperty("gClipboardManager", &clipboard);
        context->setContextProperty("gUtilityWorker", &utility);
        context->setContextProperty("cHelperListModel", &helperList);
        context->setContextProperty("scriptedCore", &control);
        context->setContextProperty("gVaultModel", vaults.get());
        context->setContextProperty("cDeviceInfo", &deviceInfo);
        context->setContextProperty("cPreferences", &preferences);
        context->setContextProperty("cSecurePreferences", &securePreferences);
        context->setContextProperty("cPrimaryVault", &primaryVault);
        context->setContextProperty("gSidebarModel", sidebar.get());
        context->setContextProperty("gDetailModel", detail.get());
    }

public:
    // Members are built in this order and destroyed in reverse. tools comes first because the
    // others take its bridge, and settings precedes the preferences that are given its path.
    ScriptedTools tools;
    CoreControl control{tools};
    QTemporaryDir settings;
    Preferences preferences{settings.path()};
    SecurePreferences securePreferences{&tools.bridge};
    PrimaryVault primaryVault{&preferences};
    ToolsStandIns::Clipboard clipboard;
    ShellStandIns::UtilityWorker utility;
    ToolsStandIns::HelperList helperList;
    PassphraseModel passphrases{&tools.bridge};
    PasswordHistoryModel history{&tools.bridge};
    // These are made in the constructor's body, once their services are filled in, and stand after
    // the objects that they point to.
    std::unique_ptr<ShareImporter> importer;
    std::unique_ptr<ShareExporter> exporter;
    std::unique_ptr<PrintModel> print;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<SidebarModel> sidebar;
    std::unique_ptr<DetailModel> detail;
    DeviceInfo deviceInfo{KelvraStyle::styleName()};
};

} // namespace

// The tools screens over the real back-end objects on a scripted core; any
// QML warning fails the run.
int main(int argc, char** argv)
{
    // A folder for the style's preferences alone; Setup has another for the models.
    QTemporaryDir settings;
    QApplication app(argc, argv);
    // The program's style, which the unlock screens' pages are drawn in.
    Preferences stylePreferences(settings.path());
    KelvraStyle::registerKelvraStyle(&stylePreferences);
    registerQmlTypes();
    UnlockComponents::registerQmlTypes();
    ToolsComponents::registerQmlTypes();
    ItemsComponents::registerQmlTypes();
    // Built after the application object and the registrations, and kept on main's stack so that
    // it lasts until the runner has returned.
    Setup setup;
    const int failed = quick_test_main_with_setup(argc, argv, "ui_tools_screens_tests", TOOLS_QML_TEST_DIR, &setup);
    return QmlWarnings::verdict(failed);
}

#include "tst_ToolsScreens.moc"
