#pragma once

#include "ListFakes.h"

#include "FakeBridge.h"

#include "shell/prefs/Preferences.h"

#include <QJsonArray>
#include <QObject>
#include <QPixmap>
#include <QQuickImageProvider>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

// Item and vault pictures as plain squares: the picture providers belong to
// the item screens.
class PlainIcons : public QQuickImageProvider {
public:
    PlainIcons() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requested) override;
};

class BackupRestoreHandler;
class CustomIconModel;
class DetailModel;
class DeviceInfo;
class EditModel;
class IconModel;
class MainListModel;
class PrimaryVault;
class SecurePreferences;
class UtilityWorker;
class QQmlContext;
class SidebarModel;
class TemplateModel;
class VaultModel;

// The list, sidebar and vault models of the screens and the item page's detail
// and editor models over the scripted core (`items` logins "item000" ... in two
// vaults, each with a user name, a password and a one-time code), joined as the
// program joins them, and what the tests read of the commands that reached it.
class ListScreenHarness : public QObject {
    Q_OBJECT
public:
    explicit ListScreenHarness(int items = 12);
    ~ListScreenHarness() override;

    // The list types and those of other parts that the list and vault screens create.
    static void registerQmlTypes();
    void publish(QQmlContext* context);
    MainListModel* mainList() const { return mainList_.get(); }
    DetailModel* detail() const { return detail_.get(); }

    Q_INVOKABLE int commandCount(const QString& typeAction) const;
    Q_INVOKABLE QVariantMap lastData(const QString& typeAction) const;
    Q_INVOKABLE int searchesFor(const QString& text) const;
    Q_INVOKABLE void reply(const QString& typeAction, const QVariantMap& answer);
    // A reply that carries the request's data under its own keys, as some of the core's handlers answer.
    Q_INVOKABLE void replyWithRequest(const QString& typeAction, const QVariantMap& answer);
    // A tag of folder/list's tree and the categories' reply, with every key the core writes.
    Q_INVOKABLE QVariantMap tagNode(const QVariantMap& given) const;
    Q_INVOKABLE QVariantMap categoriesReply(const QVariantList& builtIns, const QVariantList& owns) const;
    // The sync state of a vault that syncs.
    Q_INVOKABLE QVariantMap syncing(const QVariantMap& given) const;
    // The core's refusal, for a screen's test to script one in the core's shape.
    Q_INVOKABLE QVariantMap refusal(const QString& error = QString(), int code = -1) const;
    Q_INVOKABLE void inject(const QString& name, const QString& type, const QVariantMap& data);
    Q_INVOKABLE void clearCommands();
    Q_INVOKABLE void reloadSidebar();
    // Moves the scripted clock on, so that throttled fetches fall due again.
    Q_INVOKABLE void advanceClock(int ms);
    Q_INVOKABLE void secret(const QString& action, const QString& vault, const QString& value);
    // The vault list of the scripted core: the primary vault and "Work", or further ones.
    Q_INVOKABLE void setVaults(const QVariantList& vaults);
    // What a copy put on the clipboard.
    Q_INVOKABLE QString clipboardText() const;

private:
    void script();
    void scriptItems();
    void linkItemPage();
    QJsonArray vaultRows_;

    int items_;
    QTemporaryDir folder_;
    ManualClock clock_;
    ListBridge fake_;
    Preferences preferences_;
    std::unique_ptr<PrimaryVault> primary_;
    std::unique_ptr<SecurePreferences> securePreferences_;
    std::unique_ptr<UtilityWorker> utility_;
    std::unique_ptr<BackupRestoreHandler> backups_;
    std::unique_ptr<DeviceInfo> deviceInfo_;
    std::unique_ptr<TemplateModel> templates_;
    std::unique_ptr<CustomIconModel> customIcons_;
    std::unique_ptr<IconModel> iconCatalogue_;
    std::unique_ptr<DetailModel> detail_;
    std::unique_ptr<EditModel> editor_;
    std::unique_ptr<VaultModel> vaults_;
    std::unique_ptr<SidebarModel> sidebar_;
    std::unique_ptr<MainListModel> mainList_;
};
