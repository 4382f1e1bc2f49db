/*
 * Checks the model behind the item list: what its roles return for a row, how long row sets are
 * shown in steps, and how rows are removed, appended and given site icons. Rows come from small
 * builders, go in through setItems and are read back through index and data, as a view would do
 * it. The stepwise load is mostly driven by calling the model's timer handlers by hand, so the row
 * count between two ticks can be checked exactly. One fake bridge and one clock serve the whole
 * run, so the bridge's command log keeps growing.
 */
#include "CoreRefusal.h"
#include "ListFakes.h"

#include "FakeBridge.h"

#include "lists/items/ItemListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Roles = ItemListModel::Roles;

// Row 7 gets the id "item-7" and the title "item007". The zero padding keeps text order equal to
// number order up to 999, and the prefix lets a test tell two row sets apart.
ItemRows numberedRows(int count, const QString& prefix = "item")
{
    ItemRows rows;
    for (int i = 0; i < count; ++i)
        rows.append(
            listedRow(QString("%1-%2").arg(prefix).arg(i), QString("%1%2").arg(prefix).arg(i, 3, 10, QChar('0'))));
    return rows;
}

// Stops at rowCount(), so rows of a stepwise load that still wait to be shown are left out.
QStringList uuidsShown(const ItemListModel& model)
{
    QStringList uuids;
    for (int row = 0; row < model.rowCount(); ++row)
        uuids << model.index(row, 0).data(Roles::UuidRole).toString();
    return uuids;
}

// Makes indexes the view would never ask for.
struct IndexProbe : ItemListModel {
    // Works without a bridge or a clock, so tests using it may read only roles that need neither.
    IndexProbe() : ItemListModel(nullptr, nullptr) {}
    using ItemListModel::createIndex;
};

} // namespace

// QtTest runs these slots on one object, and a slot with a matching _data function once per data
// row. The members below therefore carry over from one data row to the next.
class ItemListModelTest : public QObject {
    Q_OBJECT
    ListBridge fake;
    ManualClock clock;

private slots:
    void rolesReadTheRowAsTheDelegatesShowIt_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        // The recency rows are offsets from this moment, so they hold only while ManualClock
        // reports the same noon, in local time.
        const qint64 now = QDateTime(QDate(2026, 1, 1), QTime(12, 0)).toSecsSinceEpoch();
        QTest::newRow("no creation time")
            << QVariantMap{{"created_at", 0}} << int(Roles::CreatedAtRole) << QVariant("Not Available");
        QTest::newRow("creation time 1") << QVariantMap{{"created_at", 1}} << int(Roles::CreatedAtRole) << QVariant(1);
        QTest::newRow("no attachment") << QVariantMap{{"att_count", 0}} << int(Roles::AttachmentsTextRole)
                                       << QVariant("");
        QTest::newRow("one attachment") << QVariantMap{{"att_count", 1}} << int(Roles::AttachmentsTextRole)
                                        << QVariant("1 Attachment");
        QTest::newRow("three attachments")
            << QVariantMap{{"att_count", 3}} << int(Roles::AttachmentsTextRole) << QVariant("3 Attachments");
        QTest::newRow("never used") << QVariantMap{{"last_used", 0u}} << int(Roles::RecencyRole) << QVariant(0);
        // 2592000 seconds are 30 days of 86400. Exactly that age already counts as the lower level
        // 1, and one second less, in the next row, still gives 2.
        QTest::newRow("used 30 days ago")
            << QVariantMap{{"last_used", uint(now - 2592000)}} << int(Roles::RecencyRole) << QVariant(1);
        QTest::newRow("used a second later")
            << QVariantMap{{"last_used", uint(now - 2591999)}} << int(Roles::RecencyRole) << QVariant(2);
        // A time ahead of the clock, as from a device whose clock runs fast, must land in the
        // recent group and not wrap round to a huge age.
        QTest::newRow("used in the future")
            << QVariantMap{{"last_used", uint(now + 60)}} << int(Roles::RecencyRole) << QVariant(2);
        // Type 2 together with an image uuid means a custom picture. The site icon url must then
        // stay empty even though fav_url is set, while an empty uuid falls back to the site icon.
        const QVariantMap customIcon{{"type", 2}, {"uuid", "c-1"}};
        QTest::newRow("custom image keeps its picture") << QVariantMap{{"icon", customIcon}, {"fav_url", "example.org"}}
                                                        << int(Roles::FaviconUrlRole) << QVariant("");
        QTest::newRow("custom type without image")
            << QVariantMap{{"icon", QVariantMap{{"type", 2}, {"uuid", ""}}}, {"fav_url", "example.org"}}
            << int(Roles::FaviconUrlRole) << QVariant("image://favicon/example.org/");
        QTest::newRow("custom icon url") << QVariantMap{{"icon", customIcon}} << int(Roles::IconNameRole)
                                         << QVariant("image://customicon/customuuid_c-1_primary");
        QTest::newRow("built-in icon url")
            << QVariantMap() << int(Roles::IconNameRole) << QVariant("image://customicon/asset_misc/login");
        QTest::newRow("not similar by default") << QVariantMap() << int(Roles::SimilarRole) << QVariant(false);
        QTest::newRow("similar") << QVariantMap{{"isSimilar", true}} << int(Roles::SimilarRole) << QVariant(true);
        QTest::newRow("category") << QVariantMap{{"category", "note"}} << int(Roles::CategoryRole) << QVariant("note");
        // "co.uk" is a public suffix, so the domain keeps three labels. Taking just the last two
        // would give "co.uk" for this row.
        QTest::newRow("domain without scheme") << QVariantMap{{"url", "www.mail.example.co.uk/x"}}
                                               << int(Roles::UrlDomainRole) << QVariant("example.co.uk");
        QTest::newRow("domain with scheme") << QVariantMap{{"url", "https://www.mail.example.co.uk/x"}}
                                            << int(Roles::UrlSortKeyRole) << QVariant("example.co.uk");
        // For a row without a url the two domain roles part ways: this one gives a text for
        // people, the sort key gives "--".
        QTest::newRow("no url shown") << QVariantMap{{"url", ""}} << int(Roles::UrlDomainRole)
                                      << QVariant("No URL Found");
        QTest::newRow("no url sorts last") << QVariantMap{{"url", ""}} << int(Roles::UrlSortKeyRole) << QVariant("--");
        QTest::newRow("section comes from the proxy") << QVariantMap() << int(Roles::SectionRole) << QVariant("");
        QTest::newRow("unknown role") << QVariantMap() << 9999 << QVariant("");
    }
    void rolesReadTheRowAsTheDelegatesShowIt()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        ItemListModel model(nullptr, &clock);
        model.setItems({listedRow("u-1", "Mail", extra)});
        // Both sides are compared as text, which lets numbers, booleans and strings share one
        // table: the number 2 matches "2" and false matches "false".
        const QString actual = model.index(0, 0).data(role).toString();
        // A site-icon URL ends with the theme's style name.
        if (expected.toString().endsWith('/'))
            QVERIFY2(actual.startsWith(expected.toString()), qPrintable(actual));
        else
            QCOMPARE(actual, expected.toString());
    }

    void rowsOutsideTheListReadNothing()
    {
        IndexProbe model;
        // Attached before the rows arrive, so that the signals sent by setItems are checked as
        // well.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItems(numberedRows(3));
        QVERIFY(!model.data(model.index(3, 0), Roles::TitleRole).isValid());
        // createIndex skips the range check of index(), so this one counts as valid although only
        // rows 0 to 2 exist. data() has to compare the row with the list itself.
        QVERIFY(!model.data(model.createIndex(7, 0), Roles::TitleRole).isValid());
        QVERIFY(!model.data(model.createIndex(-1, 0), Roles::TitleRole).isValid());
        QCOMPARE(model.roleNames().value(Roles::FaviconUrlRole), QByteArray("faviconurl"));
        QCOMPARE(model.roleNames().value(Roles::CategoryRole), QByteArray("category"));
        // Pins the number of named roles, so adding or dropping a name in roleNames() has to be
        // matched here.
        QCOMPARE(model.roleNames().size(), 9);
    }

    void oneTimeCodesAreSplitInTheMiddle_data()
    {
        QTest::addColumn<QString>("plainSeed");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("shown");
        const QString seed = "JBSWY3DPEHPK3PXP";
        QTest::newRow("six digits") << seed << QJsonObject{{"success", true}, {"value", "123456"}} << "123 456";
        // With an odd length the first part gets the extra digit: five digits split into three and
        // two.
        QTest::newRow("five digits") << seed << QJsonObject{{"success", true}, {"value", "12345"}} << "123 45";
        QTest::newRow("eight digits") << seed << QJsonObject{{"success", true}, {"value", "12345678"}} << "1234 5678";
        // The core refuses a seed that is no Base32.
        QTest::newRow("refused") << "no base32!" << coreRefusal() << " ";
    }
    void oneTimeCodesAreSplitInTheMiddle()
    {
        QFETCH(QString, plainSeed);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, shown);
        // The answer has to be in place before the first read of the code role, because that read
        // sends the command.
        fake.core->reply("utils/generate_totp", reply);
        ItemListModel model(&fake.bridge, &clock);
        // The row holds the seed protected, as the core lists it; the code is made from the plain seed.
        const QString seed = fake.bridge.encryptToProtectedText(plainSeed);
        model.setItems({listedRow("u-1", "Mail", {{"totp", seed}})});
        QCOMPARE(model.index(0, 0).data(Roles::TotpCodeRole).toString(), shown);
        // The key sent must be the plain seed, which shows that the model undid the protection of
        // the stored one before asking.
        QCOMPARE(fake.core->commands("utils/generate_totp").last().value("data").toObject().value("key").toString(),
                 plainSeed);
        // Every read asks again, so a refresh shows the current code.
        const int asked = fake.core->commands("utils/generate_totp").size();
        // Counted against the size taken before, since the log still holds the commands of earlier
        // data rows.
        model.index(0, 0).data(Roles::TotpCodeRole);
        QCOMPARE(fake.core->commands("utils/generate_totp").size(), asked + 1);
    }

    void longListsArriveInSteps_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("helper");
        QTest::addColumn<QList<int>>("shownPerStep");
        // A step shows 200 rows. Exactly 200 need no second step, 201 leave one row for it, and
        // 450 come as 200, 200 and 50.
        QTest::newRow("200 at once") << 200 << false << false << QList<int>{200};
        QTest::newRow("201 in two steps") << 201 << false << false << QList<int>{200, 201};
        QTest::newRow("450 in three steps") << 450 << false << false << QList<int>{200, 400, 450};
        // A direct load and a helper model both skip the steps, so 1000 rows are there as soon as
        // setItems returns.
        QTest::newRow("1000 direct") << 1000 << true << false << QList<int>{1000};
        QTest::newRow("1000 for the assistant") << 1000 << false << true << QList<int>{1000};
    }
    void longListsArriveInSteps()
    {
        QFETCH(int, rows);
        QFETCH(bool, direct);
        QFETCH(bool, helper);
        QFETCH(QList<int>, shownPerStep);
        ItemListModel model(nullptr, &clock);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setIsHelper(helper);
        QSignalSpy finished(&model, &ItemListModel::reloadFinished);
        model.setItems(numberedRows(rows), direct);
        QCOMPARE(model.rowCount(), shownPerStep.first());
        // Each pass plays one timer tick. No event loop runs here, so the real timer cannot add a
        // step in between.
        for (int step = 1; step < shownPerStep.size(); ++step) {
            // The finished signal must hold back while rows are still waiting.
            QCOMPARE(finished.count(), 0);
            model.handleTimeOut();
            QCOMPARE(model.rowCount(), shownPerStep.at(step));
        }
        // A load that fits in one step has no further step tick, so its end is reported through
        // this other handler.
        if (shownPerStep.size() == 1)
            model.handleDirectLoadTimeout();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!model.isLoading());
    }

    void theStepTimerFinishesTheLoadByItself()
    {
        ItemListModel model(nullptr, &clock);
        QSignalSpy finished(&model, &ItemListModel::reloadFinished);
        model.setItems(numberedRows(450));
        // wait() runs the event loop, which lets the model's own timer do the steps, and returns
        // as soon as the signal arrives.
        QVERIFY(finished.wait(3000));
        QCOMPARE(model.rowCount(), 450);
        // Leaves time for a timer that was not stopped to fire again, which would show as a second
        // finished signal.
        QTest::qWait(250);
        QCOMPARE(finished.count(), 1);
    }

    void aNewRowSetEndsTheRunningLoad()
    {
        ItemListModel model(nullptr, &clock);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy finished(&model, &ItemListModel::reloadFinished);
        model.setItems(numberedRows(450, "old"));
        // Leaves the old load at 400 of 450 rows, so that 50 old rows are still waiting when the
        // new set arrives.
        model.handleTimeOut();
        model.setItems(numberedRows(250, "new"));
        QCOMPARE(model.rowCount(), 200);
        model.handleTimeOut();
        QCOMPARE(model.rowCount(), 250);
        // One signal for two setItems calls: the load that was cut off never reports an end.
        QCOMPARE(finished.count(), 1);
        QVERIFY(!uuidsShown(model).join(',').contains("old"));
        // A late tick after the end must neither add rows nor repeat any.
        model.handleTimeOut();
        QCOMPARE(model.rowCount(), 250);
    }

    void patchesDuringAStepwiseLoadKeepTheRowsRight()
    {
        ItemListModel model(nullptr, &clock);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy finished(&model, &ItemListModel::reloadFinished);
        const ItemRows rows = numberedRows(450);
        model.setItems(rows);

        // A row that was still waiting to be shown goes for good.
        model.removeItemRows({rows.at(300)});
        QCOMPARE(finished.count(), 1);
        QCOMPARE(model.rowCount(), 449);
        QVERIFY(!uuidsShown(model).contains("item-300"));

        model.setItems(rows);
        // The 250 waiting rows must go in before the new one. Otherwise "extra" would not be last,
        // or item-449 would be missing or doubled.
        model.appendItemRows({listedRow("extra", "Extra")});
        QStringList shown = uuidsShown(model);
        QCOMPARE(shown.size(), 451);
        QCOMPARE(shown.last(), QString("extra"));
        QCOMPARE(shown.count("item-449"), 1);
        // Later ticks of the finished load add nothing.
        model.handleTimeOut();
        QCOMPARE(model.rowCount(), 451);

        model.setItems(rows);
        const ItemRows updated = model.applyFaviconUrls({{"", "example.org"}});
        // All 450 rows come back and not just the 200 shown, so an icon update reaches the waiting
        // rows too.
        QCOMPARE(updated.size(), 450);
        QCOMPARE(model.rowCount(), 450);
    }

    void removalTakesOneShownRowPerGivenRow()
    {
        ItemListModel model(nullptr, &clock);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ItemRow twin = listedRow("u-1", "Twin");
        model.setItems({listedRow("u-1", "A"), twin, listedRow("u-1", "Other vault", {{"vault_uuid", "v2"}})});
        // The title "whatever" matches no row, so the title plays no part in the match. The first
        // "u-1" goes, its twin moves up to row 0, and "absent" removes nothing: 3 - 1 = 2.
        model.removeItemRows({listedRow("u-1", "whatever"), listedRow("absent", "B")});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 0).data(Roles::TitleRole).toString(), QString("Twin"));
    }

    void siteDomainsFollowTheirRows()
    {
        ItemListModel model(nullptr, &clock);
        model.setItems({listedRow("1", "A", {{"url", "https://a.example.org"}}),
                        listedRow("2", "B", {{"url", "b.example.net"}}), listedRow("3", "C", {{"url", ""}})});
        // Reading the domains first gives the model a chance to remember them. A value kept under
        // its old row number would then show up wrong after the removal.
        for (int row = 0; row < 3; ++row)
            model.index(row, 0).data(Roles::UrlDomainRole);
        model.removeItemRows({listedRow("1", "A")});
        model.appendItemRows({listedRow("4", "D", {{"url", "https://d.example.com/x"}})});
        QStringList domains;
        for (int row = 0; row < model.rowCount(); ++row)
            domains << model.index(row, 0).data(Roles::UrlSortKeyRole).toString();
        // Row "1" is gone, so "2" and "3" moved up by one and the appended "4" stands last.
        QCOMPARE(domains, (QStringList{"example.net", "--", "example.com"}));
        model.setItems({listedRow("5", "E", {{"url", "e.example.io"}})});
        QCOMPARE(model.index(0, 0).data(Roles::UrlDomainRole).toString(), QString("example.io"));
    }

    void siteIconsAreSetAndCleared()
    {
        ItemListModel model(nullptr, &clock);
        ItemRow withSite = listedRow("u-1", "Mail");
        // The "fav" value is the key that applyFaviconUrls looks up in its map. The second row has
        // no such key and stays as it is.
        withSite.insert("icon", QVariantMap{{"type", 1}, {"fav", "mail.example"}});
        model.setItems({withSite, listedRow("u-2", "Note")});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const ItemRows applied = model.applyFaviconUrls({{"mail.example", "mail.example/icon.png"}});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(applied.first()->favUrl, QString("mail.example/icon.png"));
        QVERIFY(model.index(0, 0).data(Roles::FaviconUrlRole).toString().startsWith("image://favicon/mail.example"));
        const ItemRows cleared = model.clearFaviconUrls();
        // One signal came from setting the icon and two more from clearing, which goes over both
        // rows.
        QCOMPARE(changed.count(), 3);
        QVERIFY(cleared.first()->favUrl.isEmpty());
        QVERIFY(model.index(0, 0).data(Roles::FaviconUrlRole).toString().isEmpty());
    }
};

// Returns the number of failed tests as counted by qExec, so 0 means that the run passed.
int runItemListModelTests(int argc, char** argv)
{
    ItemListModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ItemListModel.moc"
