/*
 * Drives MainListModel through its selection and bulk actions against a fake core, then checks
 * both the model's own state and the JSON commands the core received. Before each test, init
 * builds a new bridge, vault model and list; the test loads rows, selects some, calls an action
 * and reads the recorded command back through lastCommand. Replies are registered on the fake
 * before the call that needs them. Loads and many of the actions finish asynchronously, so tests
 * wait on loading, a signal or the recorded commands before they compare.
 */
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
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {

// Numbers are padded to three digits, so rows(5) yields item000 to item004 with uuids u-item000 to
// u-item004. With the padding, title order equals numeric order up to 1000 rows, which lets tests
// treat row 3 as u-item003.
Kelvra::NativeListResult rows(int count)
{
    Kelvra::NativeListResult result;
    for (int i = 0; i < count; ++i) {
        const std::string title = QString("item%1").arg(i, 3, 10, QChar('0')).toStdString();
        result.rows.push_back(listRow("u-" + title, title));
    }
    return result;
}

// Keeps order and length: an entry without a uuid becomes an empty string instead of being
// dropped, so a malformed entry still fails the comparison.
QStringList uuidsOf(const QJsonArray& metas)
{
    QStringList uuids;
    for (const QJsonValue& meta : metas)
        uuids << meta.toObject().value("uuid").toString();
    return uuids;
}

} // namespace

// Members are declared in order of dependency, because destruction runs in reverse and later
// objects hold pointers to earlier ones. The folder and the clock live as long as the test object
// and are shared by all tests, while init replaces the objects behind the pointers.
class SelectionActionsTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<ListBridge> fake;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<VaultModel> vaults;
    std::unique_ptr<MainListModel> list;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Loads the given number of rows through the "All Items" sidebar entry and returns once
    // loading has ended, so callers can use row indexes straight away.
    void show(int count)
    {
        // The count is captured by value because the fake keeps this handler after show has
        // returned.
        fake->core->listReply([count](const ListRequest&) { return rows(count); });
        list->handleSidebarSelection(KelvraEnum::SidebarSelection_AllItems, "", "", "All Items");
        QVERIFY(QTest::qWaitFor([this] { return !list->loading(); }, 10000));
        list->deselectAll();
    }
    // Gives an empty object if nothing was sent, since last() must not be called on an empty
    // vector; the caller's comparison then fails on a missing value.
    QJsonObject lastCommand(const QString& typeAction) const
    {
        const QVector<QJsonObject> sent = fake->core->commands(typeAction);
        return sent.isEmpty() ? QJsonObject() : sent.last();
    }

private slots:
    // Pins the locale so that results which depend on it do not vary with the machine running the
    // tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        fake = std::make_unique<ListBridge>();
        preferences = std::make_unique<Preferences>(folder.path());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        // The services carry plain pointers, so the objects behind them have to exist first and
        // outlive the models built from them.
        ListServices services;
        services.bridge = &fake->bridge;
        services.events = &fake->events;
        services.preferences = preferences.get();
        services.primaryVault = primary.get();
        services.clock = &clock;
        vaults = std::make_unique<VaultModel>(services);
        // Has to be in place before refresh asks for the vaults. The single uuid, "primary", is
        // the one the action tests later expect in their commands.
        fake->core->reply("master/get_all_vaults",
                          QJsonObject{{"success", true},
                                      {"vaults", CoreVault::rows(QJsonArray{QJsonObject{{"vault_uuid", "primary"}}})}});
        vaults->refresh();
        list = std::make_unique<MainListModel>(services, vaults.get());
        // Watches the proxy through the whole test and reports a broken model contract as a QtTest
        // failure.
        tester = std::make_unique<QAbstractItemModelTester>(list->proxyModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        fake->core->reply("item/get_first_field_value", coreRefusal());
    }
    void cleanup()
    {
        // The tester goes before the list whose proxy it observes. Waiting for the pool then lets
        // work still queued there end before the next init replaces the fake.
        tester.reset();
        list.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    void selectionOperationsCountWhatIsSelected()
    {
        show(10);
        QSignalSpy current(list.get(), &MainListModel::selectedIndexChanged);
        // Selecting -1 still emits the signal, with -1, but selects no row. The spy is read at
        // once, so the signal must arrive synchronously.
        list->selectIndex(-1);
        QCOMPARE(current.takeFirst().first().toInt(), -1);
        QCOMPARE(list->selectedCount(), 0);
        // The range is inclusive and may be given backwards: 7 to 3 covers rows 3, 4, 5, 6 and 7,
        // hence five. Toggling row 5 then leaves four.
        list->selectTill(7, 3);
        QCOMPARE(list->selectedCount(), 5);
        QVERIFY(list->isSelected(3) && list->isSelected(7) && !list->isSelected(8));
        list->toggleSelection(5);
        QCOMPARE(list->selectedCount(), 4);
        QVERIFY(!list->isSelected(5));
        // An index beyond the ten loaded rows counts as not selected.
        QVERIFY(!list->isSelected(42));
        list->deselectAll();
        QCOMPARE(list->selectedCount(), 4); // until the screen reports the change
        list->handleMainListSelectionChanged();
        QCOMPARE(list->selectedCount(), 0);
        // All ten titles, item000 to item009, start with this prefix, yet only the first match is
        // selected.
        list->setSelectionOnItemStartingWith("item00");
        QCOMPARE(list->getSelectedIndexes(), QVariantList{0});
    }

    // During a step-wise load select-all takes the rows the view has, so that
    // Delete right after it acts on them and not on an empty list.
    void selectAllDuringAStepWiseLoadSelectsTheShownRows()
    {
        fake->core->listReply([](const ListRequest&) { return rows(450); });
        list->handleSidebarSelection(KelvraEnum::SidebarSelection_AllItems, "", "", "All Items");
        // Waits for the first rows, not for the end of the load. From here to selectAll no event
        // loop runs, so the number shown cannot grow in between.
        QVERIFY(QTest::qWaitFor([this] { return list->proxyModel()->rowCount() > 0; }, 10000));
        const int shown = list->proxyModel()->rowCount();
        QVERIFY(shown < 450);
        list->deselectAll();
        list->selectAll();
        QCOMPARE(list->selectedCount(), shown);
        fake->core->reply("item/move_trash", QJsonObject{{"success", true}});
        QVERIFY(list->updateTrash(1));
        // updateTrash returns before the command is necessarily recorded, so this polls for it.
        QTRY_COMPARE(fake->core->commands("item/move_trash").size(), 1);
        QCOMPARE(lastCommand("item/move_trash").value("data").toObject().value("item_meta_list").toArray().size(),
                 shown);
    }

    // Each action carries the selected rows and names the active vault; its
    // outcome comes back under its own action name.
    void actionsSendTheSelectedRows_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("typeAction");
        // Fields that the command's data must hold besides the selected rows; an empty object adds
        // no check.
        QTest::addColumn<QJsonObject>("extra");
        QTest::newRow("trash") << "trash"
                               << "item/move_trash" << QJsonObject{};
        QTest::newRow("restore") << "restore"
                                 << "item/restore_from_trash" << QJsonObject{};
        QTest::newRow("archive") << "archive"
                                 << "item/move_archived" << QJsonObject{};
        QTest::newRow("favourite") << "favourite"
                                   << "item/update_fav" << QJsonObject{{"favorite", 1}};
        QTest::newRow("exclude") << "exclude"
                                 << "item/exclude_item_audit" << QJsonObject{};
        QTest::newRow("delete") << "delete"
                                << "item/delete_from_trash" << QJsonObject{};
        QTest::newRow("move") << "move"
                              << "item/move_items_to_vault" << QJsonObject{{"vault_uuid", "v2"}};
        QTest::newRow("category") << "category"
                                  << "item/change_item_category" << QJsonObject{{"uuid", "note"}};
        QTest::newRow("copy") << "copy"
                              << "item/copy_items_to_vault" << QJsonObject{{"vault_uuid", "v2"}};
    }
    void actionsSendTheSelectedRows()
    {
        QFETCH(QString, call);
        QFETCH(QString, typeAction);
        QFETCH(QJsonObject, extra);
        // Maps the "call" column to the method under test. Each new data row needs an entry here,
        // because a missing one yields an empty std::function, which throws when called.
        const QMap<QString, std::function<bool()>> calls{
            {"trash", [this] { return list->updateTrash(1); }},
            {"restore", [this] { return list->updateTrash(0); }},
            {"archive", [this] { return list->updateArchive(1); }},
            {"favourite", [this] { return list->updateFavorites(1); }},
            {"exclude", [this] { return list->updateExcludedFromAudit(1); }},
            {"delete", [this] { return list->deleteSelectedItems(); }},
            {"move", [this] { return list->moveSelectedItemsToVault("v2"); }},
            {"category", [this] { return list->moveSelectedItemsToCategory("note"); }},
            {"copy", [this] { return list->copySelectedItemsToVault("v2"); }}};
        show(5);
        list->selectIndex(1);
        list->selectIndex(3);
        // The core refuses, yet the call below must still return true: the return value only says
        // that the action started, and actionFinished carries the failure.
        fake->core->reply(typeAction, coreRefusal());
        QSignalSpy finished(list.get(), &MainListModel::actionFinished);
        QVERIFY(calls.value(call)());
        QVERIFY(finished.wait(5000));
        // The reported name is the part after the slash, so "item/move_trash" comes back as
        // "move_trash".
        QCOMPARE(finished.first().at(0).toString(), typeAction.section('/', 1));
        QCOMPARE(finished.first().at(1).toBool(), false);
        const QJsonObject sent = lastCommand(typeAction);
        QCOMPARE(sent.value("vault_uuid").toString(), QString("primary"));
        const QJsonObject data = sent.value("data").toObject();
        QCOMPARE(uuidsOf(data.value("item_meta_list").toArray()), (QStringList{"u-item001", "u-item003"}));
        for (auto it = extra.begin(); it != extra.end(); ++it)
            QCOMPARE(data.value(it.key()), it.value());
    }

    // Copied rows stay where they are, and so does their selection; moved
    // rows leave it to the events that follow.
    void copyingKeepsTheSelection()
    {
        show(5);
        list->selectIndex(1);
        list->selectIndex(3);
        fake->core->reply("item/copy_items_to_vault", QJsonObject{{"success", true}});
        QVERIFY(list->copySelectedItemsToVault("v2"));
        // Waits until the command has been recorded; rows 1 and 3 must still be selected then.
        QVERIFY(QTest::qWaitFor([this] { return !fake->core->commands("item/copy_items_to_vault").isEmpty(); }, 5000));
        QCOMPARE(list->getSelectedIndexes(), (QVariantList{1, 3}));
    }

    // These two calls give the core's outcome as their return value, so their commands are read
    // back without waiting.
    void synchronousActionsAnswerTheCoresSuccess()
    {
        show(3);
        list->selectIndex(0);
        fake->core->reply("attachment/export_attachment", QJsonObject{{"success", true}});
        QVERIFY(list->exportAttachmentsForSelectedItems("file:///tmp/out"));
        const QJsonObject exported = lastCommand("attachment/export_attachment");
        // Unlike the bulk actions above, the export names no vault at the top level, and its file
        // URL is sent as a plain local path.
        QVERIFY(!exported.contains("vault_uuid"));
        QCOMPARE(exported.value("data").toObject().value("path").toString(), QString("/tmp/out"));
        // The reply handler set by show still serves this load, so the folder also holds three
        // rows. No success is registered for the removal, which therefore returns false, but its
        // command is still recorded with the folder and its vault inside the data.
        list->handleSidebarSelection(KelvraEnum::SidebarSelection_Folders, "t-1", "primary", "Work");
        QVERIFY(QTest::qWaitFor([this] { return !list->loading(); }, 10000));
        list->selectIndex(0);
        QVERIFY(!list->removeItemsFromCurrentFolder());
        const QJsonObject data = lastCommand("folder/remove_item_folders").value("data").toObject();
        QCOMPARE(data.value("uuid").toString(), QString("t-1"));
        QCOMPARE(data.value("vault_uuid").toString(), QString("primary"));
    }

    void savedTagsComeFromTheEditorModel()
    {
        show(2);
        list->selectIndex(1);
        QStandardItemModel editor;
        QSignalSpy changed(list.get(), &MainListModel::tagsModelChanged);
        // The editor model stays empty; the tags come from the callback. It returns one tag made
        // of two strings, which must reach the core as the nested array [["work", "projects"]].
        list->setTagsModel(&editor, [] { return QVariantList{QVariantList{"work", "projects"}}; });
        QCOMPARE(changed.count(), 1);
        QCOMPARE(list->tagsModel(), &editor);
        fake->core->reply("item/add_tags_item_list", QJsonObject{{"success", true}});
        // The spy is created before saveTags so that it cannot miss the result, which is delivered
        // by signal.
        QSignalSpy result(list.get(), &MainListModel::backgroundThreadResult);
        QVERIFY(list->saveTags());
        QVERIFY(result.wait(5000));
        QVERIFY(result.first().first().toBool());
        const QJsonObject data = lastCommand("item/add_tags_item_list").value("data").toObject();
        QCOMPARE(data.value("tags").toArray(), (QJsonArray{QJsonArray{"work", "projects"}}));
        QCOMPARE(uuidsOf(data.value("item_meta_list").toArray()), QStringList{"u-item001"});
    }
};

// Passes the arguments on to QtTest and returns its result, which is zero when all tests passed.
int runSelectionActionsTests(int argc, char** argv)
{
    SelectionActionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SelectionActions.moc"
