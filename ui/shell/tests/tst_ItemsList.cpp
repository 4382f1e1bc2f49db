/*
 * Follows an item listing from the scripted core to the rows and counts the shell hands out.
 * ScriptedCore answers through listReply and records each request as text, so a test sets the
 * reply first, then calls buildItemsList or fetchItemsListNow directly, or requestItemsList, whose
 * answer arrives as a gotListResult signal carrying rows, counts, request id and refresh reason.
 * Sorting follows the preferences and applies to the requested lists, not to the direct fetch. The
 * last tests cover ItemRow itself, which has to give back the map it was built from.
 */
#include "ScriptedCore.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/ItemsListBuilder.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/ItemsListNativeTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

namespace {

// Builds a row whose uuid comes from title and subtitle, so the rows of one test have different
// ids. The icon is JSON text here and becomes a map only on the shell's side.
Kelvra::NativeListRow row(const std::string& title, const std::string& subtitle, int strength)
{
    Kelvra::NativeListRow r;
    r.uuid = "u-" + title + subtitle;
    r.vault_uuid = "primary";
    r.title = title;
    r.subtitle = subtitle;
    r.strength = strength;
    r.icon = R"({"type":"font","name":"key"})";
    return r;
}

// Joins title and subtitle, because the two rows titled a could not be told apart by title.
QStringList titles(const ItemRows& rows)
{
    QStringList out;
    for (const ItemRow& r : rows)
        out << r->title + "/" + r->subtitle;
    return out;
}

} // namespace

class ItemsListTest : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedCore> core;
    std::unique_ptr<CommandProcessorUI> bridge;
    // One folder for the whole run: init makes new Preferences on the same path, so a test sets
    // the values it depends on.
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;

    // "b/y", "a/z", "a/x" with strengths 3, 1, 2, in the core's order.
    void threeRows()
    {
        core->listReply = [](const std::string&, const std::string&, const std::string&) {
            Kelvra::NativeListResult result;
            result.rows = {row("b", "y", 3), row("a", "z", 1), row("a", "x", 2)};
            result.summary.allitems = 3;
            result.summary.categories = {{"login", 2}, {"note", 1}};
            return result;
        };
    }

private slots:
    void init()
    {
        core = std::make_shared<ScriptedCore>();
        bridge = std::make_unique<CommandProcessorUI>(core);
        preferences = std::make_unique<Preferences>(dir.path());
    }

    // Lets pool threads finish before init replaces the core and the bridge, which a late worker
    // could still be using.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    void rowsAndCountsTakeTheRecordsValues()
    {
        core->listReply = [](const std::string&, const std::string&, const std::string&) {
            Kelvra::NativeListResult result;
            Kelvra::NativeListRow r = row("Caf\xc3\xa9", "me", 4);
            // Too large for a signed 32-bit int, whose limit is 2147483647, so the value must come
            // out as a uint.
            r.last_used = 4000000000LL;
            r.created_at = 1700000000;
            r.expiring_in = -1;
            // 22 characters: 17 of the address, a NUL and "tail". The text is expected to end at
            // the NUL.
            r.url = std::string("https://a.example\0tail", 22);
            Kelvra::NativeListRow broken = row("x", "", 0);
            // Valid JSON but not an object, so the row is kept and its icon is an empty map.
            broken.icon = "[1,2]";
            result.rows = {r, broken};
            result.summary.allitems = 2;
            result.summary.twoFA = 1;
            result.summary.folders = {{"f1", 5}};
            return result;
        };
        const ItemsList list = bridge->buildItemsList("list_native", {{"category", "login"}}, "primary");
        QCOMPARE(list.itemsList.size(), 2);
        QVERIFY(!list.failed);
        const QVariantMap first = list.itemsList.at(0).toMap();
        // Counts the keys of the whole map, so a field added to the map or dropped from it changes
        // this number.
        QCOMPARE(first.size(), 22);
        QCOMPARE(first.value("title").toString(), QString::fromUtf8("Café"));
        QCOMPARE(first.value("url").toString(), QString("https://a.example"));
        QCOMPARE(first.value("last_used").type(), QVariant::UInt);
        QCOMPARE(first.value("last_used").toUInt(), 4000000000u);
        QCOMPARE(first.value("created_at").toInt(), 1700000000);
        QCOMPARE(first.value("expiring_in").toInt(), -1);
        QCOMPARE(first.value("icon").toMap().value("name").toString(), QString("key"));
        QVERIFY(list.itemsList.at(1)->icon.isEmpty());
        QCOMPARE(list.itemCounts.value("allitems").toInt(), 2);
        QCOMPARE(list.itemCounts.value("twoFA").toInt(), 1);
        QCOMPARE(list.itemCounts.value("folders").toMap().value("f1").toInt(), 5);
        QVERIFY(list.itemCounts.value("expiring").toMap().isEmpty());
        // The data travels as indented JSON with the action and vault beside it.
        const std::string request = core->requests().front();
        QVERIFY(request.rfind("list_native|primary|{\n", 0) == 0);
        QVERIFY(request.find("\"category\": \"login\"") != std::string::npos);
    }

    // Rows of sites hold an icon each that differs in its domain alone: their image is one map.
    void iconsOfManySitesShareTheirImage()
    {
        core->listReply = [](const std::string&, const std::string&, const std::string&) {
            Kelvra::NativeListResult result;
            for (const char* site : {"a.example", "b.example"}) {
                Kelvra::NativeListRow r = row(site, "", 0);
                // Only the fav value varies between the two texts, so the image part is identical
                // character for character and can be shared.
                r.icon = std::string("{\"fav\":\"") + site +
                         "\",\"image\":{\"file\":\"misc/login\"},\"type\":1,\"uuid\":\"\"}";
                result.rows.push_back(r);
            }
            return result;
        };
        const ItemsList list = bridge->buildItemsList("list_native", {}, "primary");
        QCOMPARE(list.itemsList.size(), 2);
        const QVariantMap first = list.itemsList.at(0).toMap().value("icon").toMap();
        const QVariantMap second = list.itemsList.at(1).toMap().value("icon").toMap();
        QCOMPARE(first.value("fav").toString(), QString("a.example"));
        QCOMPARE(second.value("fav").toString(), QString("b.example"));
        QCOMPARE(first.value("type").toInt(), 1);
        QCOMPARE(first.value("uuid").toString(), QString());
        QCOMPARE(second.value("image").toMap().value("file").toString(), QString("misc/login"));
        // Equal content would not be enough: isSharedWith asks whether both maps use the same data
        // block, so making a separate copy per row would fail here.
        QVERIFY(first.value("image").toMap().isSharedWith(second.value("image").toMap()));
    }

    void failedListingGivesNoRowsAndZeroCounts()
    {
        core->listReply = [](const std::string&, const std::string&, const std::string&) {
            Kelvra::NativeListResult result;
            result.error = true;
            result.errorMessage = "no vault";
            return result;
        };
        QSignalSpy results(bridge.get(), &CommandProcessorUI::gotListResult);
        // The answer arrives as a signal, so the event loop has to run; the id and the reason come
        // back unchanged to match an answer to its request.
        requestItemsList(*bridge, *preferences, {{"action", "list_native"}, {"vault_uuid", "primary"}}, "req-1",
                         KelvraEnum::Synced);
        QVERIFY(results.wait(5000));
        QVERIFY(results.at(0).at(0).value<ItemRows>().isEmpty());
        const QVariantMap counts = results.at(0).at(1).toMap();
        QCOMPARE(counts.value("allitems").toInt(), 0);
        QVERIFY(counts.value("categories").toMap().isEmpty());
        QCOMPARE(results.at(0).at(2).toString(), QString("req-1"));
        QCOMPARE(results.at(0).at(3).value<KelvraEnum::RefreshReason>(), KelvraEnum::Synced);
        // An empty list and a refused one are told apart.
        QVERIFY(bridge->buildItemsList("list_native", {}, "primary").failed);
    }

    // The sidebar's count of a selection takes the counts alone; every other list takes the rows too.
    void aCountRequestGivesTheCountsWithoutRows()
    {
        threeRows();
        QSignalSpy results(bridge.get(), &CommandProcessorUI::gotListResult);
        // Apart from the id, only the refresh reason sets the two requests apart. Waiting for this
        // answer before sending the next makes front() the count and back() the list in the checks
        // at the end.
        requestItemsList(*bridge, *preferences, {{"action", "list_native"}, {"vault_uuid", "primary"}}, "count",
                         KelvraEnum::SidebarCountForUUID);
        QVERIFY(results.wait(5000));
        requestItemsList(*bridge, *preferences, {{"action", "list_native"}, {"vault_uuid", "primary"}}, "list",
                         KelvraEnum::SidebarSelectionChanged);
        QTRY_COMPARE(results.size(), 2);
        for (const QList<QVariant>& result : results) {
            const bool counting = result.at(2).toString() == "count";
            // The scripted core sends three rows either way, so the 0 shows that the shell drops
            // the rows of a count request by itself.
            QCOMPARE(result.at(0).value<ItemRows>().size(), counting ? 0 : 3);
            QCOMPARE(result.at(1).toMap().value("allitems").toInt(), 3);
            QCOMPARE(result.at(1).toMap().value("categories").toMap().value("login").toInt(), 2);
        }
        // The core is told so, and builds no rows for the count.
        QCOMPARE(core->requests().size(), size_t(2));
        QVERIFY(core->requests().front().find("\"counts_only\": true") != std::string::npos);
        QVERIFY(core->requests().back().find("counts_only") == std::string::npos);
    }

    void anEscapingExceptionIsAnEmptyList()
    {
        core->listReply = [](const std::string&, const std::string&, const std::string&) -> Kelvra::NativeListResult {
            // An int is not a std::exception, so only a handler that is not limited to that type
            // can turn it into an empty, failed list.
            throw 7;
        };
        QVERIFY(bridge->fetchItemsListNow("list_native", {}, "primary").isEmpty());
        QVERIFY(bridge->buildItemsList("list_native", {}, "primary").failed);
    }

    void requestsAreSortedOffTheGuiThreadInTheirOwnOrder()
    {
        threeRows();
        preferences->setValue("MAIN_LIST_SORTTYPE", KelvraEnum::SortType_Alphabetically);
        QThread* listThread = nullptr;
        QThread* receiverThread = nullptr;
        // The capture copies the reply set by threeRows before the assignment replaces it; calling
        // core->listReply inside would recurse without end.
        core->listReply = [inner = core->listReply, &listThread](const std::string& a, const std::string& d,
                                                                 const std::string& v) {
            listThread = QThread::currentThread();
            return inner(a, d, v);
        };
        QSignalSpy main(bridge.get(), &CommandProcessorUI::gotListResult);
        QSignalSpy helper(bridge.get(), &CommandProcessorUI::gotListResultForHelper);
        connect(bridge.get(), &CommandProcessorUI::gotListResult, this,
                [&receiverThread] { receiverThread = QThread::currentThread(); });
        const QJsonObject command{
            {"type", "item"}, {"action", "list_native"}, {"vault_uuid", "primary"}, {"data", QJsonObject()}};
        requestItemsList(*bridge, *preferences, command, "m", KelvraEnum::None);
        // The helper's order is fixed now; a later change of the preference does not reach it.
        preferences->setValue("HELPER_LIST_SORTTYPE", KelvraEnum::SortType_PasswordStrength);
        requestItemsListForHelper(*bridge, *preferences, command, "h", KelvraEnum::MasterReload);
        preferences->setValue("HELPER_LIST_SORTTYPE", KelvraEnum::SortType_None);
        QTRY_COMPARE(main.count(), 1);
        QTRY_COMPARE(helper.count(), 1);
        QCOMPARE(titles(main.at(0).at(0).value<ItemRows>()), QStringList({"a/x", "a/z", "b/y"}));
        // Strengths 1, 2 and 3 belong to a/z, a/x and b/y. Had the request read the preference
        // only when sorting, the later SortType_None could have left b/y first.
        QCOMPARE(titles(helper.at(0).at(0).value<ItemRows>()), QStringList({"a/z", "a/x", "b/y"}));
        QCOMPARE(helper.at(0).at(2).toString(), QString("h"));
        QVERIFY(listThread && listThread != QThread::currentThread());
        QCOMPARE(receiverThread, QThread::currentThread());
    }

    void fetchNowKeepsTheCoresOrder()
    {
        threeRows();
        preferences->setValue("MAIN_LIST_SORTTYPE", KelvraEnum::SortType_Alphabetically);
        // The alphabetical preference would put a/x first; the rows coming back as b/y, a/z, a/x
        // show that this call does not sort.
        QCOMPARE(titles(bridge->fetchItemsListNow("search_native", {{"search_text", "a"}, {"options", 1}}, "primary")),
                 QStringList({"b/y", "a/z", "a/x"}));
    }

    void sortTypeDefaults()
    {
        // A folder of its own, since dir may hold values stored by earlier tests. In the numbers
        // sortItemRows takes, 0 orders by title and 5 by usage count.
        QTemporaryDir fresh;
        const Preferences defaults(fresh.path());
        QCOMPARE(defaults.sortType(), 0);
        QCOMPARE(defaults.helperSortType(), 5);
    }

    // A row keeps every value its map gave it, as it came, and reads it as the map's readers did.
    void rowsGiveBackTheirMaps_data()
    {
        QTest::addColumn<QVariantMap>("map");
        const QJsonObject event{{"uuid", "u-1"},
                                {"vault_uuid", "primary"},
                                {"title", "Mail"},
                                {"favorite", 1},
                                {"last_used", 4000000000.0},
                                {"icon", QJsonObject{{"type", 1}}},
                                {"folders", QJsonArray{"a"}}};
        QTest::newRow("an item event") << event.toVariantMap();
        QTest::newRow("typed values") << QVariantMap{{"uuid", "u-2"},     {"title", "Bank"},
                                                     {"last_used", 7u},   {"strength", -1},
                                                     {"isSimilar", true}, {"icon", QVariantMap{{"fav", "b.example"}}}};
        // The member createdAt reads as 12, while toMap has to match the map that held text.
        QTest::newRow("a text where a number goes") << QVariantMap{{"uuid", "u-3"}, {"created_at", "12"}};
        // toMap must stay empty here: members read as zero or empty, but no defaults may show up
        // as keys.
        QTest::newRow("nothing") << QVariantMap();
    }

    void rowsGiveBackTheirMaps()
    {
        QFETCH(QVariantMap, map);
        const ItemRow row = ItemRow::fromMap(map);
        QCOMPARE(row.toMap(), map);
        QCOMPARE(row->uuid, map.value("uuid").toString());
        // The members are held to the same QVariant conversions a reader of the map would use, so
        // a missing key gives 0 or an empty value.
        QCOMPARE(row->lastUsed, map.value("last_used").toUInt());
        QCOMPARE(row->createdAt, map.value("created_at").toInt());
        QCOMPARE(row->favorite, map.value("favorite").toInt());
        QCOMPARE(row->icon, map.value("icon").toMap());
        QVERIFY(row == ItemRow::fromMap(map));
    }

    void aChangedValueReplacesTheOneAsItCame()
    {
        // 5 and 1.0 are not the types later read from favUrl and attCount. insert has to change
        // both the member and what toMap gives back, or the old value would reappear in the map.
        const ItemRow listed = ItemRow::fromMap({{"uuid", "u-1"}, {"fav_url", 5}, {"att_count", 1.0}});
        ItemRow changed = listed;
        changed.insert("fav_url", QString("a.example/icon.png"));
        changed.insert("att_count", 2);
        QCOMPARE(changed.toMap(), (QVariantMap{{"uuid", "u-1"}, {"fav_url", "a.example/icon.png"}, {"att_count", 2}}));
        QCOMPARE(changed->attCount, 2);
        // The copy it was made from keeps its values.
        QCOMPARE(listed->favUrl, QString("5"));
        QVERIFY(listed != changed);
        // Unequal as rows but still the same item: both carry the uuid u-1.
        QVERIFY(changed.sameItem(listed));
    }
};

QTEST_MAIN(ItemsListTest)
#include "tst_ItemsList.moc"
