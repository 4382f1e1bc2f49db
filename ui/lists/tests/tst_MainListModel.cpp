/*
 * These tests drive the list model against a fake bridge: a test sets a canned reply, makes a
 * sidebar selection or injects a core event, and then compares the requests the fake recorded or
 * the rows seen through the sort proxy. A selection is answered by a worker thread, so listed()
 * has to come between a request and a look at its rows. Injected events are mostly checked without
 * a wait, which holds the model to patching its rows within the call. The objects are built anew
 * for each test, from the bridge up to the list, because the later ones take pointers to the
 * earlier ones.
 */
#include "CoreItem.h"
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "ListFakes.h"

#include "FakeBridge.h"

#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "lists/main/MainListModel.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using K = KelvraEnum;
using Roles = ItemListModel::Roles;

// The second vault of the fake. It is not the active one, so its events must leave the shown list
// alone.
const QString kOther = "9b4e28ba-2fa1-4d2c-883f-0016d3cca427";

// The id is "u-" plus the title, the same rule as in eventRow, so an event built for "beta" meets
// the row listed as "beta". The rows keep the order given here; sorting is left to the proxy.
Kelvra::NativeListResult rows(const QStringList& titles)
{
    Kelvra::NativeListResult result;
    for (const QString& title : titles)
        result.rows.push_back(listRow(("u-" + title).toStdString(), title.toStdString()));
    return result;
}

// The id comes from the title, so a rename is made by building the row under its old title and
// then overwriting "title". Building it under the new title would describe a different item.
QJsonObject eventRow(const QString& title, const QString& category = "login", const QString& vault = "primary")
{
    return CoreItem::meta({{"uuid", "u-" + title},
                           {"vault_uuid", vault},
                           {"title", title},
                           {"category", category},
                           {"subtitle", ""},
                           {"archived", 0},
                           {"icon", QJsonObject{{"type", 1}, {"fav", ""}}}});
}

// Items moved to another vault, as the core tells the vault they left: their list rows.
QJsonObject movedAway(const QString& title, const QString& vault)
{
    // The row itself says "primary" whichever vault is passed; only the vault_uuid beside the list
    // changes. An event for kOther therefore names the very id of a shown row, and the vault is
    // the one thing that tells the two cases apart.
    QJsonObject row = eventRow(title);
    for (const char* key : {"att_count", "expiring_in", "strength"})
        row.insert(key, 0);
    for (const char* key : {"fav_url", "initial", "totp", "url"})
        row.insert(key, "");
    return {{"item_meta_list", QJsonArray{row}}, {"vault_uuid", vault}};
}

} // namespace

// Qt Test runs init and cleanup around each test and each of its data rows. The folder and the
// clock live as long as the class and init does not reset them, so a test that depends on the time
// sets the clock first.
class MainListModelTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<ListBridge> fake;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<MainListModel> list;
    // Checks the proxy's signals against its rows at each change. In QtTest mode a breach of the
    // model rules fails the running test, even if the test compares no rows itself.
    std::unique_ptr<QAbstractItemModelTester> tester;

    QStringList shownTitles() const
    {
        // Read through the proxy, so the titles come in the order shown after sorting and not in
        // the order of the reply.
        QStringList titles;
        ItemListSortProxyModel* proxy = list->proxyModel();
        for (int row = 0; row < proxy->rowCount(); ++row)
            titles << proxy->index(row, 0).data(Roles::TitleRole).toString();
        return titles;
    }
    // Waits for the reply to the newest list request to be shown.
    bool listed()
    {
        // The wait keeps the event loop running, which is what lets a worker's reply reach the
        // model. It returns true at once when nothing is loading, so call it after the request has
        // been made; it gives false after 10 seconds.
        return QTest::qWaitFor([this] { return !list->loading(); }, 10000);
    }
    // The reply is set before the selection that asks for it, and it stays in place for later
    // requests of the same test. A failed QVERIFY in here leaves only this helper, not the test
    // that called it.
    void showAll(const QStringList& titles)
    {
        fake->core->listReply([titles](const ListRequest&) { return rows(titles); });
        list->handleSidebarSelection(K::SidebarSelection_AllItems, "", "", "All Items");
        QVERIFY(listed());
    }

private slots:
    // Fixes the locale so that sorting and texts do not depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        // The order follows the pointers: the services take the addresses of the bridge, the
        // preferences and the primary vault, and the models are built with those services.
        fake = std::make_unique<ListBridge>();
        preferences = std::make_unique<Preferences>(folder.path());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        ListServices services;
        services.bridge = &fake->bridge;
        services.events = &fake->events;
        services.preferences = preferences.get();
        services.primaryVault = primary.get();
        services.clock = &clock;
        vaults = std::make_unique<VaultModel>(services);
        // Has to be in place before refresh() asks for the vaults. It gives two of them, "primary"
        // and kOther.
        fake->core->reply("master/get_all_vaults",
                          QJsonObject{{"success", true},
                                      {"vaults", CoreVault::rows(QJsonArray{QJsonObject{{"vault_uuid", "primary"}},
                                                                            QJsonObject{{"vault_uuid", kOther}}})}});
        // Set before the refresh; the tests expect requests without a vault of their own to go to
        // "primary".
        preferences->setLastUsedVault("primary");
        vaults->refresh();
        list = std::make_unique<MainListModel>(services, vaults.get());
        tester = std::make_unique<QAbstractItemModelTester>(list->proxyModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        fake->core->reply("item/get_first_field_value", coreRefusal());
    }
    void cleanup()
    {
        // The tester goes first because it watches the proxy of the list. The wait comes last: the
        // next init replaces the fake bridge, and a worker still busy with a request of this test
        // would then reach a destroyed one.
        tester.reset();
        list.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Each row gives a selection and the filter the core should be asked with. The keys that all
    // requests share are added by the test itself.
    void eachSelectionAsksForItsOwnList_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QJsonObject>("filter");
        QTest::newRow("all items") << int(K::SidebarSelection_AllItems) << "" << QJsonObject{};
        QTest::newRow("favorites") << int(K::SidebarSelection_Favorites) << "" << QJsonObject{{"filter", "favorites"}};
        QTest::newRow("category") << int(K::SidebarSelection_Categories) << "login"
                                  << QJsonObject{{"filter", "category"}, {"uuid", "login"}, {"vault_uuid", "primary"}};
        QTest::newRow("tag") << int(K::SidebarSelection_Folders) << "t-1"
                             << QJsonObject{{"filter", "folder"}, {"uuid", "t-1"}, {"vault_uuid", "primary"}};
        QTest::newRow("weak") << int(K::SidebarSelection_Audit) << "weak" << QJsonObject{{"filter", "weak"}};
        // The sidebar's key and the core's word differ here: "identical" is asked for as
        // "duplicate".
        QTest::newRow("identical") << int(K::SidebarSelection_Audit) << "identical"
                                   << QJsonObject{{"filter", "duplicate"}};
        // The group of an age filter travels in a key of its own, "olderuuid", beside the filter
        // name. The expiry groups below do the same with "expiryuuid".
        QTest::newRow("old") << int(K::SidebarSelection_Audit) << "old-3y"
                             << QJsonObject{{"filter", "olderthan"}, {"olderuuid", "old-3y"}};
        QTest::newRow("expired") << int(K::SidebarSelection_Audit) << "expired"
                                 << QJsonObject{{"filter", "expired"}, {"expiryuuid", "expired"}};
        QTest::newRow("expiring") << int(K::SidebarSelection_Audit) << "expire-week"
                                  << QJsonObject{{"filter", "expiring"}, {"expiryuuid", "expire-week"}};
        // Differs from "old-3y" only in its capital letter. Group keys are matched by exact case,
        // and one that matches nothing sends no filter.
        QTest::newRow("unknown group") << int(K::SidebarSelection_Audit) << "Old-3y" << QJsonObject{};
        QTest::newRow("one-time codes") << int(K::SidebarSelection_TOTP) << ""
                                        << QJsonObject{{"filter", "totp"}, {"totp", ""}};
        QTest::newRow("trash") << int(K::SidebarSelection_Trash) << "" << QJsonObject{{"filter", "trash"}};
        QTest::newRow("attachments") << int(K::SidebarSelection_Attachment) << ""
                                     << QJsonObject{{"filter", "attachment"}, {"attachment", ""}};
        QTest::newRow("archived") << int(K::SidebarSelection_Archived) << "" << QJsonObject{{"filter", "archived"}};
    }
    void eachSelectionAsksForItsOwnList()
    {
        QFETCH(int, type);
        QFETCH(QString, uuid);
        QFETCH(QJsonObject, filter);
        list->handleSidebarSelection(static_cast<K::SidebarSelectionType>(type), uuid, "primary", "T");
        QVERIFY(listed());
        // The last request is the one made by this selection, whatever was asked before it.
        const ListRequest request = fake->core->listRequests().last();
        QCOMPARE(request.action, QString("list_native"));
        QCOMPARE(request.vault, QString("primary"));
        // The whole object is compared, so a key too many fails as well as one missing. For the
        // favorites the full data is filter "favorites", sort_option 0 and an empty url.
        QJsonObject expected = filter;
        expected.insert("sort_option", 0);
        expected.insert("url", "");
        QCOMPARE(request.data, expected);
    }

    void aSearchAsksWithItsTextAndOptions()
    {
        // Set before the search, since the value goes out with the request as "options".
        preferences->setSearchOptions(2);
        list->handleSidebarSelection(K::SidebarSelection_Favorites, "", "", "Favorites");
        QVERIFY(listed());
        // The text changes the action from list_native to search_native but keeps the sidebar's
        // filter, so the search stays within the favorites.
        list->handleSearchFieldTextChanged("mail");
        QVERIFY(listed());
        const ListRequest request = fake->core->listRequests().last();
        QCOMPARE(request.action, QString("search_native"));
        QCOMPARE(request.data.value("search_text").toString(), QString("mail"));
        QCOMPARE(request.data.value("options").toInt(), 2);
        QCOMPARE(request.data.value("filter").toString(), QString("favorites"));
        // Emptying the field goes back to a plain listing instead of a search for nothing.
        list->handleSearchFieldTextChanged("");
        QVERIFY(listed());
        QCOMPARE(fake->core->listRequests().last().action, QString("list_native"));
    }

    void breachedItemsOfAllVaultsAreAskedForOnce()
    {
        // Has to be set before the selection, because the next request uses it up: that one asks
        // "all", the flag is off once the reply is shown, and the reload after it asks "primary"
        // again.
        list->setShowAllBreachItems(true);
        list->handleSidebarSelection(K::SidebarSelection_Audit, "breached", "", "Breached");
        QVERIFY(listed());
        QCOMPARE(fake->core->listRequests().last().vault, QString("all"));
        QVERIFY(!list->showAllBreachItems());
        list->fetchItemsAndReload(K::None);
        QVERIFY(listed());
        QCOMPARE(fake->core->listRequests().last().vault, QString("primary"));
    }

    void onlyTheNewestReplyIsShown()
    {
        // The two texts get different rows, three for "i" and one for "it", so a late reply that
        // slipped through would be seen in the titles.
        fake->core->listReply([](const ListRequest& request) {
            const QString text = request.data.value("search_text").toString();
            return rows(text == "i" ? QStringList{"ice", "iron", "item"} : QStringList{"item"});
        });
        // Holds back the reply to "i" until release(). It is set before the text is typed, or the
        // reply could get through first.
        fake->core->holdSearch("i");
        QSignalSpy loading(list.get(), &MainListModel::loadingChanged);
        list->handleSearchFieldTextChanged("i");
        list->handleSearchFieldTextChanged("it");
        // Succeeds although "i" is still unanswered: loading follows the newest request, not the
        // number of open ones.
        QVERIFY(listed());
        QCOMPARE(shownTitles(), QStringList{"item"});
        fake->core->release("i");
        // The worker ends here, but its result may still be queued for this thread. The short wait
        // runs the event loop so that a stale reply has its chance to do damage before the rows
        // are compared again.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QCOMPARE(shownTitles(), QStringList{"item"});
        // Two changes for two requests: on with "i" and off with the reply to "it". Neither the
        // second request nor the late reply may add one.
        QCOMPARE(loading.count(), 2);
        // A changed search text selects its first row.
        QCOMPARE(list->selectedCount(), 1);
    }

    void aLockedVaultIsNotAskedAndItsListGoes()
    {
        showAll({"alpha", "beta"});
        // Row 1 is "beta", the selection looked for again at the end of the test.
        list->selectIndex(1);
        QSignalSpy detail(list.get(), &MainListModel::showDetailForItemMeta);
        primary->setState(K::VaultState_Locked);
        const int asked = fake->core->listRequests().size();
        // Emitted by hand to make the list load again while the vault is locked. The count was
        // taken just before, so a single request to the core would show.
        emit vaults->activeVaultUUIDChanged("primary");
        QCOMPARE(fake->core->listRequests().size(), asked);
        QVERIFY(shownTitles().isEmpty());
        QCOMPARE(list->selectedCount(), 0);
        // An invalid item as the last thing sent means the detail page is told to show nothing.
        QVERIFY(!detail.last().first().isValid());
        // After the unlock the remembered selection comes back.
        primary->setState(K::VaultState_Ready);
        // The rows went with the lock, so they are asked for anew. The reply set by showAll still
        // holds, and "beta" is selected again without another selectIndex.
        fake->inject("reload", "master");
        QVERIFY(listed());
        QCOMPARE(list->getSelectedItemMetas().size(), 1);
        QCOMPARE(list->getSelectedItemMetas().first().toMap().value("title").toString(), QString("beta"));
    }

    void coreEventsPatchTheShownRows()
    {
        showAll({"alpha", "beta", "gamma"});
        QSignalSpy empty(list.get(), &MainListModel::reloadEmptyIndicator);
        // Compared at the end of the test: the events in between have to change the rows by
        // patching alone, without asking the core again.
        const int asked = fake->core->listRequests().size();

        fake->inject("trashed", "item", {{"item_meta_list", QJsonArray{eventRow("beta")}}});
        QCOMPARE(shownTitles(), (QStringList{"alpha", "gamma"}));
        // The new row goes to its sorted place between "alpha" and "gamma", not to the end, and
        // becomes the selected one.
        fake->inject("item_added", "item", eventRow("delta"));
        QCOMPARE(shownTitles(), (QStringList{"alpha", "delta", "gamma"}));
        QCOMPARE(list->getSelectedItemMetas().first().toMap().value("title").toString(), QString("delta"));
        // The id stays "u-alpha" while the title becomes "omega", so the same row moves from the
        // front to the end. Nothing is added and nothing is left behind.
        QJsonObject renamed = eventRow("alpha");
        renamed.insert("title", "omega");
        fake->inject("itemchanged", "item", renamed);
        QCOMPARE(shownTitles(), (QStringList{"delta", "gamma", "omega"}));
        // A change of an item this view does not show brings nothing in.
        fake->inject("itemchanged", "item", eventRow("stranger"));
        QCOMPARE(shownTitles(), (QStringList{"delta", "gamma", "omega"}));
        // The row inside has the id of the shown "gamma", but the event belongs to kOther, so it
        // stays. The same event for "primary" then removes it.
        fake->inject("item_deleted", "item", movedAway("gamma", kOther), kOther);
        QCOMPARE(shownTitles().size(), 3);
        fake->inject("item_deleted", "item", movedAway("gamma", "primary"));
        QCOMPARE(shownTitles(), (QStringList{"delta", "omega"}));
        // Four of the events change the rows: the trashing, the addition, the rename and the
        // deletion in "primary". The check is a lower bound because further signals do no harm.
        QVERIFY(empty.count() >= 4);
        QCOMPARE(fake->core->listRequests().size(), asked);
    }

    // An item changed elsewhere (the assistant, a sync) does not join the selection: the window's
    // one selected item stays the only one, and an added item becomes the only one.
    void patchesLeaveOneSelectedItem()
    {
        showAll({"alpha", "beta", "gamma"});
        const auto selectedTitles = [this] {
            QStringList titles;
            for (const QVariant& meta : list->getSelectedItemMetas())
                titles << meta.toMap().value("title").toString();
            return titles;
        };
        list->selectIndex(0);
        QCOMPARE(selectedTitles(), QStringList{"alpha"});
        // The change reaches a row next to the selected one. It has to be patched in place without
        // being selected, while the later addition of "delta" does take the selection over.
        QJsonObject renamed = eventRow("beta");
        renamed.insert("title", "bravo");
        fake->inject("itemchanged", "item", renamed);
        QCOMPARE(shownTitles(), (QStringList{"alpha", "bravo", "gamma"}));
        QCOMPARE(selectedTitles(), QStringList{"alpha"});
        // The selected item itself changed stays selected.
        QJsonObject alpha = eventRow("alpha");
        alpha.insert("subtitle", "new");
        fake->inject("itemchanged", "item", alpha);
        QCOMPARE(selectedTitles(), QStringList{"alpha"});
        fake->inject("item_added", "item", eventRow("delta"));
        QCOMPARE(selectedTitles(), QStringList{"delta"});
    }

    void aSearchListsAgainInsteadOfPatching()
    {
        showAll({"alpha", "beta"});
        list->handleSearchFieldTextChanged("a");
        QVERIFY(listed());
        const int asked = fake->core->listRequests().size();
        fake->inject("trashed", "item", {{"item_meta_list", QJsonArray{eventRow("beta")}}});
        // The event is answered with exactly one new request, which may start a little later,
        // hence the retry. The titles are not compared because the canned reply still lists
        // "beta".
        QTRY_COMPARE(fake->core->listRequests().size(), asked + 1);
        QVERIFY(listed());
    }

    void categoryMembershipIsByWholeKey_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("added");
        // The selected key "login,note" is two categories joined by a comma, and "note" is one
        // whole part of it.
        QTest::newRow("a key of the merged view") << "note" << true;
        // "log" lies inside "login", and an empty text lies inside every text. A plain search in
        // the joined key would let both in, so the parts have to be compared whole.
        QTest::newRow("part of a key") << "log" << false;
        QTest::newRow("no category") << "" << false;
    }
    void categoryMembershipIsByWholeKey()
    {
        QFETCH(QString, category);
        QFETCH(bool, added);
        // The listing holds only "alpha", so "new" can come from the event alone.
        fake->core->listReply([](const ListRequest&) { return rows({"alpha"}); });
        list->handleSidebarSelection(K::SidebarSelection_Categories, "login,note", "primary", "Logins");
        QVERIFY(listed());
        fake->inject("item_added", "item", eventRow("new", category));
        QCOMPARE(shownTitles().contains("new"), added);
    }

    // The picture behind an empty-state address is a shape on a clear ground, not a filled block.
    static bool isDrawing(const QString& url)
    {
        // Qt Test runs only slots without parameters as tests, so this helper can stand among
        // them.
        const QString prefix = "qrc:/images/emptystate/";
        if (!url.startsWith(prefix))
            return false;
        // The picture is read from the folder named at build time, not from the resources: what
        // follows the prefix in the address is the path below that folder.
        const QImage picture(QStringLiteral(KELVRA_EMPTY_STATE_DIR) + url.mid(prefix.size()));
        // A file that cannot be read fails here, and so does one whose top left corner is not
        // fully clear.
        if (picture.isNull() || qAlpha(picture.pixel(0, 0)) != 0)
            return false;
        QRect shape;
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 128) {
                    // Grows the box around the inked pixels. It starts as a null rectangle, and
                    // uniting that with the first pixel gives the pixel itself.
                    shape |= QRect(x, y, 1, 1);
                    ++inked;
                }
        // The ink must fill less than 85 percent of its own box. With a 10 by 10 box the limit is
        // 85, so 84 pixels pass and a full block of 100 fails. A wholly clear picture fails on the
        // first condition.
        return inked > 0 && inked < shape.width() * shape.height() * 85 / 100;
    }

    void emptyStatesTellWhatWouldBeThere_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("image");
        QTest::newRow("all") << int(K::SidebarSelection_AllItems) << ""
                             << "All the items of each category combined will appear here."
                             << "empty_state_neutral";
        QTest::newRow("identity") << int(K::SidebarSelection_Categories) << "identity"
                                  << "Save your identities here by using the + button."
                                  << "empty_state_neutral";
        // A category key without a text of its own gets the general sentence with the title of the
        // selection put in, here "Title".
        QTest::newRow("own category") << int(K::SidebarSelection_Categories) << "c-1"
                                      << "It looks like a little empty here! Add your first \"Title\" item using the + "
                                         "button"
                                      << "empty_state_neutral";
        QTest::newRow("tag") << int(K::SidebarSelection_Folders) << "t-1"
                             << "The items tagged as Title will appear here."
                             << "empty_state_neutral";
        QTest::newRow("weak") << int(K::SidebarSelection_Audit) << "weak"
                              << "No weak passwords"
                              << "empty_like";
        QTest::newRow("no 2FA sites") << int(K::SidebarSelection_Audit) << "twoFA"
                                      << "None of your accounts currently support 2FA"
                                      << "no-twoFA";
        QTest::newRow("identical without items") << int(K::SidebarSelection_Audit) << "identical"
                                                 << "No identical passwords"
                                                 << "empty_like";
        QTest::newRow("trash") << int(K::SidebarSelection_Trash) << ""
                               << "Nothing in Trash"
                               << "empty_state_neutral";
    }
    void emptyStatesTellWhatWouldBeThere()
    {
        QFETCH(int, type);
        QFETCH(QString, uuid);
        QFETCH(QString, text);
        QFETCH(QString, image);
        // The count is refused, and each row still has to come out with its own text.
        fake->core->reply("item/count", coreRefusal());
        list->handleSidebarSelection(static_cast<K::SidebarSelectionType>(type), uuid, "primary", "Title");
        QVERIFY(listed());
        const QVariantMap info = list->emptyIndicatorInfo();
        QCOMPARE(info.value("text").toString(), text);
        // Only part of the address is compared, since it also names the theme.
        QVERIFY2(info.value("icon").toString().contains(image), qPrintable(info.value("icon").toString()));
        QVERIFY2(isDrawing(info.value("icon").toString()), qPrintable(info.value("icon").toString()));
        // Its dark-theme twin too.
        const QString dark = info.value("icon").toString().replace("light", "dark");
        // The twin's address is the same one with "light" turned into "dark". An address without
        // "light" would have the same picture checked twice.
        QVERIFY2(isDrawing(dark), qPrintable(dark));
        // The search text decides the message at once, before the reply is in, and goes before the
        // text of whatever is selected.
        list->handleSearchFieldTextChanged("zzz");
        QVERIFY(isDrawing(list->emptyIndicatorInfo().value("icon").toString()));
        QCOMPARE(list->emptyIndicatorInfo().value("text").toString(), QString("No Match Found"));
    }

    void anEmptyTwoFactorListKeepsTheDetail()
    {
        QSignalSpy detail(list.get(), &MainListModel::showDetailForItemMeta);
        list->handleSidebarSelection(K::SidebarSelection_Audit, "twoFA", "", "2FA");
        QVERIFY(listed());
        // Counted after the first load, which may itself tell the detail page something. The
        // reload in this mode has to add no signal although the list is still empty.
        const int shown = detail.count();
        list->fetchItemsAndReload(K::ReloadWithPreserverDetailPage);
        QVERIFY(listed());
        QCOMPARE(detail.count(), shown);
    }

    void oneTimeCodesRefreshOnTheClocksHalfMinute()
    {
        clock.setNow(QDateTime::fromSecsSinceEpoch(1767268810)); // 10 s past a 30-second boundary
        fake->core->listReply([](const ListRequest&) { return rows({"otp"}); });
        list->handleSidebarSelection(K::SidebarSelection_TOTP, "", "", "Codes");
        QVERIFY(listed());
        QSignalSpy changed(list->listModel(), &QAbstractItemModel::dataChanged);
        // From 10 seconds past the boundary 20000 ms are left. After 19999 the refresh must not
        // have begun; the one millisecond after that starts it and updates the rows once.
        clock.advance(19999);
        QVERIFY(!list->totpRefreshRunning());
        clock.advance(1);
        QVERIFY(list->totpRefreshRunning());
        QCOMPARE(changed.count(), 1);
        // Stops the refresh within the call, before the reply for the new view has come.
        list->handleSidebarSelection(K::SidebarSelection_AllItems, "", "", "All");
        QVERIFY(!list->totpRefreshRunning());
        // Leaving before the boundary starts nothing.
        list->handleSidebarSelection(K::SidebarSelection_TOTP, "", "", "Codes");
        list->handleSidebarSelection(K::SidebarSelection_AllItems, "", "", "All");
        // A span of 30 seconds is sure to reach a boundary, so a start left over from the view
        // just quitted would show here.
        clock.advance(30000);
        QVERIFY(!list->totpRefreshRunning());
        QVERIFY(listed());
    }

    void longListsArriveInStepsAndPatchesWait()
    {
        QStringList titles;
        // The numbers are padded to three digits, item000 to item449, so that the order by text is
        // also the order by number.
        for (int i = 0; i < 450; ++i)
            titles << QString("item%1").arg(i, 3, 10, QChar('0'));
        fake->core->listReply([titles](const ListRequest&) { return rows(titles); });
        list->handleSidebarSelection(K::SidebarSelection_AllItems, "", "", "All");
        QVERIFY(listed());
        QSignalSpy finished(list->listModel(), &ItemListModel::reloadFinished);
        // Comes straight after listed(), with no wait for later steps of a long list. The count
        // must still be 450 less one at once, so the patch may neither miss its row nor lose the
        // rest.
        fake->inject("trashed", "item", {{"item_meta_list", QJsonArray{eventRow("item300")}}});
        QCOMPARE(list->proxyModel()->rowCount(), 449);
        QCOMPARE(list->getItems().size(), 449);
        QVERIFY(!shownTitles().contains("item300"));
        // Gives steps still pending time to run. They must not bring item300 back or add rows
        // twice, and the end of loading may be reported once at most, or not at all if it came
        // before the spy was made.
        QTest::qWait(300);
        QVERIFY(finished.count() <= 1);
        QCOMPARE(list->proxyModel()->rowCount(), 449);
    }
};

// Lets a shared runner start these tests. The waits process events, so the caller needs its
// application object by then. The result is 0 when all passed.
int runMainListModelTests(int argc, char** argv)
{
    MainListModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainListModel.moc"
