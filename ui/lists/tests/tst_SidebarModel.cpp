/*
 * Checks how the sidebar model turns the core's categories, tags and item counts into its tree,
 * and how it copes with replies that are late, refused or out of date. A reload fetches the lists
 * off the GUI thread, swaps them in, then asks for the counts of just those entries, and
 * fetchingCount(false) marks its end. The tests therefore wait on signals, not on the calls
 * themselves. The setup scripts a default reply for each command, and a test replaces the ones it
 * cares about before it triggers a fetch. List fetches are throttled by a clock that the tests
 * move by hand.
 */
#include "CoreCategory.h"
#include "CoreCounts.h"
#include "CoreFolder.h"
#include "CoreItem.h"
#include "CoreRefusal.h"
#include "CoreVault.h"
#include "ListFakes.h"

#include "FakeBridge.h"

#include "lists/main/MainListModel.h"
#include "lists/sidebar/SidebarModel.h"
#include "lists/vaults/VaultModel.h"

#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <vector>

namespace {

// The core's own categories come first, the user's second. "Zeta" is listed before "beta" on
// purpose, to show that the sidebar sorts the user's ones. The number of uncategorized items
// decides whether an extra entry appears: 2 shows it, 0 hides it.
QJsonObject categoriesReply(int uncategorized = 2)
{
    return CoreCategory::listed({QJsonObject{{"uuid", "login"}, {"title", "Logins"}, {"icon", "1"}},
                                 QJsonObject{{"uuid", "note"}, {"title", "Notes"}, {"icon", "2"}}},
                                {QJsonObject{{"uuid", "c-zeta"}, {"title", "Zeta"}, {"vault_uuid", "primary"}},
                                 QJsonObject{{"uuid", "c-beta"}, {"title", "beta"}, {"vault_uuid", "primary"}}},
                                uncategorized);
}

QJsonObject tag(const QString& uuid, const QString& title, const QJsonArray& children = {})
{
    return CoreFolder::node(
        {{"uuid", uuid}, {"title", title}, {"icon", "1008"}, {"vault_uuid", "primary"}, {"children", children}});
}

QJsonObject foldersReply(const QJsonArray& folders) { return {{"success", true}, {"folders", folders}}; }

// Out of order on both levels. "Work" before "home" is also what a sort by character code would
// give, so the expected "home", "Work" proves that case is ignored.
const QJsonArray kTags{tag("t-work", "Work", {tag("t-b", "b-sub"), tag("t-a", "A-sub")}), tag("t-home", "home")};

// The counts of the categories and folders the request names, as the core gives them.
QJsonObject countsReply(const QJsonObject& command, int all = 7)
{
    const QJsonObject asked = command.value("data").toObject();
    // Answers only for names that were asked for and have a count. Asked for "login" and "note",
    // it returns {"login": 3}; the missing "note" must then read as 0 in the sidebar.
    const auto named = [&asked](const char* key, const QJsonObject& counts) {
        QJsonObject answered;
        for (const QJsonValue& name : asked.value(key).toArray())
            if (counts.contains(name.toString()))
                answered.insert(name.toString(), counts.value(name.toString()));
        return answered;
    };
    return CoreCounts::counted(command, {{"allitems", all},
                                         {"favorites", 1},
                                         {"trash", 1},
                                         {"categories", named("categories", {{"login", 3}})},
                                         {"folders", named("folders", {{"t-work", 2}})},
                                         {"audit", QJsonObject{{"weak", 1},
                                                               {"olderthan", QJsonObject{{"old-3y", 4}}},
                                                               {"expiring", QJsonObject{{"expire-week", 1}}}}}});
}

// Returns a function rather than a fixed object because the answer depends on the names in each
// command. The number is captured by value, as the function is kept long after this call has
// returned.
ListFakeCore::Reply counts(int all = 7)
{
    return [all](const QJsonObject& command) { return countsReply(command, all); };
}

// Reads one key from each node as text, in tree order, so a number such as a depth of 2 comes out
// as "2" and a missing key as an empty string.
QStringList values(const QVariantList& nodes, const char* key)
{
    QStringList list;
    for (const QVariant& node : nodes)
        list << node.toMap().value(key).toString();
    return list;
}

} // namespace

class SidebarModelTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    // One test object runs the whole suite and init() does not reset the clock, so time carries
    // over from test to test. Rely on steps since a test's own first fetch, not on absolute times.
    ManualClock clock;
    std::unique_ptr<ListBridge> fake;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<SidebarModel> sidebar;
    // Kept as a member, unlike a local in init(), because one test builds a main list on the same
    // services.
    ListServices services;

    // A full reload is done when its item counts have answered: they are asked
    // for only after the fetched lists have replaced the old ones.
    bool fullReload()
    {
        // The spy has to exist before the fetch starts, or an early signal would be missed.
        QSignalSpy fetching(sidebar.get(), &SidebarModel::fetchingCount);
        sidebar->fetchAndReloadAll();
        // The last signal must be false: a true one only says that a count is under way. The
        // emptiness check comes first because last() needs at least one entry. Returns false after
        // ten seconds without an end.
        return QTest::qWaitFor([&] { return !fetching.isEmpty() && !fetching.last().first().toBool(); }, 10000);
    }

private slots:
    void init()
    {
        fake = std::make_unique<ListBridge>();
        preferences = std::make_unique<Preferences>(folder.path());
        // The preferences folder is shared by the whole suite and a later test turns the search
        // setting off, so both settings are set again for each test.
        preferences->setShowCountInSidebar(true);
        preferences->setSearchDefaultToAll(true);
        primary = std::make_unique<PrimaryVault>(preferences.get());
        services = ListServices();
        services.bridge = &fake->bridge;
        services.events = &fake->events;
        services.preferences = preferences.get();
        services.primaryVault = primary.get();
        services.clock = &clock;
        vaults = std::make_unique<VaultModel>(services);
        fake->core->reply("master/get_all_vaults",
                          QJsonObject{{"success", true},
                                      {"vaults", CoreVault::rows(QJsonArray{QJsonObject{{"vault_uuid", "primary"}}})}});
        vaults->refresh();
        sidebar = std::make_unique<SidebarModel>(services, vaults.get());
        // These can come after the sidebar is made, because making it sends nothing; the first
        // test below relies on that. They must be in place before a test's first fetch.
        fake->core->reply("template/get_categories", categoriesReply());
        fake->core->reply("folder/list", foldersReply(kTags));
        fake->core->reply("item/all_count", counts());
        // The search total of 2 differs from the 7 of the plain count, so a test can tell which
        // command filled the counts.
        fake->core->reply("item/search_count", counts(2));
    }
    void cleanup()
    {
        sidebar.reset();
        // Pool tasks may still be waiting for an answer from the fake core, which the next init()
        // replaces.
        QThreadPool::globalInstance()->waitForDone();
    }

    void nothingIsKnownBeforeTheFirstFetch()
    {
        QVERIFY(sidebar->getCategories().isEmpty());
        QVERIFY(sidebar->getFolders().isEmpty());
        QCOMPARE(sidebar->getCount(1, "allitems"), 0);
        QCOMPARE(sidebar->getCount(4, "folders"), 0);
        // With the vault locked, a reload must send no command at all.
        primary->setState(KelvraEnum::VaultState_Locked);
        sidebar->fetchAndReloadAll();
        // Nothing signals that a command was not sent, so the test leaves time for a wrong one to
        // show up.
        QTest::qWait(100);
        QVERIFY(fake->core->commands().size() == 1); // only the vault list of init()
    }

    void aFullReloadBuildsTheTreeAndItsCounts()
    {
        QSignalSpy reloads(sidebar.get(), &SidebarModel::reload);
        QSignalSpy foldersOnly(sidebar.get(), &SidebarModel::reloadFoldersOnly);
        QSignalSpy fetching(sidebar.get(), &SidebarModel::fetchingCount);
        sidebar->fetchAndReloadAll();
        // The lists are fetched off the GUI thread and replace the old ones only here.
        QVERIFY(sidebar->reloadPending());
        QVERIFY(sidebar->getCategories().isEmpty());
        // One count gives two signals, at its start and at its end, so the second means the whole
        // reload is done.
        QTRY_COMPARE_WITH_TIMEOUT(fetching.count(), 2, 10000);

        // The core's own categories keep the order of the reply, the user's follow sorted without
        // regard to case, and "uncategorized" is last.
        QCOMPARE(values(sidebar->getCategories(), "uuid"),
                 (QStringList{"login", "note", "c-beta", "c-zeta", "uncategorized"}));
        QCOMPARE(values(sidebar->getCategories(), "title").last(), QString("Uncategorized"));
        QCOMPARE(values(sidebar->getFolders(), "title"), (QStringList{"home", "Work"}));
        QCOMPARE(values(sidebar->getFolders("t-work"), "title"), (QStringList{"A-sub", "b-sub"}));
        QCOMPARE(values(sidebar->getFolders("t-work"), "depth"), (QStringList{"2", "2"}));
        QCOMPARE(sidebar->getFolders().last().toMap().value("hasChildren").toBool(), true);
        // The categories announce themselves through reload, the tags through their own signal,
        // once.
        QCOMPARE(reloads.first().first().toString(), QString("categories"));
        QCOMPARE(foldersOnly.count(), 1);
        QCOMPARE(fetching.count(), 2);

        // The count request must name the entries now in the tree, sub-tags included, with a
        // parent before its children. Built from older lists, it would ask for the wrong ones.
        const QJsonObject count = fake->core->commands("item/all_count").last();
        const QJsonObject data = count.value("data").toObject();
        QCOMPARE(count.value("vault_uuid").toString(), QString("primary"));
        QCOMPARE(data.value("categories").toArray(),
                 (QJsonArray{"login", "note", "c-beta", "c-zeta", "uncategorized"}));
        QCOMPARE(data.value("folders").toArray(), (QJsonArray{"t-home", "t-work", "t-a", "t-b"}));
        QCOMPARE(data.value("audit").toObject().value("olderthan").toArray().size(), 4);

        struct Expected {
            int type;
            const char* uuid;
            int count;
        };
        // "note" was asked for but not answered, so it reads as 0. "olderthan" is a group whose
        // counts sit one level down: "old-3y" gives 4 while the group itself gives 0.
        for (const Expected& e :
             {Expected{1, "allitems", 7}, Expected{2, "favorites", 1}, Expected{7, "trash", 1}, Expected{3, "login", 3},
              Expected{3, "note", 0}, Expected{4, "t-work", 2}, Expected{4, "folders", 2}, Expected{5, "weak", 1},
              Expected{5, "old-3y", 4}, Expected{5, "expire-week", 1}, Expected{5, "olderthan", 0}})
            QCOMPARE(sidebar->getCount(e.type, e.uuid), e.count);
        // The entry selected gets its own counting list.
        QTRY_VERIFY(!fake->core->listRequests().isEmpty());
        QVERIFY(fake->core->listRequests().last().data.value("SHOULD_COUNT").toBool());
    }

    void uncategorizedShowsOnlyWithItems()
    {
        // Same categories as in init(), but with no uncategorized items; the extra entry must then
        // be absent, not shown with 0.
        fake->core->reply("template/get_categories", categoriesReply(0));
        QVERIFY(fullReload());
        QVERIFY(!values(sidebar->getCategories(), "uuid").contains("uncategorized"));
    }

    void listFetchesAreThrottled()
    {
        QVERIFY(fullReload());
        QCOMPARE(fake->core->commands("template/get_categories").size(), 1);
        // One short of the limit: at 999 after the first fetch the lists are not fetched again,
        // and one more step, making 1000, lets the next fetch through. The reload still ends in
        // both cases, since the counts are not held back.
        clock.advance(999);
        QVERIFY(fullReload());
        QCOMPARE(fake->core->commands("template/get_categories").size(), 1);
        QCOMPARE(fake->core->commands("folder/list").size(), 1);
        clock.advance(1);
        QVERIFY(fullReload());
        QCOMPARE(fake->core->commands("template/get_categories").size(), 2);
        // A category event forces its fetch.
        fake->inject(
            "category_added", "category",
            CoreCategory::own({{"uuid", "c-new"}, {"title", "New"}, {"vault_uuid", "primary"}, {"updated_at", 0}}));
        // The clock has not moved since the last fetch, so only a forced one can make this 3.
        // There is no wait either: the command must have gone out by the time inject() returns.
        QCOMPARE(fake->core->commands("template/get_categories").size(), 3);
    }

    // A vault switched to right after a fetch still gets its own categories and
    // tags, and its counts are asked for them rather than the previous vault's.
    void anotherVaultFetchesItsOwnListsAtOnce()
    {
        QVERIFY(fullReload());
        // Far less than the 1000 that would let the same vault fetch again, so a second fetch can
        // only come from the change of vault.
        clock.advance(10);
        fake->core->reply("folder/list", foldersReply(QJsonArray{tag("t-other", "Other")}));
        QSignalSpy fetching(sidebar.get(), &SidebarModel::fetchingCount);
        vaults->setActiveVaultUUID("all");
        QVERIFY(QTest::qWaitFor([&] { return !fetching.isEmpty() && !fetching.last().first().toBool(); }, 10000));
        // One fetch for each vault: the second was neither throttled nor sent twice.
        QCOMPARE(fake->core->commands("template/get_categories").size(), 2);
        QCOMPARE(fake->core->commands("folder/list").size(), 2);
        QCOMPARE(fake->core->commands("folder/list").last().value("vault_uuid").toString(), QString("all"));
        QCOMPARE(values(sidebar->getFolders(), "uuid"), QStringList{"t-other"});
        const QJsonObject counted = fake->core->commands("item/all_count").last();
        QCOMPARE(counted.value("vault_uuid").toString(), QString("all"));
        QCOMPARE(counted.value("data").toObject().value("folders").toArray(), QJsonArray{"t-other"});
    }

    // A fetch of the lists started before a change of vault may answer after the
    // new vault's own: the new vault keeps its own categories, tags and counts.
    void aLateFetchOfThePreviousVaultChangesNothing()
    {
        // Starts with no permits, so the first acquire() blocks. It is shared because the reply
        // function stays in the fake core after this test's locals are gone.
        auto gate = std::make_shared<QSemaphore>();
        // A failed check returns early from the test. Without this release the blocked reply would
        // never finish and cleanup() would wait for it forever. After a normal run it only adds an
        // unused permit.
        const auto opened = qScopeGuard([gate] { gate->release(); });
        fake->core->reply("template/get_categories", [gate](const QJsonObject& command) {
            QJsonObject reply = categoriesReply();
            // Only the request of the previous vault is held up; the one for "all" answers at once
            // with a category of its own, so the two results can be told apart.
            if (command.value("vault_uuid").toString() != "all") {
                gate->acquire();
                return reply;
            }
            reply.insert("categories-custom", QJsonArray{CoreCategory::own({{"uuid", "c-all"}, {"title", "All"}})});
            return reply;
        });
        fake->core->reply("folder/list", [](const QJsonObject& command) {
            return foldersReply(command.value("vault_uuid").toString() == "all" ? QJsonArray{tag("t-other", "Other")}
                                                                                : kTags);
        });
        QSignalSpy fetching(sidebar.get(), &SidebarModel::fetchingCount);
        const auto counted = [&] {
            return QTest::qWaitFor([&] { return !fetching.isEmpty() && !fetching.last().first().toBool(); }, 10000);
        };
        // The order makes the race: the first vault's fetch is under way and stuck when the vault
        // changes.
        sidebar->fetchAndReloadAll();
        vaults->setActiveVaultUUID("all");
        QVERIFY(counted());
        // Shows that the old fetch is still out although the new vault has its lists and counts.
        QVERIFY(sidebar->reloadPending());
        // Emptied so that a count started by the late answer can be noticed below.
        fetching.clear();
        gate->release();
        QTRY_VERIFY_WITH_TIMEOUT(!sidebar->reloadPending(), 10000);
        // The late answer may or may not set off another count. If it does, the test waits for its
        // end, so that the last request checked below is really the final one.
        if (!fetching.isEmpty())
            QVERIFY(counted());
        QCOMPARE(values(sidebar->getCategories(), "uuid"), (QStringList{"login", "note", "c-all", "uncategorized"}));
        QCOMPARE(values(sidebar->getFolders(), "uuid"), QStringList{"t-other"});
        const QJsonObject asked = fake->core->commands("item/all_count").last().value("data").toObject();
        QCOMPARE(asked.value("categories").toArray(), (QJsonArray{"login", "note", "c-all", "uncategorized"}));
        QCOMPARE(asked.value("folders").toArray(), QJsonArray{"t-other"});
    }

    // The sidebar handles an unlock's reload and a change of vault before the
    // main list does (it is made first), yet the list is asked first: the core
    // serves one command at a time, and the rows are what the user waits for.
    void theMainListIsAskedBeforeTheSidebar()
    {
        // Made after the sidebar, so it hears of the shared events second. That is the harder
        // order for it to be asked first.
        MainListModel list(services, vaults.get());
        primary->setState(KelvraEnum::VaultState_Ready);
        // Tells the sidebar's list requests from the main list's: only the sidebar's carry
        // SHOULD_COUNT.
        auto counting = [&] {
            for (const ListRequest& request : fake->core->listRequests())
                if (request.data.contains("SHOULD_COUNT"))
                    return true;
            return false;
        };
        const std::vector<std::pair<const char*, std::function<void()>>> triggers = {
            {"reload", [&] { fake->inject("reload", "master"); }},
            {"vault change", [&] { vaults->setActiveVaultUUID("all"); }},
        };
        for (const auto& [name, trigger] : triggers) {
            // Each trigger starts from rest: running tasks finish, the short wait delivers their
            // results to the models, and the record of commands is emptied.
            QThreadPool::globalInstance()->waitForDone();
            QTest::qWait(50);
            fake->core->clear();
            trigger();
            // Whatever was asked while the event was handled has reached the core.
            QThreadPool::globalInstance()->waitForDone();
            // Up to here no events have been processed since the trigger, so the single request is
            // the main list's. The name in the checks below says which trigger failed.
            QCOMPARE(fake->core->listRequests().size(), 1);
            QVERIFY2(!counting(), name);
            QVERIFY2(fake->core->commands("template/get_categories").isEmpty(), name);
            // This wait runs the event loop, and only then may the sidebar's own requests follow.
            QTRY_VERIFY2(counting(), name);
            QCOMPARE(fake->core->listRequests().first().data.contains("SHOULD_COUNT"), false);
        }
    }

    void tagsAddedInQuickSuccessionAllAppear()
    {
        QVERIFY(fullReload());
        // Shown before: an audit group, whose headers go once the new tag is selected.
        sidebar->sidebarItemSelected(KelvraEnum::SidebarSelection_Audit, "weak", "", "Weak");
        QSignalSpy added(sidebar.get(), &SidebarModel::folderAdded);
        QSignalSpy selected(sidebar.get(), &SidebarModel::itemSelected);
        // A copy that grows by one tag per round. The reply is replaced before the event is
        // injected, because the event makes the sidebar fetch the tags again.
        QJsonArray tags = kTags;
        for (const char* uuid : {"t-new1", "t-new2"}) {
            tags.append(tag(uuid, QString("New %1").arg(uuid)));
            fake->core->reply("folder/list", foldersReply(tags));
            fake->inject(
                "folder_added", "folder",
                {{"uuid", uuid}, {"parent_uuid", ""}, {"parent_vault_uuid", "primary"}, {"title", uuid}, {"icon", ""}});
        }
        // The clock stands still throughout, so the second tag appears only if its event gets past
        // the throttle.
        QCOMPARE(added.count(), 2);
        QCOMPARE(added.at(1).at(3).toMap().value("uuid").toString(), QString("t-new2"));
        // Matches the new tag's place among its sorted siblings, counted from 0: home, New t-new1,
        // New t-new2, Work.
        QCOMPARE(added.at(1).at(2).toInt(), 2);
        QCOMPARE(sidebar->selectedUUID(), QString("t-new2"));
        QCOMPARE(sidebar->selectedType(), int(KelvraEnum::SidebarSelection_Folders));
        // The title comes from the fetched list; the event itself carried just "t-new2".
        QCOMPARE(sidebar->selectedTitle(), QString("New t-new2"));
        // The list follows to the new tag of its vault.
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.last().at(1).toString(), QString("t-new2"));
        QCOMPARE(selected.last().at(2).toString(), QString("primary"));
        // The two top-level tags of kTags and the two new ones.
        QCOMPARE(sidebar->getFolders().size(), 4);
    }

    void failedFetchesEmptyTheListsAndSaySo()
    {
        QVERIFY(fullReload());
        fake->core->reply("template/get_categories", coreRefusal());
        fake->core->reply("folder/list", coreRefusal());
        fake->core->reply("item/all_count", coreRefusal());
        // Enough to let the lists be fetched again; without it the refusals would not be met and
        // the old lists would stay.
        clock.advance(1000);
        QSignalSpy reloads(sidebar.get(), &SidebarModel::reload);
        QSignalSpy fetching(sidebar.get(), &SidebarModel::fetchingCount);
        sidebar->fetchAndReloadAll();
        QTRY_COMPARE_WITH_TIMEOUT(fetching.count(), 2, 10000);
        QCOMPARE(fetching.last().first().toBool(), false);
        // The old entries must go: keeping them would show lists that the core no longer confirms.
        QVERIFY(sidebar->getCategories().isEmpty());
        QVERIFY(sidebar->getFolders().isEmpty());
        QCOMPARE(reloads.first().first().toString(), QString("categories"));
        QCOMPARE(sidebar->getCount(1, "allitems"), 0);
        // The failed fetch did not hold back the next one.
        fake->core->reply("template/get_categories", categoriesReply());
        fake->core->reply("item/all_count", counts());
        // The clock has not moved since the refusals, so this fetch succeeds only if a failed one
        // does not start the throttle.
        QVERIFY(fullReload());
        // Two of the core's own, two of the user's, and "uncategorized".
        QCOMPARE(sidebar->getCategories().size(), 5);
        QCOMPARE(sidebar->getCount(1, "allitems"), 7);
    }

    void onlyTheNewestCountReplyCounts()
    {
        int calls = 0;
        fake->core->reply("item/all_count", [&calls](const QJsonObject& command) {
            // The first request answers last.
            if (++calls == 1)
                QThread::msleep(500);
            return countsReply(command, calls == 1 ? 100 : 5);
        });
        QSignalSpy counted(sidebar.get(), &SidebarModel::reloadCount);
        QSignalSpy fetching(sidebar.get(), &SidebarModel::fetchingCount);
        sidebar->fetchAndReloadItemCounts();
        sidebar->fetchAndReloadItemCounts();
        // Two signals for each of the two requests, so both replies are in before the result is
        // checked.
        QTRY_COMPARE_WITH_TIMEOUT(fetching.count(), 4, 10000);
        // Two requests but one update: the reply to the older request is dropped, since a newer
        // one had been made by the time it came.
        QCOMPARE(counted.count(), 1);
        QCOMPARE(sidebar->getCount(1, "allitems"), 5);
    }

    void selectingAgainChangesNothing()
    {
        QSignalSpy selected(sidebar.get(), &SidebarModel::itemSelected);
        QSignalSpy titles(sidebar.get(), &SidebarModel::selectedTitleChanged);
        sidebar->sidebarItemSelected(3, "login", "primary", "Logins");
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).value<KelvraEnum::SidebarSelectionType>(),
                 KelvraEnum::SidebarSelection_Categories);
        // Same type, uuid and vault, only the title differs. That counts as the same selection, so
        // neither signal is sent again and the first title stays.
        sidebar->sidebarItemSelected(3, "login", "primary", "Other title");
        QCOMPARE(selected.count(), 1);
        QCOMPARE(titles.count(), 1);
        QCOMPARE(sidebar->selectedTitle(), QString("Logins"));
    }

    void aSearchMovesTheSelectionToAllItemsWhenSet_data()
    {
        QTest::addColumn<bool>("searchAll");
        QTest::addColumn<int>("typeAfter");
        // The selection starts on a category, type 3. With the setting on, typing moves it to all
        // items, type 1; with it off, it stays.
        QTest::newRow("search everything") << true << 1;
        QTest::newRow("search the selection") << false << 3;
    }
    void aSearchMovesTheSelectionToAllItemsWhenSet()
    {
        QFETCH(bool, searchAll);
        QFETCH(int, typeAfter);
        preferences->setSearchDefaultToAll(searchAll);
        sidebar->sidebarItemSelected(3, "login", "primary", "Logins");
        QSignalSpy moved(sidebar.get(), &SidebarModel::selectionMovedToAllItems);
        QSignalSpy counted(sidebar.get(), &SidebarModel::reloadCount);
        sidebar->handleSearchFieldTextChanged("mail", 1);
        QCOMPARE(sidebar->selectedType(), typeAfter);
        QCOMPARE(moved.count(), searchAll ? 1 : 0);
        // The title stays that of the category, even in the row where the selection itself has
        // moved.
        QCOMPARE(sidebar->selectedTitle(), QString("Logins"));
        QVERIFY(counted.wait(10000));
        const QJsonObject search = fake->core->commands("item/search_count").last().value("data").toObject();
        QCOMPARE(search.value("search_text").toString(), QString("mail"));
        // 2 is the total of the search reply, so the counts shown are those of the search and not
        // the 7 of the plain count.
        QCOMPARE(sidebar->getCount(1, "allitems"), 2);
    }

    // After a change of vault the counts wait while the main list loads its
    // rows: they read every record again, and both at once made the peak.
    void aChangeOfVaultCountsOnceTheListHoldsItsRows()
    {
        QFETCH(bool, listLoading);
        sidebar->handleListLoading(listLoading);
        QSignalSpy fetching(sidebar.get(), &SidebarModel::fetchingCount);
        // Both handlers are called directly, so the test needs no main list and no real change of
        // vault to set the order of events.
        sidebar->handleActiveVaultChanged();
        const auto counted = [&] {
            return QTest::qWaitFor([&] { return !fetching.isEmpty() && !fetching.last().first().toBool(); }, 5000);
        };
        if (listLoading) {
            // Leaves time for a count that was wrongly sent at once to show up.
            QTest::qWait(300);
            QVERIFY(fake->core->commands("item/all_count").isEmpty());
            // The end of loading is what lets the held count go; nothing else asks for it here.
            sidebar->handleListLoading(false);
        }
        QVERIFY(counted());
        // The change of vault is counted once in both rows, whether it was held back or not.
        QCOMPARE(fake->core->commands("item/all_count").size(), 1);
        QCOMPARE(sidebar->getCount(1, "allitems"), 7);
    }
    void aChangeOfVaultCountsOnceTheListHoldsItsRows_data()
    {
        QTest::addColumn<bool>("listLoading");
        QTest::newRow("list idle") << false;
        QTest::newRow("list loading") << true;
    }

    void itemEventsOfAnotherVaultChangeNothing()
    {
        QVERIFY(fullReload());
        const int before = fake->core->commands("item/all_count").size();
        // The last argument is the vault the event belongs to, here one that is not shown.
        fake->inject("trashed", "item", {{"item_meta_list", QJsonArray{CoreItem::meta({{"uuid", "i1"}})}}},
                     "9b4e28ba-2fa1-4d2c-883f-0016d3cca427");
        QTest::qWait(200);
        QCOMPARE(fake->core->commands("item/all_count").size(), before);
        QSignalSpy counted(sidebar.get(), &SidebarModel::reloadCount);
        // The same event for the vault shown does bring one new count, which proves that the first
        // was ignored for its vault and not for its content.
        fake->inject("trashed", "item", {{"item_meta_list", QJsonArray{CoreItem::meta({{"uuid", "i1"}})}}}, "primary");
        QVERIFY(counted.wait(10000));
        QCOMPARE(fake->core->commands("item/all_count").size(), before + 1);
    }

    void aTagCountsItsOwnItemsBeforeItGoes()
    {
        QVERIFY(fullReload());
        // Answers by the tag named in the request: one row for "t-home", none for others.
        fake->core->listReply([](const ListRequest& request) {
            Kelvra::NativeListResult result;
            if (request.data.value("uuid").toString() == "t-home")
                result.rows.push_back(listRow("i-1", "Mail"));
            return result;
        });
        // Another entry is selected; the tag asked about is what counts.
        sidebar->sidebarItemSelected(4, "t-work", "primary", "Work");
        // The selected "t-work" has no rows, so a check that listed the selection instead of the
        // tag asked about would find nothing here.
        QVERIFY(sidebar->folderContainsChild("t-home"));
        QVERIFY(sidebar->folderContainsChild("t-work")); // no items, but sub-tags
        fake->core->listReply([](const ListRequest&) { return Kelvra::NativeListResult(); });
        // Neither rows nor sub-tags are left, which is the one case here that gives false.
        QVERIFY(!sidebar->folderContainsChild("t-home"));
        // A refused listing proves nothing about the tag's items: ask first.
        fake->core->listReply([](const ListRequest&) {
            Kelvra::NativeListResult result;
            // A refused result has no rows either, so it would look like an empty tag if the error
            // flag were not checked first.
            result.error = true;
            result.errorMessage = "vault is locked";
            return result;
        });
        QVERIFY(sidebar->folderContainsChild("t-home"));
        // "t-a" is a sub-tag, so the search has to go below the top level. "t-" only begins the
        // uuids of tags and must not match.
        QVERIFY(sidebar->checkIfUuidExistsInCurrentVault("t-a"));
        QVERIFY(!sidebar->checkIfUuidExistsInCurrentVault("t-"));
    }

    void mergedTagsAreFoundByEachOfTheirUuids()
    {
        // One tag standing for two: its uuid holds both, joined by a comma, and either one must
        // find it.
        fake->core->reply("folder/list", foldersReply({tag("t-1,t-2", "Shared")}));
        QVERIFY(fullReload());
        QCOMPARE(sidebar->getFolderVariantForUUID("t-2").value("title").toString(), QString("Shared"));
        // Lookups compare whole uuids. A plain text search would find "t-" inside "t-1,t-2" and
        // "log" inside "login".
        QVERIFY(sidebar->getFolderVariantForUUID("t-").isEmpty());
        QVERIFY(sidebar->getCategoryVariantForUUID("log").isEmpty());
        QCOMPARE(sidebar->getCategoryVariantForUUID("login").value("title").toString(), QString("Logins"));
    }
};

// Like any use of qExec without QTEST_MAIN, this leaves the application object to the caller. It
// must exist beforehand, as the tests wait on the event loop for queued results.
int runSidebarModelTests(int argc, char** argv)
{
    SidebarModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SidebarModel.moc"
