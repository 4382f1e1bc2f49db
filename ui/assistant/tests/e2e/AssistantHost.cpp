// The assistant over the program's own core, for the end-to-end run under X: a
// primary vault with two logins of example.com in a temporary folder, the
// extension channel on 127.0.0.1 and the real assistant window. It reports
// what the window does on standard output and leaves screenshots in the folder
// named by its first argument. It ends when its standard input closes.
#include "CoreConfigCommand.h"

#include "assistant/app/HelperWindow.h"
#include "assistant/bridge/HelperNotificationBridge.h"
#include "assistant/extension/ExtensionHandler.h"
#include "assistant/list/HelperListModel.h"
#include "assistant/state/HelperUiContext.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/device/Branding.h"
#include "shell/platform/FloatingWindow.h"
#include "shell/prefs/Preferences.h"
#include "unlock/app/UnlockComponents.h"
#include "unlock/auth/LoginAuthManager.h"
#include "unlock/prefs/SecurePreferences.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "lists/services/ListServices.h"
#include "lists/vaults/VaultModel.h"

#include "records/Item.h"
#include "records/TemplateCatalog.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QPixmap>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool addLogin(const std::string& uuid, const std::string& title, const std::string& user)
{
    auto vault = Kelvra::VaultManager::instance().getVault("primary");
    if (!vault)
        return false;
    auto item = std::make_unique<Kelvra::Item>(uuid, "primary", 100, 200, 300, title, "", Kelvra::makeSecureString(""),
                                               Kelvra::Icon(), 0, 0, 0, 1, "login", "login.default", 0, 0, 0);
    const std::pair<std::string, std::string> fields[] = {
        {"username", user}, {"password", "pw-" + user}, {"url", "https://example.com/login"}};
    int32_t uid = 1;
    for (const auto& field : fields) {
        auto made = std::make_unique<Kelvra::ItemField>(item->uuid, uid, field.first, field.first,
                                                        Kelvra::makeSecureString(field.second.c_str()), 0,
                                                        field.first == "password", 1, 1000, 1000, uid, 0, 0, 0);
        made->changed = true;
        item->fields.push_back(std::move(made));
        ++uid;
    }
    return vault->addItem(std::move(item));
}

// Repeaters and loaders give their items visual parents only: the search follows those.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    // The pages read protected values through the program's secure-text type.
    UnlockComponents::registerQmlTypes();
    const QString shots = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(shots);
    QTemporaryDir root;
    const QString path = root.path() + "/";
    CommandProcessorUI bridge;
    ProtectedText::setBridge(&bridge);
    if (!configureCore(bridge, path).value("success").toBool())
        return 3;
    CommandProcessorUI::Secret password = Kelvra::makeSecureString("correct horse");
    const QJsonObject created = bridge.sendCommandWithSecret({{"type", "master"},
                                                              {"action", "create"},
                                                              {"vault_uuid", "primary"},
                                                              {"data", QJsonObject{{"vault_name", "Main"}}}},
                                                             password);
    if (!created.value("success").toBool()) {
        say("create failed " + QString::fromUtf8(QJsonDocument(created).toJson(QJsonDocument::Compact)));
        return 4;
    }
    Kelvra::TemplateCatalog::instance().load(KELVRA_RESOURCES_DIR "/templates_en.json");
    if (!addLogin("11111111-1111-4111-8111-111111111111", "Example Alice", "alice") ||
        !addLogin("22222222-2222-4222-8222-222222222222", "Example Bob", "bob"))
        return 5;
    bridge.afterUnlock();

    Preferences preferences(path);
    preferences.setShowInSystemTray(false);
    HelperNotificationBridge notifications(true);
    ExtensionHandler extension(&preferences);
    extension.handleExtensionEnabledChanged(true);

    HelperWindow window(&preferences);
    // The program's own properties that the assistant's screens read; the vault is open.
    PrimaryVault vault(&preferences);
    vault.setState(KelvraEnum::VaultState_Ready);
    Branding branding;
    SecurePreferences secure(&bridge);
    LoginAuthManager auth(AuthServices{&bridge, &preferences, &secure, &vault, &Clock::system()});
    ListServices lists;
    lists.bridge = &bridge;
    lists.preferences = &preferences;
    lists.securePreferences = &secure;
    lists.primaryVault = &vault;
    lists.clock = &Clock::system();
    VaultModel vaults(lists);
    vaults.refresh();
    window.rootContext()->setContextProperty("cPrimaryVault", &vault);
    window.rootContext()->setContextProperty("cPreferences", &preferences);
    window.rootContext()->setContextProperty("cBranding", &branding);
    window.rootContext()->setContextProperty("cLoginAuthManager", &auth);
    window.rootContext()->setContextProperty("gVaultModel", &vaults);
    HelperWindow::Services services;
    services.bridge = &bridge;
    services.notifications = &notifications;
    services.clientInfo = [&extension](const QString& client) { return extension.getClientInfo(client); };
    services.primaryVaultState = [] { return KelvraEnum::VaultState_Ready; };
    services.activeVault = [] { return QStringLiteral("primary"); };
    services.matchHostname = [] { return false; };
    window.initialize(services);

    int shot = 0;
    QQuickView* view = window.floatingWindow()->view();
    const auto screenshot = [&](const QString& what) {
        QTimer::singleShot(700, &app, [&, what] {
            // A hidden window has nothing on the screen to keep.
            if (!view->isVisible()) {
                say("unshown " + what);
                return;
            }
            const QString file = QString("%1/%2-%3.png").arg(shots).arg(++shot, 2, 10, QChar('0')).arg(what);
            // What the X server shows: grabbing the scene itself can meet items
            // that a page change has just deleted.
            if (QScreen* screen = view->screen())
                screen->grabWindow(view->winId()).save(file);
            // Where the controls the run clicks are on the screen.
            for (const char* name : {"allowButton", "digit0", "row0", "saveButton"}) {
                QQuickItem* item = findItem(view->rootObject(), name);
                if (item && item->isVisible()) {
                    const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
                    say(QString("item %1 %2 %3").arg(name).arg(int(centre.x())).arg(int(centre.y())));
                }
            }
            say("shot " + file);
        });
    };
    QObject::connect(window.uiContext(), &HelperUiContext::stateChanged, &app, [&](KelvraEnum::HelperState state) {
        say(QString("state %1").arg(int(state)));
        screenshot(QString("state%1").arg(int(state)));
    });
    QObject::connect(window.floatingWindow(), &FloatingWindow::visibleChanged, &app, [&](bool visible) {
        say(QString("visible %1 %2 %3").arg(int(visible)).arg(view->x()).arg(view->y()));
    });
    QObject::connect(window.listModel(), &HelperListModel::listCountChanged, &app, [&](int count) {
        // The first row's centre on the screen, once the view has laid it out.
        QTimer::singleShot(500, &app, [&, count] {
            QQuickItem* row = findItem(view->rootObject(), "row0");
            const QPointF centre = row ? row->mapToGlobal(QPointF(row->width() / 2, row->height() / 2)) : QPointF();
            say(QString("list %1 %2 %3").arg(count).arg(int(centre.x())).arg(int(centre.y())));
            screenshot(QString("list%1").arg(count));
        });
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    QTimer::singleShot(170000, &app, &QCoreApplication::quit);
    // The floating window keeps its first place for 500 ms; the run starts after that.
    QTimer::singleShot(1000, &app, [] { say("ready"); });
    const int code = app.exec();
    extension.handleExtensionEnabledChanged(false);
    return code;
}
