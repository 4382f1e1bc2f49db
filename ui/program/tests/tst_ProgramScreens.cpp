// The program's own application object with all its components, on an unlocked
// vault of a temporary portable folder that holds an item of every category, tags,
// a trashed and an archived item and an attachment, creates every screen file that
// its QML can push, load or create (read from the sources, so new screens are
// covered) in the main window's wide and narrow layouts, and every assistant page in
// the assistant window's engine (its login page as the lock loads it). Each is made by
// the calls that make it, in their context and with what they hand it (ScreenWalk); a
// file that nothing makes is made on its own only when the list of unplaced files says
// why. Any QML warning, a screen file that is named but missing, or a pop-up pushed on
// a page stack fails the run.
#include "CoreConfigCommand.h"
#include "PortableDrive.h"
#include "QmlWarnings.h"
#include "ScreenCatalogue.h"
#include "ScreenWalk.h"
#include "ScriptedReplyLog.h"
#include "SeedItems.h"
#include "WindowHand.h"

#include "assistant/app/AssistantComponents.h"
#include "assistant/app/HelperWindow.h"
#include "program/ProgramComponents.h"
#include "unlock/app/UnlockComponents.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/app/Application.h"
#include "shell/app/FilePickerDialog.h"
#include "shell/app/MainWindow.h"
#include "shell/app/StartupSteps.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/platform/DesktopManager.h"
#include "shell/platform/FloatingWindow.h"
#include "shell/portable/PortableSettings.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace WindowHand;

namespace {

const char kPassword[] = "Copper-Meadow-Falcon-71";
const char kMarkupTitle[] = "Zed <img src='x.png'>";
const char kMarkupTag[] = "<b>Quay</b>";
const char kLoginUuid[] = "7d1c9e52-0b4a-4f3e-9a61-5c2f8e0d4b17";

// Every QML warning of every engine of the process, as the engines print them.
QStringList& warnings()
{
    static QStringList list;
    return list;
}

void recordErrors(const QList<QQmlError>& errors)
{
    for (const QQmlError& error : errors)
        warnings() << error.toString();
}

// Whether a message comes from the QML engine or a script: console.warn and console.error,
// binding and type errors with or without a location, and Qt Quick's own uncategorised
// warnings. The program's own logging categories are not QML.
bool isFromQml(const QMessageLogContext& context)
{
    const QString file = QString::fromUtf8(context.file);
    if (file.startsWith(QLatin1String("qrc:/")) || file.endsWith(QLatin1String(".qml")) ||
        file.endsWith(QLatin1String(".js")))
        return true;
    const char* category = context.category ? context.category : "default";
    if (std::strcmp(category, "qml") == 0 || std::strcmp(category, "js") == 0)
        return true;
    return std::strcmp(category, "default") == 0;
}

// What the offscreen platform prints for the desktop features it lacks (a tray, window
// size hints, a browser); it is not the program's.
bool isPlatformNote(const QString& message)
{
    return message.startsWith(QLatin1String("This plugin does not support")) ||
           message.contains(QLatin1String("QPlatformNativeInterface::systemTrayWindowChanged"));
}

// QTest puts its own message handler in place while it runs a test object; the recording
// one goes back in front of it for that time and hands every message on to it.
QtMessageHandler& testHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && isFromQml(context) && !isPlatformNote(message))
        warnings() << message;
    if (testHandler())
        testHandler()(type, context, message);
    if (type == QtFatalMsg)
        std::abort();
}

bool succeeded(const QJsonObject& reply)
{
    if (!reply.value("success").toBool())
        std::fprintf(stderr, "%s\n", QJsonDocument(reply).toJson().constData());
    return reply.value("success").toBool();
}

// An item of the template with a value in every field, tagged; its uuid, empty when refused.
QString addOfTemplate(const CommandProcessorUI& bridge, const QString& templateUid, const QString& title,
                      const QJsonArray& tags)
{
    QJsonObject item =
        SeedItems::send(bridge, "item", "create_item", {{"uuid", templateUid}, {"vault_uuid", "primary"}})
            .value("item")
            .toObject();
    if (item.isEmpty())
        return QString();
    QJsonArray fields;
    for (const QJsonValue& value : item.value("fields").toArray()) {
        QJsonObject field = value.toObject();
        const QString type = field.value("type").toString();
        field["value"] = bridge.encryptToProtectedText(type == QLatin1String("url") ? "https://harbour.example.org"
                                                                                    : "value of " + type);
        fields.append(field);
    }
    item["fields"] = fields;
    item["note"] = bridge.encryptToProtectedText("note of " + title);
    item["title"] = title;
    return SeedItems::add(bridge, item, tags) ? item.value("uuid").toString() : QString();
}

QJsonArray metaOf(const QString& uuid) { return {QJsonObject{{"uuid", uuid}, {"vault_uuid", "primary"}}}; }

// What the lists of every screen show (after the login, which the tests select first): an item of every category, tags,
// one item in the trash and one in the archive, and a file attached to the login.
int seedWhatTheListsShow(const CommandProcessorUI& bridge, const QString& data)
{
    QFile templates(KELVRA_RESOURCES_DIR "/templates_en.json");
    if (!templates.open(QIODevice::ReadOnly))
        return 7;
    for (const QJsonValue& category : QJsonDocument::fromJson(templates.readAll()).array()) {
        const QJsonObject first = category.toObject().value("items").toArray().first().toObject();
        const QString uid = first.value("uid").toString();
        if (uid != QLatin1String("login.default") &&
            addOfTemplate(bridge, uid, "Pier " + category.toObject().value("name").toString(),
                          QJsonArray{QJsonArray{"Work"}})
                .isEmpty())
            return 8;
    }
    const QString trashed = addOfTemplate(bridge, "note.default", "Pier trashed note", QJsonArray());
    const QString archived = addOfTemplate(bridge, "login.default", "Pier archived login", QJsonArray());
    if (trashed.isEmpty() || archived.isEmpty() ||
        !succeeded(SeedItems::send(bridge, "item", "move_trash", {{"item_meta_list", metaOf(trashed)}})) ||
        !succeeded(SeedItems::send(bridge, "item", "move_archived", {{"item_meta_list", metaOf(archived)}})))
        return 9;
    QFile file(data + "/temp/scan.txt");
    if (!file.open(QIODevice::WriteOnly) || file.write("scanned") <= 0)
        return 10;
    file.close();
    const QJsonObject attachment{{"name", "scan.txt"},
                                 {"uuid", "3f6b2d8e-1c4a-4e7b-9d05-8a2c6e1f0b93"},
                                 {"mime", "text/plain"},
                                 {"item_uuid", kLoginUuid},
                                 {"updated_at", 1},
                                 {"orde", 0},
                                 {"size", 7},
                                 {"path", file.fileName()}};
    return succeeded(SeedItems::send(bridge, "attachment", "add_attachment",
                                     {{"vault_uuid", "primary"}, {"attachments", QJsonArray{attachment}}}))
               ? 0
               : 11;
}

// Run as its own process, so that the core's files are closed before the
// program opens the folder.
int seedDataFolder(const QString& data)
{
    CommandProcessorUI bridge;
    if (const int failed = SeedItems::newPrimaryVault(bridge, data, kPassword, KELVRA_RESOURCES_DIR))
        return failed;
    // Its weak password gives the item page its security finding.
    const SeedItems::Login login{kLoginUuid, "Harbour Login", "harbour", "harbour1", "https://harbour.example.org", "",
                                 ""};
    if (!SeedItems::add(bridge, SeedItems::login(bridge, login), QJsonArray{QJsonArray{"Work"}}))
        return 5;
    // A second login whose title and tag look like markup, as an import or a share may bring.
    if (!SeedItems::add(bridge,
                        SeedItems::item("0c4e8a31-5f2d-4b7a-9e16-3d8f1a2b7c90", "login.default", "login", kMarkupTitle,
                                        QJsonArray()),
                        QJsonArray{QJsonArray{kMarkupTag}}))
        return 6;
    return seedWhatTheListsShow(bridge, data);
}

// The portable folder of a person's drive: the program in Kelvra/App, the data
// folder beside it listed as the one used last, a vault in it.
int prepareAndRun(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const PortableDrive drive;
    if (!drive.isReady())
        return 2;
    const QString data = drive.dataFolder("Data");
    if (const int seeded = drive.run({"--seed", data}, 120000); seeded != 0) {
        std::fprintf(stderr, "the vault was not made (%d)\n", seeded);
        return 3;
    }
    drive.useData(data);
    QStringList arguments{"--screens"};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const int failed = drive.run(arguments);
    return failed < 0 ? 5 : failed;
}

// Files of the resources that nothing of the program makes on this platform, each with why;
// they are made on their own instead.
struct Unplaced {
    const char* file;
    const char* reason;
};

const QList<Unplaced>& unplaced()
{
    static const QList<Unplaced> files{
        {"components/login/TouchID.qml", "the other platform's Touch ID; no authenticator names it here"},
        {"components/login/TouchIDStandby.qml", "the other platform's Touch ID button; no authenticator names it here"},
        {"components/changePassword/UseKeyFileControl.qml",
         "the password change's key-file choice; no screen places it"},
        {"components/changePassword/AdvancedOptionsButton.qml",
         "the password change's Advanced button; no screen places it"},
        {"components/setup/TextFieldWithButton.qml", "a set-up control that no set-up screen places"},
        {"controls/BaseTextArea.qml", "the library's text area; no screen places it"},
        {"controls/FieldSeperator.qml", "the library's field separator; no screen places it"},
        {"controls/FilePicker.qml", "the library's file field; no screen places it"},
        {"controls/FocusButton.qml", "the library's focus button; no screen places it"},
        {"controls/LoaderPage.qml", "the library's loader page; no screen pushes it"},
        {"controls/PasswordList.qml", "the library's password list; no screen places it"},
        {"controls/SearchBox.qml", "the library's search field; no screen places it"},
        {"controls/SolidColorButton.qml", "the library's coloured button; no screen places it"},
        {"controls/prefs/PrefsCommentDelegate.qml", "a preference row of the library; no screen places it"},
        {"controls/prefs/PrefsFlickable.qml", "the preference pages' flickable; no screen places it"},
        {"controls/prefs/PrefsHeaderDelegate.qml", "a preference row of the library; no screen places it"},
        {"controls/prefs/PrefsItemDelegate.qml", "a preference row of the library; no screen places it"},
        {"controls/prefs/PrefsItemSubtitleDelegate.qml", "a preference row of the library; no screen places it"},
        {"controls/prefs/PrefsScrollBar.qml", "the preference pages' scroll bar; no screen places it"},
        {"controls/prefs/PrefsSettingsBox.qml", "the preference pages' box; no screen places it"},
        {"controls/prefs/PrefsSpacerDelegate.qml", "a preference row of the library; no screen places it"},
        {"controls/prefs/PrefsSwitchDelegate.qml", "a preference row of the library; no screen places it"},
        {"controls/prefs/PrefsTabButton.qml", "the preference pages' tab button; no screen places it"},
    };
    return files;
}

const QStringList& unplacedFiles()
{
    static const QStringList files = [] {
        QStringList paths;
        for (const Unplaced& file : unplaced())
            paths << file.file;
        return paths;
    }();
    return files;
}

// The values that calls hand their screens which their own expressions cannot give outside the
// call: a substitute of the caller's objects of the same type, or why there is none. A key names
// the property; where a call hands a whole object that is not a literal, the file it is handed to.
const QList<HandedValue>& handedValues()
{
    static const QList<HandedValue> values{
        // Arguments of the functions that make the screens, given as the program's callers give them.
        {"MainStack.qml", "isRestored", "false", ""},
        {"MainStack.qml", "components/settings/SettingsPage.qml", "({ openSetting: \"browser\" })", ""},
        {"MainStack.qml", "titleText", "qsTr(\"Settings\")", ""},
        {"MainStack.qml", "messageText",
         "qsTr(\"All the settings have been restored to default and you would need to review them.\")", ""},
        {"MainStack.qml", "acceptButtonText", "qsTr(\"Go to Settings\")", ""},
        {"MainStack.qml", "vaultUUID", "gVaultModel.activeVaultUUID", ""},
        {"MainStack.qml", "editing", "false", ""},
        {"components/sidebar/Sidebar.qml", "vaultUUID",
         "gVaultModel.activeVaultUUID === \"all\" ? \"primary\" : gVaultModel.activeVaultUUID", ""},
        {"components/setup/AddVaultPopup.qml", "vaultName", "\"Travel\"", ""},
        {"components/setup/AddVaultPopup.qml", "vaultIcon", "\"\"", ""},
        {"components/vaults/VaultListPage.qml", "vaultName", "\"Travel\"", ""},
        {"components/vaults/VaultListPage.qml", "vaultIcon", "\"\"", ""},
        {"components/vaults/VaultListPage.qml", "vaultUUID", "gVaultModel.getVaultUUIDForIndex(0)", ""},
        {"components/vaults/VaultPage.qml", "components/authenticator/MPAuthenticatorPage.qml",
         "({ identifier: \"erase\", ignoreKeyfile: false })", ""},
        {"components/settings/CustomizeSettings.qml", "screenName", "\"CategoryManagement\"", ""},
        {"components/settings/CustomizeSettings.qml", "pageTitle", "qsTr(\"Categories\")", ""},
        {"components/setup/sync/SyncLayout.qml", "setupCloudId", "-1", ""},
        {"components/setup/sync/SyncLayout.qml", "isKeyFileRequired", "false", ""},
        {"components/setup/sync/SyncLayout.qml", "isLocalLatestPassword", "true", ""},
        {"components/setup/sync/SyncLayout.qml", "isFirstSync", "false", ""},
        {"components/setup/sync/SyncLayout.qml", "_cloudname", "setupSyncHandler.cloudDisplayName", ""},
        {"components/authenticator/PasswordMismatchAuthenticator.qml", "helpJsonString",
         "authenticator.cloudRememberPasswordHelpJSON()", ""},
        {"items/TemplatePicker.qml", "mode", "\"duplicate\"", ""},
        {"items/TemplatePicker.qml", "templateUUID", "\"login.default\"", ""},
        {"items/TemplatePicker.qml", "categoryUUID", "\"login\"", ""},
        {"items/ItemDetailPage.qml", "fields",
         "rows.filter(function (f) { return f.type !== \"separator\" && f.type !== \"section\" })"
         ".map(function (f) { return { uid: f.item_field_uid, label: f.label } })",
         ""},
        {"items/ItemDetailPage.qml", "attachments",
         "attachments.map(function (a) { return { uuid: a.uuid, name: a.name } })", ""},
        {"items/ItemDetailPage.qml", "fieldUID", "String((rows.filter(isPassword)[0] || rows[0]).item_field_uid)", ""},
        {"actions/NativeMenu.qml", "action", "gActions.lockAction", ""},
        // The loop's index: the shortcut of the second vault.
        {"actions/shortcutbuilder.js", "vaultIndex", "1", ""},
        // A signal's argument: the first source of the list that a person picks from.
        {"tools/import/ImportPage.qml", "source", "ImportSources.sources(list.productName)[0]", "",
         "tools/import/PassManagerList.qml"},
        // What only a file, a cloud's answer or a chosen row gives.
        {"MainStack.qml", "components/update/UpdatePopup.qml", "", "the update checker's answer"},
        {"components/setup/AddVault.qml", "tools/restore/RestoreBackupPage.qml", "",
         "the backup file a person chooses"},
        {"components/setup/AddVault.qml", "remoteID", "", "the row of the restore sources a person clicks"},
        {"components/setup/AddVault.qml", "newVaultName", "", "the row of the restore sources a person clicks"},
        {"components/setup/RestoreCloud.qml", "components/authenticator/RestoreAuthenticatorPage.qml", "",
         "made of the cloud's answer to the restore"},
        {"tools/restore/RestoreBackupPage.qml", "vault", "", "a vault of a backup file that was read"},
        {"tools/backup/BackupSettings.qml", "backupFilePath", "", "a backup file of the list; the vault has none"},
        {"components/setup/sync/SyncLayout.qml", "_differJsonString", "", "the cloud's answer on a vault that differs"},
        {"tools/import/ImportPage.qml", "importer", "", "the page of a chosen file, which holds the read document"},
        {"tools/import/ImportPage.qml", "itemsCount", "", "the count of a read import document"},
        {"tools/import/ImportPage.qml", "sourceName", "", "the page of a chosen file"},
        {"tools/share/SharePage.qml", "chooser", "", "the field chooser, made once the risk is accepted"},
    };
    return values;
}

} // namespace

// Puts the recording handler in front of the one QTest runs a test object with, or takes it away.
void recordQmlMessagesDuringTest(bool on)
{
    if (on) {
        testHandler() = qInstallMessageHandler(recordMessage);
        return;
    }
    qInstallMessageHandler(testHandler());
    testHandler() = nullptr;
}

int runStandInsTest(int argc, char** argv);

// The whole list goes to stderr, as the test's own message is cut short.
QString listed(const QStringList& faults)
{
    for (const QString& fault : faults)
        std::fprintf(stderr, "  %s\n", qPrintable(fault));
    return QString("%1 fault(s):\n%2").arg(faults.size()).arg(faults.join('\n'));
}

// Where the desktop would open a web address: the address is kept instead.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

class ProgramScreensTest : public QObject {
    Q_OBJECT
    ScreenCatalogue catalogue{QStringLiteral(KELVRA_QML_DIR), QStringLiteral(KELVRA_UI_DIR)};
    QPointer<QQuickWindow> window;
    QPointer<QQuickItem> mainStack;

    // What a file names to push, load or create; a file only placed as a type
    // inside another is made with it. The main window and its page stack are
    // running already.
    bool isScreen(const QString& path) const
    {
        return path.endsWith(QLatin1String(".qml")) && catalogue.isMadeOnItsOwn(path) &&
               path != QLatin1String("Kelvra.qml") && path != QLatin1String("MainStack.qml");
    }

    // The screens walked from the live object of the root file, then those no caller of this
    // engine makes (named in code, or placed by nothing yet) on their own in that context.
    QStringList walk(ScreenWalk& screens, const QString& root, QObject* live, const QStringList& alone,
                     QQmlContext* context)
    {
        QStringList faults = screens.walkFrom(root, live);
        QStringList unmade;
        for (const QString& path : alone)
            if (!screens.made().contains(path) && (isScreen(path) || unplacedFiles().contains(path)))
                unmade << path;
        QStringList why;
        for (const QString& path : unmade) {
            faults << screens.makeAlone(path, context);
            const auto listed = std::find_if(unplaced().begin(), unplaced().end(),
                                             [&path](const Unplaced& file) { return path == file.file; });
            if (listed == unplaced().end())
                faults << path + ": made without a caller, and the list of unplaced files does not say why";
            else
                why << QString("%1 (%2)").arg(path, listed->reason);
        }
        qInfo("%d screens made, %d of them without a caller: %s", screens.count(), int(unmade.size()),
              qPrintable(why.join(", ")));
        for (const QString& ungiven : screens.ungiven())
            qInfo("not handed: %s", qPrintable(ungiven));
        return faults;
    }

    void resize(int width, const QString& mode)
    {
        window->setMinimumWidth(300);
        window->resize(width, 700);
        QTRY_COMPARE(window->width(), width);
        QObject* deviceInfo =
            qvariant_cast<QObject*>(Application::mainWindow()->rootContext()->contextProperty("cDeviceInfo"));
        QVERIFY(deviceInfo);
        QTRY_COMPARE(deviceInfo->property("mode").toString(), mode);
        QTest::qWait(300);
    }

    QStringList mainWindowFiles() const
    {
        // The root window places the page stack as a type of its own, not as a file it names.
        QStringList files = catalogue.reachableFrom("Kelvra.qml");
        for (const QString& path : catalogue.reachableFrom("MainStack.qml"))
            if (!files.contains(path))
                files << path;
        for (const QString& named : catalogue.namedInCode())
            if (!files.contains(named) && !named.startsWith(QLatin1String("helper/")))
                files << named;
        return files;
    }

    QObject* uiState() const { return qvariant_cast<QObject*>(window->property("uiState")); }

    // The first item of that name that the test fits; list rows are scene items without a
    // QObject parent, so they are looked up by item.
    static QQuickItem* findFitting(QQuickItem* item, const QString& name, const std::function<bool(QQuickItem*)>& fits)
    {
        if (item->objectName() == name && fits(item))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findFitting(child, name, fits))
                return found;
        return nullptr;
    }

    // A shown item of that name and text.
    static QQuickItem* findText(QQuickItem* item, const QString& name, const QString& text)
    {
        return findFitting(item, name, [&text](QQuickItem* found) {
            return found->isVisible() && found->property("text").toString() == text;
        });
    }

    bool clickShown(const QString& name) { return WindowHand::clickShown(window, name); }
    bool clickShownIn(QQuickItem* scope, const QString& name) { return WindowHand::clickShownIn(window, scope, name); }

    // The file dialogs the program has open.
    static QList<QFileDialog*> openFileDialogs()
    {
        QList<QFileDialog*> open;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                open << dialog;
        return open;
    }

    bool chooseFromMenu(QObject* menu, const QString& text) { return WindowHand::chooseFromMenu(window, menu, text); }

    // Scrolls the sidebar with the wheel until the row of that group shows, and clicks it.
    bool clickSidebarRow(const QString& uuid)
    {
        auto* tree = window->findChild<QQuickItem*>("treeview");
        if (!tree)
            return false;
        const QPointF over = tree->mapToScene(QPointF(tree->width() / 2, tree->height() / 2));
        const int towards = uuid == QLatin1String("allitems") ? 120 : -120;
        for (int turn = 0; turn < 30; ++turn) {
            // A click on a moving list stops it instead.
            if (!QTest::qWaitFor([tree] { return !tree->property("moving").toBool(); }))
                return false;
            QQuickItem* row = findItem(tree, "sideRow_" + uuid);
            if (row && row->isVisible()) {
                const QPointF at = row->mapToItem(tree, QPointF(row->width() / 2, row->height() / 2));
                if (at.y() > 0 && at.y() < tree->height()) {
                    QTest::mouseClick(window.data(), Qt::LeftButton, {}, centreOf(row));
                    return true;
                }
            }
            QWheelEvent wheel(over, window->mapToGlobal(over.toPoint()), QPoint(), QPoint(0, towards), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Events of one time are taken as one turn of the wheel.
            wheel.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
            QCoreApplication::sendEvent(window.data(), &wheel);
        }
        return false;
    }

    // The vault is unlocked as a person does it, with the typed password.
    void unlockByTyping()
    {
        QQuickItem* screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (screen = window->findChild<QQuickItem*>("masterPasswordScreen")) && screen->isVisible(), 20000);
        auto* field = qvariant_cast<QQuickItem*>(screen->property("passwordField"));
        QVERIFY(field);
        window->requestActivate();
        field->forceActiveFocus();
        type(window, kPassword);
        QTest::keyClick(window.data(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(UnlockComponents::primaryVault()->state(), KelvraEnum::VaultState_Ready, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!uiState()->property("locked").toBool(), 20000);
        QTest::qWait(1500);
    }

private slots:
    void initTestCase()
    {
        recordQmlMessagesDuringTest(true);
        window = Application::mainWindow()->window();
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        mainStack = window->findChild<QQuickItem*>("mainStack");
        QVERIFY(mainStack);
        QVERIFY(uiState());
        unlockByTyping();
    }

    void everyNamedScreenFileExists()
    {
        const QStringList missing = catalogue.missing();
        QVERIFY2(missing.isEmpty(), qPrintable("named but not in the program:\n" + missing.join('\n')));
    }

    void theCatalogueReadsTheScreens()
    {
        // The page table, the pushes of the settings and the login page's
        // authenticators are all found.
        const QStringList files = mainWindowFiles();
        for (const char* expected : {"components/main/MainPage.qml", "components/settings/SecuritySettings.qml",
                                     "components/vaults/VaultPage.qml", "components/login/MasterPassword.qml",
                                     "tools/share/FinalSharePage.qml"})
            QVERIFY2(files.contains(expected), expected);
        QVERIFY(catalogue.isPushed("components/vaults/VaultPage.qml"));
        // A push of what a property or an inline Component holds, with nothing handed to it.
        QVERIFY(catalogue.pushers("components/settings/NetworkPage.qml").contains("components/setup/AddVault.qml"));
        QVERIFY(catalogue.pushers("components/about/AboutPage.qml").contains("components/about/AboutPopup.qml"));
        QVERIFY(catalogue.reachableFrom("helper/Helper.qml").contains("helper/HelperDetailPage.qml"));
        // The properties the callers hand the screens are read from their calls.
        QCOMPARE(catalogue.passedProperties("components/vaults/RemoveVault.qml").keys().size(), 2);
        QVERIFY(catalogue.passedProperties("components/vaults/VaultPage.qml").contains("setupSyncCloudId"));
        QVERIFY(catalogue.passedProperties("components/settings/ScreenPage.qml").contains("screenProperties"));
        // Each call keeps the expressions of what it hands, and the arguments of the function it lies in.
        const QList<ScreenCall> calls = catalogue.callsFrom("components/settings/CustomizeSettings.qml");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().target, QString("components/settings/ScreenPage.qml"));
        QCOMPARE(calls.first().properties,
                 (QList<QPair<QString, QString>>{{"screenName", "name"}, {"pageTitle", "title"}}));
        QCOMPARE(calls.first().arguments, (QStringList{"name", "title"}));
        bool handedWhole = false;
        for (const ScreenCall& call : catalogue.callsFrom("components/vaults/VaultPage.qml"))
            handedWhole |= call.propertiesExpression == QLatin1String("properties") && call.receiver == "pageStack";
        QVERIFY(handedWhole);
        // A component made of a variable is a call for each file the variable chooses from, and
        // one held by a property is a call of the type it wraps.
        QStringList chosen;
        for (const ScreenCall& call : catalogue.callsFrom("actions/menubuilder.js"))
            chosen << call.target + " in " + call.made;
        QCOMPARE(chosen, (QStringList{"actions/NativeMenu.qml in parent", "actions/QmlMenu.qml in parent"}));
        const QList<ScreenCall> items = catalogue.callsFrom("actions/NativeMenu.qml");
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().target, QString("actions/NativeMenuItem.qml"));
        QCOMPARE(items.first().properties, (QList<QPair<QString, QString>>{{"action", "action"}}));
    }

    // A file of the program's resources that no screen, page table or C++ source reaches is
    // never made, so nothing shows whether it still loads.
    void everyResourceFileIsReached()
    {
        QStringList roots = mainWindowFiles();
        roots << "helper/Helper.qml";
        const QStringList unreached = catalogue.unreachedFrom(roots + unplacedFiles());
        QVERIFY2(unreached.isEmpty(), qPrintable("reached by nothing: " + listed(unreached)));
        // A file of that list that a screen places now, or that is gone, leaves the list.
        const QStringList unplaced = catalogue.unreachedFrom(roots);
        QStringList placed;
        for (const QString& path : unplacedFiles())
            if (!unplaced.contains(path))
                placed << path;
        QVERIFY2(placed.isEmpty(), qPrintable("placed or gone, yet listed as unplaced: " + listed(placed)));
    }

    // A right click on a fresh row of the wide layout selects it; the detail pane shows the
    // item and tells the window so, the menu offers the item's actions, and Ctrl+E opens
    // the item's editor.
    void aSelectedRowsActionsAct()
    {
        resize(1100, "desktop");
        QObject* state = uiState();
        QQuickItem* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = findItem(window->contentItem(), "itemRow_0")) && row->isVisible(), 10000);
        auto* list = window->findChild<QQuickItem*>("mainList");
        auto* pane = window->findChild<QQuickItem*>("rightSidePane");
        QVERIFY(list && pane);
        QVERIFY(!state->property("itemVisible").toBool());
        window->requestActivate();
        QTest::mouseClick(window.data(), Qt::RightButton, {}, centreOf(row));
        QTRY_VERIFY(state->property("itemVisible").toBool());
        QVERIFY(state->property("singleItemEditable").toBool());
        QObject* menu = nullptr;
        QTRY_VERIFY((menu = qvariant_cast<QObject*>(list->property("contextMenu"))) &&
                    menu->property("opened").toBool());
        QVariant names;
        QVERIFY(QMetaObject::invokeMethod(list, "menuEntryNames", Q_RETURN_ARG(QVariant, names)));
        QVERIFY2(names.toStringList().value(0) == "editAction", qPrintable(names.toStringList().join(", ")));
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!menu->property("visible").toBool());

        QTest::keyClick(window.data(), Qt::Key_E, Qt::ControlModifier);
        QTRY_VERIFY(pane->property("editing").toBool());
        // Cancel on an unchanged item leaves the editor without asking.
        QQuickItem* cancel = nullptr;
        QTRY_VERIFY((cancel = findItem(pane, "cancelEditButton")) && cancel->isVisible());
        QTest::mouseClick(window.data(), Qt::LeftButton, {}, centreOf(cancel));
        QTRY_VERIFY(!pane->property("editing").toBool());
        QVERIFY(state->property("itemVisible").toBool());
    }

    // Touch has no right button: in the touch theme, holding a row opens the menu of that row,
    // which becomes the one selected; in the other theme holding does nothing, and a touch
    // never starts a drag.
    void holdingARowByTouchOpensItsMenu()
    {
        resize(1100, "desktop");
        QObject* preferences =
            qvariant_cast<QObject*>(Application::mainWindow()->rootContext()->contextProperty("cPreferences"));
        auto* list = window->findChild<QQuickItem*>("mainList");
        QVERIFY(preferences && list);
        const int theme = preferences->property("appTheme").toInt();
        QTouchDevice* touch = QTest::createTouchDevice();
        const auto holdRow = [&](int index) {
            QQuickItem* row = nullptr;
            if (!QTest::qWaitFor([&] {
                    return (row = findItem(window->contentItem(), QString("itemRow_%1").arg(index))) &&
                           row->isVisible();
                }))
                return false;
            const QPoint at = centreOf(row);
            QTest::touchEvent(window.data(), touch).press(0, at, window.data());
            QTest::qWait(1500);
            QTest::touchEvent(window.data(), touch).release(0, at, window.data());
            return true;
        };
        const auto menuOpen = [&] {
            QObject* menu = qvariant_cast<QObject*>(list->property("contextMenu"));
            return menu && menu->property("opened").toBool();
        };
        const auto selectedTitle = [&] {
            QVariant metas;
            QMetaObject::invokeMethod(list, "getSelectedIndexes", Q_RETURN_ARG(QVariant, metas));
            return metas.toList();
        };

        preferences->setProperty("appTheme", 0);
        QVERIFY(holdRow(1));
        QTest::qWait(800);
        QVERIFY(!menuOpen());
        QVERIFY(list->property("touchPressed").toBool());
        QVERIFY(!list->property("dragEnabled").toBool());

        preferences->setProperty("appTheme", 1);
        QVERIFY(holdRow(1));
        QTRY_VERIFY_WITH_TIMEOUT(menuOpen(), 10000);
        const QVariantList selected = selectedTitle();
        QVERIFY2(selected.size() == 1 && selected.first().toInt() == 1,
                 qPrintable(QVariant(selected).toStringList().join(", ")));
        QMetaObject::invokeMethod(qvariant_cast<QObject*>(list->property("contextMenu")), "close");
        QTRY_VERIFY(!menuOpen());
        preferences->setProperty("appTheme", theme);
    }

    // Titles and tag names are shown as typed: one that looks like markup is neither
    // rendered nor made to load an image.
    void namesThatLookLikeMarkupShowAsTyped()
    {
        resize(1100, "desktop");
        const auto shownAsTyped = [this](const QString& name, const QString& text) {
            QQuickItem* shown = nullptr;
            const bool found = QTest::qWaitFor([&] {
                const QList<QQuickItem*> all = window->contentItem()->findChildren<QQuickItem*>(name);
                for (QQuickItem* item : all)
                    if (item->isVisible() && item->property("text").toString() == text)
                        shown = item;
                if (shown)
                    return true;
                // Rows are scene items without a QObject parent.
                std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                    if (item->objectName() == name && item->isVisible() && item->property("text").toString() == text)
                        shown = item;
                    for (QQuickItem* child : item->childItems())
                        walk(child);
                };
                walk(window->contentItem());
                return shown != nullptr;
            });
            if (!found)
                return QString("%1 \"%2\" not shown").arg(name, text);
            const QFontMetricsF metrics(qvariant_cast<QFont>(shown->property("font")));
            const qreal literal = metrics.horizontalAdvance(text);
            const qreal drawn = shown->property("contentWidth").toReal();
            if (shown->property("truncated").toBool() || qAbs(drawn - literal) > 2)
                return QString("%1 \"%2\" drawn %3 px wide, as typed %4 px").arg(name, text).arg(drawn).arg(literal);
            return QString();
        };
        const int before = warnings().size();
        const QString title = shownAsTyped("itemTitle", QString::fromUtf8(kMarkupTitle));
        QVERIFY2(title.isEmpty(), qPrintable(title));
        const QString tag = shownAsTyped("rowName", QString::fromUtf8(kMarkupTag));
        QVERIFY2(tag.isEmpty(), qPrintable(tag));
        QVERIFY2(warnings().size() == before, qPrintable(listed(warnings().mid(before))));
        const QStringList loaded = warnings().filter(QStringLiteral("x.png"));
        QVERIFY2(loaded.isEmpty(), qPrintable(listed(loaded)));
    }

    // The groups of the sidebar list the items that only they show: the trashed note, the
    // archived login, the login with its attachment.
    void theGroupsListTheirItems()
    {
        resize(1100, "desktop");
        const int before = warnings().size();
        const QList<QPair<QString, QString>> groups{
            {"trash", "Pier trashed note"}, {"archived", "Pier archived login"}, {"attachment_items", "Harbour Login"}};
        for (const auto& group : groups) {
            QVERIFY2(clickSidebarRow(group.first), qPrintable(group.first));
            QTRY_VERIFY2(findText(window->contentItem(), "itemTitle", group.second), qPrintable(group.first));
        }
        QVERIFY(clickSidebarRow("allitems"));
        QTRY_VERIFY(findItem(window->contentItem(), "itemRow_1"));
        QVERIFY2(warnings().size() == before, qPrintable(listed(warnings().mid(before))));
    }

    // Ctrl+L locks: the window state follows the vault and the About page, opened from
    // the Help menu, closes; the typed password opens the vault again.
    void lockingClosesTheAboutPage()
    {
        QObject* state = uiState();
        QVERIFY(!state->property("locked").toBool());
        // About, from the Help menu of the tool bar's menu.
        QVERIFY(clickShown("menuButton"));
        QQuickItem* bar = findItem(window->contentItem(), "mainToolBar");
        QVERIFY(bar);
        QObject* menu = nullptr;
        QTRY_VERIFY((menu = qvariant_cast<QObject*>(bar->property("menu"))));
        QVERIFY(chooseFromMenu(menu, "Help"));
        QQuickItem* help = menuEntry(menu, "Help");
        QVERIFY(help);
        QVERIFY(chooseFromMenu(qvariant_cast<QObject*>(help->property("subMenu")), "About"));
        QTRY_VERIFY(state->property("aboutVisible").toBool());
        QTRY_VERIFY(!menu->property("visible").toBool());
        window->requestActivate();
        QTest::keyClick(window.data(), Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(state->property("locked").toBool(), 10000);
        QTRY_VERIFY(!state->property("aboutVisible").toBool());
        QCOMPARE(UnlockComponents::primaryVault()->state(), KelvraEnum::VaultState_Locked);
        unlockByTyping();
    }

    // The desktop session locks while something is open over the window: the tool bar's
    // menu with its Help submenu, the vault switcher, the narrow layout's sidebar drawer.
    // A key press would go to what is open, so the desktop's own lock events lock here;
    // each time what was open closes and the login page shows.
    void theDesktopLockClosesWhatIsOpen()
    {
        QObject* state = uiState();
        auto* desktop = qApp->findChild<DesktopManager*>();
        QVERIFY(desktop);
        struct Case {
            const char* name;
            int width;
            const char* mode;
            const char* desktopEvent;
            // Opens it as a person does; what must close, or nothing when it did not open.
            std::function<QList<QObject*>()> open;
        };
        const auto opened = [](QObject* shown) {
            return QTest::qWaitFor([shown] { return shown->property("opened").toBool(); });
        };
        const QList<Case> cases = {
            {"menu", 1100, "desktop", "systemLockNotification",
             [&]() -> QList<QObject*> {
                 QQuickItem* bar = findItem(window->contentItem(), "mainToolBar");
                 if (!bar || !clickShown("menuButton"))
                     return {};
                 auto* menu = qvariant_cast<QObject*>(bar->property("menu"));
                 if (!menu || !opened(menu) || !chooseFromMenu(menu, "Help"))
                     return {};
                 QQuickItem* help = menuEntry(menu, "Help");
                 QObject* subMenu = help ? qvariant_cast<QObject*>(help->property("subMenu")) : nullptr;
                 if (!subMenu || !opened(subMenu) || !menu->property("visible").toBool())
                     return {};
                 return {menu, subMenu};
             }},
            {"vault switcher", 1100, "desktop", "systemScreensaverActivated",
             [&]() -> QList<QObject*> {
                 auto* vaults = qvariant_cast<QObject*>(mainStack->property("vaultsPopup"));
                 if (!vaults || !clickShown("vaultHeader") || !opened(vaults))
                     return {};
                 return {vaults};
             }},
            {"sidebar drawer", 700, "tab", "systemSleepNotification",
             [&]() -> QList<QObject*> {
                 QObject* drawer = window->findChild<QObject*>("drawer");
                 if (!drawer || !clickShown("small_expand") || !opened(drawer))
                     return {};
                 return {drawer};
             }},
        };
        for (const Case& shown : cases) {
            resize(shown.width, shown.mode);
            QVERIFY(!state->property("locked").toBool());
            const QList<QObject*> open = shown.open();
            QVERIFY2(!open.isEmpty(), shown.name);
            QVERIFY(QMetaObject::invokeMethod(desktop, shown.desktopEvent));
            QTRY_VERIFY_WITH_TIMEOUT(state->property("locked").toBool(), 10000);
            QCOMPARE(UnlockComponents::primaryVault()->state(), KelvraEnum::VaultState_Locked);
            for (QObject* closing : open)
                QTRY_VERIFY2(!closing->property("visible").toBool(), shown.name);
            QQuickItem* login = nullptr;
            QTRY_VERIFY((login = window->findChild<QQuickItem*>("masterPasswordScreen")) && login->isVisible());
            unlockByTyping();
        }
        resize(1100, "desktop");
    }

    // The core's request to open the Nextcloud sign-in page reaches the browser.
    void theNextcloudSignInPageOpens()
    {
        UrlSink sink;
        QDesktopServices::setUrlHandler("https", &sink, "open");
        const QJsonObject data{{"url", "https://cloud.example.org/login/v2/flow/abc"}};
        ScriptedReplyLog::recordEvent("ProgramScreens", "nextcloud_open_url", "utils", data, false,
                                      [](const std::string&) { return nullptr; });
        QVERIFY(QMetaObject::invokeMethod(Application::notificationManagerUI(), "notification",
                                          Q_ARG(QString, "nextcloud_open_url"), Q_ARG(QString, "utils"),
                                          Q_ARG(QJsonObject, data), Q_ARG(QString, QString())));
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(sink.opened, (QStringList{"https://cloud.example.org/login/v2/flow/abc"}));
    }

    // "Create New" of the vault switcher opens the pop-up for a further vault over
    // the window, and closing it takes it away again.
    void createNewOpensTheAddVaultPopup()
    {
        auto* vaults = qvariant_cast<QObject*>(mainStack->property("vaultsPopup"));
        QVERIFY(vaults);
        // The vault switcher: the sidebar's header with the active vault.
        QVERIFY(clickShown("vaultHeader"));
        QTRY_VERIFY(vaults->property("opened").toBool());
        auto* create = vaults->findChild<QQuickItem*>("createVault");
        QVERIFY(create && create->isVisible());
        const int before = warnings().size();
        QTest::mouseClick(window.data(), Qt::LeftButton, {},
                          create->mapToScene(QPointF(create->width() / 2, create->height() / 2)).toPoint());
        QPointer<QObject> popup;
        QTRY_VERIFY((popup = mainStack->findChild<QObject*>("AddVaultPopup")) && popup->property("opened").toBool());
        QMetaObject::invokeMethod(popup, "close");
        QTRY_VERIFY(!popup);
        QVERIFY2(warnings().size() == before, qPrintable(listed(warnings().mid(before))));
    }

    // The desktop session locks while the key file dialog of a further vault's password is
    // open: the dialog closes with nothing chosen, the pop-up of the vault goes, and the login
    // page shows. The dialog runs its own loop, so the lock comes from a timer; another one
    // closes a dialog that the lock left open.
    void aDesktopLockClosesTheKeyfileDialog()
    {
        resize(1100, "desktop");
        auto* desktop = qApp->findChild<DesktopManager*>();
        auto* vaults = qvariant_cast<QObject*>(mainStack->property("vaultsPopup"));
        QVERIFY(desktop && vaults);
        const int before = warnings().size();
        QVERIFY(clickShown("vaultHeader"));
        QTRY_VERIFY(vaults->property("opened").toBool());
        QVERIFY(clickShown("createVault"));
        QPointer<QObject> popup;
        QTRY_VERIFY((popup = mainStack->findChild<QObject*>("AddVaultPopup")) && popup->property("opened").toBool());
        auto* content = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
        QQuickItem* name = nullptr;
        QTRY_VERIFY((name = shownItem(content, "vaultNameField")));
        name->forceActiveFocus();
        type(window, "Travel");
        QVERIFY(clickShownIn(content, "continueButton"));
        QVERIFY(clickShownIn(content, "createNewButton"));
        QPointer<QQuickItem> page;
        QTRY_VERIFY((page = shownItem(content, "NewVaultPage")));
        auto* creator = qvariant_cast<QObject*>(page->property("creator"));
        QVERIFY(creator);
        QSignalSpy keyfileChosen(creator, SIGNAL(keyfilePathChanged(QString)));
        QSignalSpy errorShown(creator, SIGNAL(errorChanged(QString)));
        QVERIFY(keyfileChosen.isValid() && errorShown.isValid());
        QVERIFY(clickShownIn(page, "advancedButton"));
        auto* menu = page->findChild<QObject*>("advancedMenu");
        QVERIFY(menu);
        QQuickItem* choose = nullptr;
        QTRY_VERIFY(menu->property("opened").toBool() &&
                    (choose = shownItem(window->contentItem(), "chooseKeyfileItem")));
        // An opened menu is placed once more after it shows; a click before misses.
        QTest::qWait(300);

        bool dialogOpen = false;
        QTimer lock;
        lock.setSingleShot(true);
        lock.setInterval(800);
        connect(&lock, &QTimer::timeout, this, [&] {
            dialogOpen = openFileDialogs().size() == 1;
            emit desktop->systemLockNotification();
        });
        bool rescued = false;
        QTimer rescue;
        rescue.setSingleShot(true);
        rescue.setInterval(15000);
        connect(&rescue, &QTimer::timeout, this, [&] {
            for (QFileDialog* dialog : openFileDialogs()) {
                rescued = true;
                dialog->reject();
            }
        });
        // The lock itself closes the dialog: were it closed only as the pop-up takes the page
        // away, the item would be destroyed in its own signal, before this, its last receiver.
        QSignalSpy triggered(choose, SIGNAL(triggered()));
        QVERIFY(triggered.isValid());
        lock.start();
        rescue.start();
        QTest::mouseClick(window.data(), Qt::LeftButton, {}, centreOf(choose));
        QTRY_VERIFY(!lock.isActive());
        rescue.stop();
        QVERIFY2(dialogOpen, "the key file dialog did not open");
        QVERIFY2(!rescued, "the dialog stayed open after the lock");
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(UnlockComponents::primaryVault()->state(), KelvraEnum::VaultState_Locked);
        QVERIFY(uiState()->property("locked").toBool());
        QCOMPARE(keyfileChosen.count(), 0);
        QCOMPARE(errorShown.count(), 0);
        QTRY_VERIFY2(!popup, "the pop-up of the new vault stayed over the login page");
        QQuickItem* login = nullptr;
        QTRY_VERIFY((login = window->findChild<QQuickItem*>("masterPasswordScreen")) && login->isVisible());
        QVERIFY2(warnings().size() == before, qPrintable(listed(warnings().mid(before))));
        unlockByTyping();
    }

    void everyScreenLoadsInTheLayouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mode");
        QTest::newRow("wide") << 1100 << "desktop";
        QTest::newRow("narrow") << 500 << "mobile";
    }

    void everyScreenLoadsInTheLayouts()
    {
        QFETCH(int, width);
        QFETCH(QString, mode);
        // The sign-in pages of the cloud services open the browser as they are made.
        UrlSink browser;
        QDesktopServices::setUrlHandler("https", &browser, "open");
        const int before = warnings().size();
        resize(width, mode);
        QStringList faults = warnings().mid(before);
        // The login shown, as a click on its row shows it, so that the item's pages have its fields.
        if (!uiState()->property("itemVisible").toBool()) {
            QVERIFY(clickShown("itemRow_0"));
            QTRY_VERIFY(uiState()->property("itemVisible").toBool());
            QTest::qWait(300);
        }
        QObject* pages = mainStack->findChild<QObject*>("pageStack");
        QVERIFY(pages);
        ScreenWalk screens(catalogue, qmlEngine(mainStack), window->contentItem(), handedValues(),
                           []() -> const QStringList& { return warnings(); });
        faults << walk(screens, "Kelvra.qml", window, mainWindowFiles() + unplacedFiles(), qmlContext(pages));
        QDesktopServices::unsetUrlHandler("https");
        QVERIFY2(faults.isEmpty(), qPrintable(listed(faults)));
        // Screens pushed from the page table, from inline components, from a page of a pop-up's own
        // stack and through a loader are made by their calls.
        for (const char* called :
             {"components/vaults/VaultPopup.qml", "components/vaults/VaultPage.qml",
              "components/vaults/RemoveVault.qml", "components/settings/ScreenPage.qml", "tools/share/SharePage.qml",
              "tools/share/FinalSharePage.qml", "items/TemplateEditPage.qml", "actions/NativeMenu.qml",
              "actions/NativeMenuItem.qml", "actions/VaultShortcut.qml"})
            QVERIFY2(screens.madeByCalls().contains(called), called);
        const QStringList unused = screens.unusedHandedValues();
        QVERIFY2(unused.isEmpty(), qPrintable("listed as handed, asked by no call: " + listed(unused)));
    }

    void everyAssistantPageLoads()
    {
        HelperWindow* helper = AssistantComponents::helperWindow();
        QVERIFY(helper && helper->floatingWindow());
        QQuickView* view = helper->floatingWindow()->view();
        QVERIFY(view && view->rootObject());
        // The assistant's engine does not print its warnings; they are gathered here.
        // Its root is made again, so that what it reports while loading is seen too.
        connect(view->engine(), &QQmlEngine::warnings, this, recordErrors);
        // Every file its pages reach, those outside the assistant's folder among them (the login
        // page, the browser settings, the generator pop-up): this engine loads them as well.
        const QStringList files = catalogue.reachableFrom("helper/Helper.qml");
        QVERIFY(files.contains("helper/HelperEditPage.qml"));
        QVERIFY(files.contains("components/login/LoginPage.qml"));
        // Locked, its login stack loads the login page for the assistant; the lock is the main
        // window's shortcut, and the typed password opens the vault again.
        QObject* stack = view->rootObject()->findChild<QObject*>("loginStack");
        auto* content = view->rootObject()->findChild<QObject*>("lockContent");
        QVERIFY(stack && content);
        const int before = warnings().size();
        window->requestActivate();
        QTest::keyClick(window.data(), Qt::Key_L, Qt::ControlModifier);
        QObject* login = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((login = qvariant_cast<QObject*>(content->property("item"))) &&
                                     QString(login->metaObject()->className()).startsWith("LoginPage_"),
                                 10000);
        QVERIFY(login->property("isHelper").toBool());
        ScreenWalk locked(catalogue, view->engine(), view->rootObject(), {},
                          []() -> const QStringList& { return warnings(); });
        // What the lock and the loaded page showed, then what the walk from the login stack shows.
        QStringList faults = warnings().mid(before);
        faults << locked.walkFrom("helper/LoginStack.qml", stack);
        QVERIFY(locked.made().contains("components/login/LoginPage.qml"));
        const int unlocking = warnings().size();
        unlockByTyping();
        faults << warnings().mid(unlocking);
        QStringList unlocked;
        for (const QString& path : files)
            if (!locked.made().contains(path))
                unlocked << path;
        ScreenWalk screens(catalogue, view->engine(), view->rootObject(), {},
                           []() -> const QStringList& { return warnings(); });
        faults << screens.makeAlone("helper/Helper.qml", view->rootContext());
        faults << walk(screens, "helper/Helper.qml", view->rootObject(), unlocked, qmlContext(view->rootObject()));
        QVERIFY2(faults.isEmpty(), qPrintable(listed(faults)));
    }

    void cleanupTestCase() { recordQmlMessagesDuringTest(false); }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seedDataFolder(QString::fromLocal8Bit(argv[2]));
    }
    if (argc < 2 || std::strcmp(argv[1], "--screens") != 0)
        return prepareAndRun(argc, argv);

    // As the program's main does it, with the QML warnings gathered.
    prepareProcessEnvironment();
    // The program silences the QML console; here its warnings are seen.
    qputenv("QT_LOGGING_RULES", "qml.debug=false;qml.info=false");
    QSettings nativeSettings;
    applyThemePreRead(nativeSettings);
    int count = argc - 1;
    argv[1] = argv[0];
    Application app(count, argv + 1);
    qInstallMessageHandler(recordMessage);
    if (!settleDataFolder(*PortableSettings::instance()))
        return 6;
    installProgramComponents();
    // The program's engines do not print their warnings.
    MainWindow::addModelInstaller(
        [](MainWindow& window) { QObject::connect(window.engine(), &QQmlEngine::warnings, recordErrors); });
    app.initialise();
    ProgramScreensTest test;
    // The stand-ins are held against the objects of the unlocked program.
    const int failed = QTest::qExec(&test, count, argv + 1) + runStandInsTest(count, argv + 1);
    for (const QString& warning : warnings())
        QmlWarnings::add(warning);
    return QmlWarnings::verdict(failed);
}

#include "tst_ProgramScreens.moc"
