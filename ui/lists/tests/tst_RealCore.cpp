/*
 * Commands go through the bridge to the core, the core's events come back through the notification
 * manager, and the tests wait until rows and counts follow. All of it is built once, and the tests
 * run in order on the same vaults: trashing item007 brings the list from 451 rows to the 450 that
 * later tests expect. A test that changes the active vault, the sort or the lock therefore has to
 * put it back before it ends. A command's reply is there at once, but its effect on the models
 * comes later, which is why most checks retry.
 */
#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "lists/main/MainListModel.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"
#include "lists/vaults/Vaultproxymodel.h"

#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixed ids, so that commands and checks can name the same vault or item. The first three are
// vaults, kMail is an item in the primary one.
const QString kWork = "11111111-1111-4111-8111-111111111111";
const QString kBeta = "22222222-2222-4222-8222-222222222222";
const QString kAlpha = "33333333-3333-4333-8333-333333333333";
const QString kMail = "44444444-4444-4444-8444-444444444444";
// More than the 200 rows the list must have when loading ends, so it has to arrive in several
// steps. With the Mail item the primary vault starts with 451.
constexpr int kItems = 450;

// The index fills the last twelve digits, so itemUuid(7) ends in 000000000007 and belongs to the
// item titled "item007".
QString itemUuid(int i) { return QString("aaaaaaaa-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')); }

} // namespace

// The list, sidebar and vault models against the program's own core on vaults
// in a temporary folder, with the core's events.
class RealCoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    // Members are destroyed from the last to the first: the models go before the bridge they point
    // to, and the temporary folder goes after everything that may have files open in it.
    std::unique_ptr<CommandProcessorUI> bridge;
    std::unique_ptr<NotificationManagerUI> events;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<SidebarModel> sidebar;
    std::unique_ptr<MainListModel> list;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Blocks until the core has answered and returns its reply. The vault is the primary one
    // unless another is named.
    QJsonObject command(const char* type, const char* action, const QJsonObject& data, const QString& vault = "primary")
    {
        return bridge->sendCommand({{"type", type}, {"action", action}, {"vault_uuid", vault}, {"data", data}});
    }
    bool create(const QString& uuid, const QString& name)
    {
        // The password is passed beside the command and does not become part of its JSON. The
        // unlocking test has to use the same one.
        CommandProcessorUI::Secret password = Kelvra::makeSecureString("correct horse");
        const QJsonObject reply = bridge->sendCommandWithSecret({{"type", "master"},
                                                                 {"action", "create"},
                                                                 {"vault_uuid", uuid},
                                                                 {"data", QJsonObject{{"vault_name", name}}}},
                                                                password);
        return reply.value("success").toBool();
    }
    bool addItem(const QString& uuid, const QString& title, const QJsonArray& fields = {})
    {
        // The vault is fixed to the primary one here; an item for another vault is added by a
        // command of its own.
        const QJsonObject item{{"uuid", uuid},        {"vault_uuid", "primary"}, {"template", "login.default"},
                               {"category", "login"}, {"title", title},          {"fields", fields}};
        return command("item", "add", {{"item", item}, {"tags", QJsonArray()}}).value("success").toBool();
    }
    ItemListSortProxyModel* proxy() const { return list->proxyModel(); }
    // The section belongs to the sort in use, so the same row gives a letter or a domain depending
    // on the current sort type.
    QString section(int row) const { return proxy()->index(row, 0).data(ItemListModel::SectionRole).toString(); }
    QString title(int row) const { return proxy()->index(row, 0).data(ItemListModel::TitleRole).toString(); }
    bool listed()
    {
        // True at once if nothing is loading, so it only means something after a request. The end
        // of loading is not the end of arrival: a long list goes on growing, and its full count
        // needs a retry.
        return QTest::qWaitFor([this] { return !list->loading(); }, 30000);
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString path = root.path() + "/";
        bridge = std::make_unique<CommandProcessorUI>();
        const QJsonObject config{{"root_path", path},
                                 {"asset_path", path + "assets/"},
                                 {"temp_path", path + "temp/"},
                                 {"device_name", "Test device"},
                                 {"template_path", KELVRA_RESOURCES_DIR "templates_en.json"},
                                 {"logintemplate_path", path + "logintemplates.json"},
                                 {"legacyicon_path", KELVRA_RESOURCES_DIR "legacy.json"},
                                 {"net_config", QJsonObject()},
                                 {"update_and_analytics_config", QJsonObject()}};
        // Comes before the other commands, because it tells the core where its vaults and
        // templates are.
        QVERIFY(command("master", "config", config).value("success").toBool());
        QVERIFY(create("primary", "Main"));
        // Made in neither alphabetical nor reverse order, with names in mixed case, so that the
        // order seen later must come from the model's own sorting.
        for (const auto& [uuid, name] : {std::pair{kWork, "work"}, {kBeta, "Beta"}, {kAlpha, "alpha"}})
            QVERIFY(create(uuid, name));
        // The long list is stored before anything listens, as a vault opened with it would be.
        for (int i = 0; i < kItems; ++i)
            QVERIFY(addItem(itemUuid(i), QString("item%1").arg(i, 3, 10, QChar('0'))));
        // The one item with an address. The host has a subdomain and a two-part ending, which the
        // sort by URL has to cut down. The value is encrypted first, as for the one-time code
        // fields further down.
        QVERIFY(addItem(
            kMail, "Mail",
            {QJsonObject{{"item_field_uid", 13},
                         {"label", "Website"},
                         {"orde", 1},
                         {"type", "url"},
                         {"value", bridge->encryptToProtectedText(QString("https://www.mail.example.co.uk/x"))}}}));

        // Made after the items are stored, so the models do not get hundreds of additions to patch
        // in.
        events = std::make_unique<NotificationManagerUI>(bridge.get(), 0);
        preferences = std::make_unique<Preferences>(root.path());
        preferences->setShowCountInSidebar(true);
        preferences->setLastUsedVault("primary");
        primary = std::make_unique<PrimaryVault>(preferences.get());
        ListServices services;
        services.bridge = bridge.get();
        services.events = events.get();
        services.preferences = preferences.get();
        services.primaryVault = primary.get();
        services.clock = &Clock::system();
        vaults = std::make_unique<VaultModel>(services);
        sidebar = std::make_unique<SidebarModel>(services, vaults.get());
        list = std::make_unique<MainListModel>(services, vaults.get());
        // The list follows the sidebar through this connection alone. Without it
        // sidebarItemSelected would not change what is listed.
        connect(sidebar.get(), &SidebarModel::itemSelected, list.get(), &MainListModel::handleSidebarSelection);
        tester = std::make_unique<QAbstractItemModelTester>(list->proxyModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanupTestCase()
    {
        // The models go first, then the workers are waited for. The bridge is still alive at this
        // point, so a worker that is not done yet can finish its command.
        tester.reset();
        list.reset();
        sidebar.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void theVaultListFollowsTheCore()
    {
        QAbstractItemModelTester vaultTester(vaults.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        vaults->refresh();
        QStringList names;
        for (int row = 0; row < vaults->rowCount(); ++row)
            names << vaults->index(row, 0).data(VaultModel::VaultNameRole).toString();
        // The vault created as "Main" is shown as "Primary" and stands first. The others are
        // sorted without regard to case: by character code "Beta" would come before "alpha".
        QCOMPARE(names, (QStringList{"Primary", "alpha", "Beta", "work"}));
        // One row more than the four vaults of the model beneath.
        QCOMPARE(vaults->proxyModel()->rowCount(), 5);
        QCOMPARE(vaults->activeVaultUUID(), QString("primary"));
        // 450 numbered items and the Mail item.
        QCOMPARE(vaults->itemCountForVault("primary"), kItems + 1);
    }

    void theMainListArrivesInStepsAndSorts()
    {
        QSignalSpy finished(list->listModel(), &ItemListModel::reloadFinished);
        sidebar->sidebarItemSelected(KelvraEnum::SidebarSelection_AllItems, "", "", "All Items");
        // The same selection as at the start emits nothing; ask for the list itself.
        list->fetchVaultItemsAndReload();
        QVERIFY(listed());
        // When loading ends at least the first 200 rows are in; the rest follow, so the full count
        // is retried.
        QVERIFY(proxy()->rowCount() >= 200);
        QTRY_COMPARE_WITH_TIMEOUT(proxy()->rowCount(), kItems + 1, 10000);
        QTRY_VERIFY(finished.count() >= 1);
        QCOMPARE(title(0), QString("item000"));
        QCOMPARE(section(0), QString("I"));
        QCOMPARE(section(kItems), QString("M"));

        preferences->setCurrentSortType(KelvraEnum::SortType_Url);
        QCOMPARE(title(0), QString("Mail"));
        QCOMPARE(section(0), QString("example.co.uk"));
        // Items without an address share one section, behind those that have one.
        QCOMPARE(section(kItems), QString("No URL Found"));
        // Put back because later tests find items by row number in alphabetical order.
        preferences->setCurrentSortType(KelvraEnum::SortType_Alphabetically);
        QCOMPARE(title(0), QString("item000"));
    }

    void trashingAnItemTakesItOffTheListAndCountsIt()
    {
        // The list may still be arriving. Without this wait the later count of 450 could be met on
        // the way up, before the row is gone.
        QTRY_COMPARE_WITH_TIMEOUT(proxy()->rowCount(), kItems + 1, 10000);
        const QJsonObject reply =
            command("item", "move_trash",
                    {{"item_meta_list", QJsonArray{QJsonObject{{"uuid", itemUuid(7)}, {"vault_uuid", "primary"}}}}});
        QVERIFY(reply.value("success").toBool());
        // The reply only says that the core did it. The row leaves when the core's event arrives,
        // and from here on the list has kItems rows.
        QTRY_COMPARE_WITH_TIMEOUT(proxy()->rowCount(), kItems, 10000);
        // An id that is no longer listed gives an empty map.
        QVERIFY(list->getItem(itemUuid(7)).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(sidebar->getCount(KelvraEnum::SidebarSelection_Trash, "trash"), 1, 10000);
        // Trashed items do not count towards the vault, so 451 becomes 450.
        QTRY_COMPARE_WITH_TIMEOUT(vaults->itemCountForVault("primary"), kItems, 10000);

        sidebar->sidebarItemSelected(KelvraEnum::SidebarSelection_Trash, "", "", "Trash");
        QVERIFY(listed());
        QCOMPARE(proxy()->rowCount(), 1);
        // The title that belongs to index 7, so it is the trashed item and not just some single
        // row.
        QCOMPARE(title(0), QString("item007"));
        // Rows of the trash cannot be dragged.
        QVERIFY(!list->dragEnabled());
    }

    void theSidebarShowsTheCatalogueTagsAndCounts()
    {
        QSignalSpy fetching(sidebar.get(), &SidebarModel::fetchingCount);
        sidebar->fetchAndReloadAll();
        // The signal says whether a count is running. Counting is done once the newest signal says
        // false; the check for an empty spy comes first because there is no last signal before
        // that.
        QVERIFY(QTest::qWaitFor([&] { return !fetching.isEmpty() && !fetching.last().first().toBool(); }, 30000));
        QStringList categories;
        for (const QVariant& node : sidebar->getCategories())
            categories << node.toMap().value("uuid").toString();
        QVERIFY2(categories.contains("login"), qPrintable(categories.join(',')));
        // What to expect is asked from the core, so the check does not depend on what earlier
        // tests left in the vault.
        const QJsonObject counts = command("item", "all_count", {{"categories", QJsonArray{"login"}}});
        QCOMPARE(sidebar->getCount(KelvraEnum::SidebarSelection_AllItems, "allitems"),
                 counts.value("allitems").toInt());
        QCOMPARE(sidebar->getCount(KelvraEnum::SidebarSelection_Categories, "login"),
                 counts.value("categories").toObject().value("login").toInt());

        QSignalSpy added(sidebar.get(), &SidebarModel::folderAdded);
        for (const char* name : {"Work", "Home"}) {
            const QJsonObject folder{{"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {"title", name},
                                     {"icon", "1008"},
                                     {"parent_uuid", ""},
                                     {"parent_vault_uuid", "primary"}};
            QVERIFY(command("folder", "add_folder", folder).value("success").toBool());
        }
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 10000);
        // The signal carries the new tag's id as its second argument and its data as the fourth.
        // The tags are added in turn, so the last signal is for "Home".
        QCOMPARE(added.last().at(3).toMap().value("title").toString(), QString("Home"));
        QCOMPARE(sidebar->getCount(KelvraEnum::SidebarSelection_Folders, "folders"), 2);
        // The core lists an empty tag without fault, so deleting it asks nothing.
        QVERIFY(!sidebar->folderContainsChild(added.last().at(1).toString()));
    }

    // The all-vaults view counts the items, categories and tags of every vault, as the core does.
    void theAllVaultsViewCountsTheItemsOfEveryVault()
    {
        // The item is named as belonging to kWork here and the command is sent to kWork as well.
        // The primary vault's own count must not change by it.
        const QJsonObject work{{"uuid", "bbbbbbbb-0000-4000-8000-000000000001"},
                               {"vault_uuid", kWork},
                               {"template", "login.default"},
                               {"category", "login"},
                               {"title", "Work mail"},
                               {"fields", QJsonArray()}};
        QVERIFY(command("item", "add", {{"item", work}, {"tags", QJsonArray()}}, kWork).value("success").toBool());
        const QString tag = "cccccccc-0000-4000-8000-000000000001";
        QVERIFY(command("folder", "add_folder",
                        {{"uuid", tag},
                         {"title", "Projects"},
                         {"icon", "1008"},
                         {"parent_uuid", ""},
                         {"parent_vault_uuid", kWork}},
                        kWork)
                    .value("success")
                    .toBool());
        // A tag takes items by their id together with their vault.
        const QJsonArray tagged{QJsonObject{{"uuid", work.value("uuid")}, {"vault_uuid", kWork}}};
        QVERIFY(command("folder", "add_item_folders",
                        {{"uuid", tag}, {"vault_uuid", kWork}, {"item_meta_list", tagged}}, kWork)
                    .value("success")
                    .toBool());

        vaults->setActiveVaultUUID("all");
        const QJsonObject counts =
            command("item", "all_count", {{"folders", QJsonArray{tag}}, {"categories", QJsonArray{"login"}}}, "all");
        const int all = counts.value("allitems").toInt();
        // Guards the test itself: if "all" counted no more than the primary vault, the comparison
        // below would also pass for a sidebar that shows the primary vault alone.
        QVERIFY2(all > command("item", "all_count", {}).value("allitems").toInt(),
                 qPrintable(QJsonDocument(counts).toJson()));
        // The events of the additions above ask for counts of their own, and each
        // request empties the counts until it answers: all of them are read at once.
        const QList<int> expected{all, 1, counts.value("categories").toObject().value("login").toInt(),
                                  counts.value("trash").toInt()};
        const auto shown = [this, &tag] {
            return QList<int>{sidebar->getCount(KelvraEnum::SidebarSelection_AllItems, "allitems"),
                              sidebar->getCount(KelvraEnum::SidebarSelection_Folders, tag),
                              sidebar->getCount(KelvraEnum::SidebarSelection_Categories, "login"),
                              sidebar->getCount(KelvraEnum::SidebarSelection_Trash, "trash")};
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), expected, 10000);
        // The tag has an item, so it counts as having content, unlike the empty "Home" tag before.
        QVERIFY(sidebar->folderContainsChild(tag));

        vaults->setActiveVaultUUID("primary");
        QVERIFY(listed());
        QTRY_COMPARE_WITH_TIMEOUT(sidebar->getCount(KelvraEnum::SidebarSelection_AllItems, "allitems"),
                                  command("item", "all_count", {}).value("allitems").toInt(), 10000);
        // The tag and its item are in the other vault, so the count falls from 1 to 0 once the
        // view is back on the primary one.
        QTRY_COMPARE_WITH_TIMEOUT(sidebar->getCount(KelvraEnum::SidebarSelection_Folders, tag), 0, 10000);
    }

    void lockingEmptiesTheListAndTheUnlockBringsItBack()
    {
        sidebar->sidebarItemSelected(KelvraEnum::SidebarSelection_AllItems, "", "", "All Items");
        QVERIFY(listed());
        // 450 since item007 is in the trash. The item added to the work vault is not part of this
        // view.
        QTRY_COMPARE_WITH_TIMEOUT(proxy()->rowCount(), kItems, 10000);
        // Row 3 is "item003", as the trashed item007 would come after it. The next call reports
        // the selection by hand, because there is no view here to do it.
        list->selectIndex(3);
        list->handleMainListSelectionChanged();
        // The core is locked first and the models are told after. They then have to empty
        // themselves and end with nothing loading.
        QVERIFY(command("master", "lock_opened", {}).value("success").toBool());
        primary->handlelock(true);
        QTRY_COMPARE_WITH_TIMEOUT(proxy()->rowCount(), 0, 10000);
        QCOMPARE(list->selectedCount(), 0);
        QVERIFY(!list->loading());
        QCOMPARE(list->emptyIndicatorInfo().value("text").toString(),
                 QString("All the items of each category combined will appear here."));
        // The rows of the vault list stay; the core lists nothing while locked.
        QCOMPARE(vaults->rowCount(), 4);

        CommandProcessorUI::Secret password = Kelvra::makeSecureString("correct horse");
        const QJsonObject unlocked = bridge->sendCommandWithSecret(
            {{"type", "master"}, {"action", "unlock_password"}, {"data", QJsonObject()}}, password);
        QVERIFY2(unlocked.value("success").toBool(), qPrintable(QJsonDocument(unlocked).toJson()));
        // The core has to be open before this call and the next, because the models ask it for
        // their contents again once they learn of the unlock.
        primary->handlelock(false);
        vaults->handleAppLockState(false);
        QVERIFY(listed());
        QTRY_COMPARE_WITH_TIMEOUT(proxy()->rowCount(), kItems, 10000);
        QCOMPARE(list->getSelectedItemMetas().size(), 1);
        // The selection made before the lock is found again in the newly listed rows.
        QCOMPARE(list->getSelectedItemMetas().first().toMap().value("title").toString(), QString("item003"));
    }

    void aVaultTheCoreCannotListShowsTheEmptyState()
    {
        QSignalSpy empty(list.get(), &MainListModel::reloadEmptyIndicator);
        // No vault was created with this id, so the listing cannot succeed. The list has to end up
        // empty and not loading, with the same text as for a vault without items.
        vaults->setActiveVaultUUID("55555555-5555-4555-8555-555555555555");
        QVERIFY(listed());
        QCOMPARE(proxy()->rowCount(), 0);
        QVERIFY(!empty.isEmpty());
        QCOMPARE(list->emptyIndicatorInfo().value("text").toString(),
                 QString("All the items of each category combined will appear here."));
        // The refused listing must not stick: the next one for a real vault fills the list again.
        vaults->setActiveVaultUUID("primary");
        QVERIFY(listed());
        QTRY_COMPARE_WITH_TIMEOUT(proxy()->rowCount(), kItems, 10000);
    }

    // The built-in sample document is one the core takes: its four items land
    // in the primary vault, under their own tag, each in its category.
    void theSampleItemsArriveInThePrimaryVault()
    {
        QVERIFY(vaults->addSampleData());
        // The samples are added to the shown list by the core's events. Later tests compare with
        // counts they take themselves, since kItems no longer holds.
        QTRY_COMPARE_WITH_TIMEOUT(proxy()->rowCount(), kItems + 4, 10000);
        QStringList samples;
        QMap<QString, QString> categories;
        for (int row = 0; row < proxy()->rowCount(); ++row) {
            const QVariantMap item = list->getItem(proxy()->index(row, 0).data(ItemListModel::UuidRole).toString());
            // No other title in this vault starts with "Example", so the prefix is enough to pick
            // out the samples.
            if (title(row).startsWith("Example")) {
                samples << title(row);
                categories.insert(title(row), item.value("category").toString());
            }
        }
        samples.sort();
        QCOMPARE(samples, (QStringList{"Example Credit Card", "Example Mail", "Example Passport", "Example Shop"}));
        QCOMPARE(categories.value("Example Credit Card"), QString("creditcard"));
        QCOMPARE(categories.value("Example Passport"), QString("travel"));
        QString tag;
        // The tag gets its id when the samples are added, so it has to be looked up by its title.
        for (const QJsonValue& node : command("folder", "list", {}).value("folders").toArray())
            if (node.toObject().value("title").toString() == "Samples")
                tag = node.toObject().value("uuid").toString();
        QVERIFY(!tag.isEmpty());
        const QJsonObject counts = command("item", "all_count", {{"folders", QJsonArray{tag}}});
        QCOMPARE(counts.value("folders").toObject().value(tag).toInt(), 4);
    }

    // A tag of the same name in two vaults is one row of the all-vaults view;
    // renaming it there renames it in each vault, and deleting it deletes both.
    void aTagSharedByTwoVaultsIsEditedInEach()
    {
        const QString inPrimary = "dddddddd-0000-4000-8000-000000000001";
        const QString inWork = "dddddddd-0000-4000-8000-000000000002";
        // Two tags with different ids but the same title, one in each vault. The title is what
        // joins them into one row.
        for (const auto& [uuid, vault] : {std::pair{inPrimary, QString("primary")}, {inWork, kWork}})
            QVERIFY(command("folder", "add_folder",
                            {{"uuid", uuid},
                             {"title", "Shared"},
                             {"icon", "1008"},
                             {"parent_uuid", ""},
                             {"parent_vault_uuid", vault}},
                            vault)
                        .value("success")
                        .toBool());
        // Asks the core and not the sidebar, so it tells what is really stored. An id that is not
        // in the vault gives an empty text, which is how the deletion is checked below.
        const auto titleIn = [this](const QString& vault, const QString& uuid) {
            for (const QJsonValue& node : command("folder", "list", {}, vault).value("folders").toArray())
                if (node.toObject().value("uuid").toString() == uuid)
                    return node.toObject().value("title").toString();
            return QString();
        };
        vaults->setActiveVaultUUID("all");
        const auto mergedRow = [this] {
            // The row of a shared tag has the ids of its tags joined by commas as its own id, so a
            // comma tells it from the row of a single tag.
            for (const QVariant& node : sidebar->getFolders())
                if (node.toMap().value("uuid").toString().contains(','))
                    return node.toMap();
            return QVariantMap();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!mergedRow().isEmpty(), 10000);
        const QString merged = mergedRow().value("uuid").toString();
        QStringList members = merged.split(',');
        // Sorted because the order in which the ids are joined is not what is tested.
        members.sort();
        QCOMPARE(members, (QStringList{inPrimary, inWork}));

        // The joined id is handed back as it is, and the change has to reach both vaults before
        // the call returns: the titles are read without a retry.
        QCOMPARE(sidebar->sidebarFolderRenamed(merged, "Common"), QString());
        QCOMPARE(titleIn("primary", inPrimary), QString("Common"));
        QCOMPARE(titleIn(kWork, inWork), QString("Common"));
        QCOMPARE(sidebar->sidebarFolderIconChanged(merged, 1010), QString());
        QCOMPARE(sidebar->sidebarFolderDeleteClicked(merged), QString());
        // Empty because the core no longer lists the tag, not because its title was cleared.
        QCOMPARE(titleIn("primary", inPrimary), QString());
        QCOMPARE(titleIn(kWork, inWork), QString());
        vaults->setActiveVaultUUID("primary");
        QVERIFY(listed());
    }

    // The One-time Codes view shows the code of each item's seed, which its row
    // keeps protected; an item added while the view is shown comes in the same way.
    void theOneTimeCodesViewShowsTheCodesOfTheSeeds()
    {
        const QString seed = "JBSWY3DPEHPK3PXP";
        const auto totpField = [this](const QString& value) {
            // The seed is encrypted before it is stored, so the list also gets it in protected
            // form and has to decrypt it to make a code.
            return QJsonArray{QJsonObject{{"item_field_uid", 14},
                                          {"label", "One-time code"},
                                          {"orde", 1},
                                          {"type", "totp"},
                                          {"value", bridge->encryptToProtectedText(value)}}};
        };
        // Stored before the view is opened, so this one comes with the listing. "Codes two" is
        // added while the view is open and comes by an event; both ways have to give a working
        // row.
        QVERIFY(addItem("eeeeeeee-0000-4000-8000-000000000001", "Codes one", totpField(seed)));
        sidebar->sidebarItemSelected(KelvraEnum::SidebarSelection_TOTP, "totp", "", "One-time Codes");
        QVERIFY(listed());
        QTRY_VERIFY_WITH_TIMEOUT(proxy()->rowCount() > 0, 10000);
        // Taken from the view and not written out, so other items with codes do not matter.
        const int listedRows = proxy()->rowCount();
        QVERIFY(addItem("eeeeeeee-0000-4000-8000-000000000002", "Codes two", totpField(seed)));
        QTRY_COMPARE_WITH_TIMEOUT(proxy()->rowCount(), listedRows + 1, 10000);
        int checked = 0;
        for (int row = 0; row < proxy()->rowCount(); ++row) {
            if (!title(row).startsWith("Codes"))
                continue;
            ++checked;
            // A code is valid for 30 seconds, and the half minute may turn while the row is read.
            // With one code taken before and one after, the shown one has to equal one of them.
            const QString before = bridge->generateTotp(seed);
            // The row may show the digits in spaced groups, while generateTotp gives them in one
            // piece.
            const QString shown = proxy()->index(row, 0).data(ItemListModel::SubtitleRole).toString().remove(' ');
            const QString after = bridge->generateTotp(seed);
            QCOMPARE(before.size(), 6);
            QVERIFY2(shown == before || shown == after, qPrintable(title(row) + ": " + shown + " != " + before));
            const QVariantMap item = list->getItem(proxy()->index(row, 0).data(ItemListModel::UuidRole).toString());
            // The row must not hold the seed in plain text, and yet what it holds has to decrypt
            // to exactly that seed.
            QVERIFY(!item.value("totp").toString().contains(seed));
            QCOMPARE(bridge->decryptToQString(item.value("totp").toString()), seed);
        }
        // Makes sure that both rows were really compared; without it the loop would also pass if
        // it found none.
        QCOMPARE(checked, 2);
        sidebar->sidebarItemSelected(KelvraEnum::SidebarSelection_AllItems, "", "", "All Items");
        QVERIFY(listed());
    }
};

// Supplies main() and the application object whose event loop the waits depend on.
QTEST_MAIN(RealCoreTest)
#include "tst_RealCore.moc"
