// The main page and the sidebar as Qt Quick tests over the real list, sidebar
// and vault models and the scripted core; any QML warning fails the run.
#include "ListFakes.h"

#include "FakeBridge.h"

#include "items/models/EditTagsModel.h"
#include "lists/app/ListComponents.h"
#include "lists/main/MainListModel.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/enums/KelvraEnum.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtQml/qqml.h>
#include <QtQuickTest>

#include <cstdio>

namespace {

const QString kWorkVault = "11111111-1111-4111-8111-111111111111";

QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

Kelvra::NativeListResult listFor(const ListRequest& request)
{
    Kelvra::NativeListResult result;
    const QString filter = request.data.value("filter").toString();
    const QString search = request.data.value("search_text").toString();
    if (filter == "folder") {
        // Only the tag "t-full" holds an item.
        if (request.data.value("uuid").toString() == "t-full")
            result.rows.push_back(listRow("u-tagged", "tagged"));
        return result;
    }
    if (filter == "trash")
        return result;
    for (int i = 0; i < 12; ++i) {
        const QString title = QString("item%1").arg(i, 2, 10, QChar('0'));
        if (search.isEmpty() || title.contains(search))
            result.rows.push_back(listRow(("u-" + title).toStdString(), title.toStdString()));
    }
    return result;
}

} // namespace

// The models of the screens over the scripted core, and what the tests read
// of the commands that reached it.
class ListScreenHarness : public QObject {
    Q_OBJECT
public:
    ListScreenHarness() : preferences(folder.path())
    {
        preferences.setShowCountInSidebar(true);
        primary = std::make_unique<PrimaryVault>(&preferences);
        primary->setState(KelvraEnum::VaultState_Ready);
        ListServices services;
        services.bridge = &fake.bridge;
        services.events = &fake.events;
        services.preferences = &preferences;
        services.primaryVault = primary.get();
        services.clock = &clock;
        script();
        vaults = std::make_unique<VaultModel>(services);
        vaults->refresh();
        sidebar = std::make_unique<SidebarModel>(services, vaults.get());
        mainList = std::make_unique<MainListModel>(services, vaults.get());
        connect(sidebar.get(), &SidebarModel::itemSelected, mainList.get(), &MainListModel::handleSidebarSelection);
        auto* tags = new EditTagsModel(mainList.get());
        mainList->setTagsModel(tags, [tags] { return tags->tagPathLists(); });
    }
    ~ListScreenHarness() override
    {
        mainList.reset();
        sidebar.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void publish(QQmlContext* context)
    {
        context->setContextProperty("harness", this);
        context->setContextProperty("gMainListModel", mainList.get());
        context->setContextProperty("gSidebarModel", sidebar.get());
        context->setContextProperty("gVaultModel", vaults.get());
        context->setContextProperty("cPreferences", &preferences);
        context->setContextProperty("cPrimaryVault", primary.get());
    }

    Q_INVOKABLE int commandCount(const QString& typeAction) const { return fake.core->commands(typeAction).size(); }
    Q_INVOKABLE QVariantMap lastData(const QString& typeAction) const
    {
        const QVector<QJsonObject> sent = fake.core->commands(typeAction);
        return sent.isEmpty() ? QVariantMap() : sent.last().value("data").toObject().toVariantMap();
    }
    Q_INVOKABLE int searchesFor(const QString& text) const
    {
        int count = 0;
        for (const ListRequest& request : fake.core->listRequests())
            count += request.data.value("search_text").toString() == text ? 1 : 0;
        return count;
    }
    Q_INVOKABLE void reply(const QString& typeAction, const QVariantMap& answer)
    {
        fake.core->reply(typeAction, QJsonObject::fromVariantMap(answer));
    }
    Q_INVOKABLE void clearCommands()
    {
        fake.core->clear();
        script();
    }
    Q_INVOKABLE void waitForPool() { QThreadPool::globalInstance()->waitForDone(); }

private:
    void script()
    {
        fake.core->listReply(listFor);
        fake.core->reply(
            "master/get_all_vaults",
            QJsonObject{{"success", true}, {"vaults", QJsonArray{QJsonObject{{"vault_uuid", "primary"}}}}});
        fake.core->reply("template/get_categories",
                         QJsonObject{{"success", true},
                                     {"categories", QJsonArray{QJsonObject{{"uuid", "login"}, {"title", "Logins"}}}}});
        fake.core->reply(
            "folder/list",
            QJsonObject{{"success", true},
                        {"folders",
                         QJsonArray{QJsonObject{{"uuid", "t-empty"}, {"title", "empty"}, {"vault_uuid", "primary"}},
                                    QJsonObject{{"uuid", "t-full"}, {"title", "full"}, {"vault_uuid", "primary"}}}}});
        fake.core->reply("item/all_count", QJsonObject{{"success", true}, {"allitems", 12}, {"trash", 1}});
        fake.core->reply("item/search_count", QJsonObject{{"success", true}, {"allitems", 12}});
        fake.core->reply("item/get_first_field_value", QJsonObject{{"success", false}});
        fake.core->reply("utils/generate_uuid", QJsonObject{{"success", true}, {"uuid", "fresh"}});
    }

    QTemporaryDir folder;
    ManualClock clock;
    ListBridge fake;
    Preferences preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<SidebarModel> sidebar;
    std::unique_ptr<MainListModel> mainList;
};

class Setup : public QObject {
    Q_OBJECT
public:
    explicit Setup(ListScreenHarness* harness) : harness_(harness) {}

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings() << error.toString();
        });
        harness_->publish(engine->rootContext());
        QQmlComponent state(engine, QUrl("qrc:/qml/globals/UIState.qml"));
        QObject* uiState = state.create();
        if (!uiState) {
            qmlWarnings() << state.errorString();
            return;
        }
        uiState->setParent(engine);
        engine->rootContext()->setContextProperty("gUIState", uiState);
    }

private:
    ListScreenHarness* harness_;
};

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    Preferences stylePreferences(settings.path());
    KelvraStyle::registerKelvraStyle(&stylePreferences);
    qmlRegisterType<KelvraEnum>("Kelvra", 1, 0, "KelvraEnum");
    ListComponents::registerQmlTypes();
    int failed = 0;
    {
        ListScreenHarness harness;
        Setup setup(&harness);
        failed = quick_test_main_with_setup(argc, argv, "ui_lists_screens_tests", LISTS_SCREENS_DIR, &setup);
    }
    if (!qmlWarnings().isEmpty()) {
        std::fprintf(stderr, "FAIL: %d QML warning(s):\n%s\n", int(qmlWarnings().size()),
                     qPrintable(qmlWarnings().join('\n')));
        return failed ? failed : 1;
    }
    return failed;
}

#include "tst_ListScreens.moc"
