/*
 * Checks the sorted view that sits between the item list model and its selection: the order and
 * section titles of the sort types, the subtitle modes, the search for typed text, and what
 * becomes of the selection when rows go or the sort type changes. Rows enter through the source
 * model, and results are read from the proxy in view order. Model, selection and proxy depend on
 * each other, so they have to be joined in a fixed order, which SortedList does for most tests.
 * Expected texts depend on the default locale and on the time the shared clock reports.
 */
#include "ListFakes.h"

#include "FakeBridge.h"

#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Roles = ItemListModel::Roles;

// A list model, its sorted view and a selection over the view, set up as the
// list owners do.
struct SortedList {
    // The selection starts without a model because the proxy, which needs the selection's address,
    // does not exist yet. It gets the proxy once the source model is set.
    explicit SortedList(Clock* clock)
        : model(nullptr, clock), selection(nullptr), proxy(&selection, clock),
          tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        proxy.setSourceModel(&model);
        proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
        // Rows that a test adds or changes in the source later are sorted in without a further
        // call.
        proxy.setDynamicSortFilter(true);
        selection.setModel(&proxy);
    }
    // Reads from the top row down, so the result shows the order of the view and not that of the
    // source. Values become text: a boolean reads "true" or "false".
    QStringList column(int role) const
    {
        QStringList values;
        for (int row = 0; row < proxy.rowCount(); ++row)
            values << proxy.index(row, 0).data(role).toString();
        return values;
    }
    QStringList selectedTitles() const
    {
        QStringList titles;
        for (const QModelIndex& index : selection.selectedIndexes())
            titles << index.data(Roles::TitleRole).toString();
        // The selection model promises no order for its indexes, so the titles are sorted to make
        // them comparable.
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    // Adds to what is selected, so several calls build up a multiple selection. The row is counted
    // in the view, after sorting.
    void select(int row) { selection.select(proxy.index(row, 0), QItemSelectionModel::Select); }

    // Members are built in this order and destroyed in reverse: the proxy takes the address of the
    // selection and the tester that of the proxy, so neither may move ahead of what it uses.
    ItemListModel model;
    QItemSelectionModel selection;
    ItemListSortProxyModel proxy;
    QAbstractItemModelTester tester;
};

QStringList repeated(int count, const QString& text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

// Has to be the moment ManualClock reports, since the fixture's last-use times are offsets from
// it.
qint64 now() { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)).toSecsSinceEpoch(); }

// Four rows with ties on purpose: "1" and "3" share a domain and a creation time, "2" and "3"
// share an initial and a title apart from its case. Row "2" also has no url and was never used,
// which covers the ends of those orders.
ItemRows sortFixture()
{
    return {
        listedRow("1", "beta",
                  {{"subtitle", "b"},
                   {"url", "https://b.example.org"},
                   {"created_at", 300},
                   {"field_updated_at", 30u},
                   {"last_used", uint(now() - 10)},
                   {"initial", "Q"},
                   {"strength", 3}}),
        listedRow("2", "Alpha",
                  {{"subtitle", "z"},
                   {"url", ""},
                   {"created_at", 100},
                   {"field_updated_at", 20u},
                   {"last_used", 0u},
                   {"initial", "P"},
                   {"strength", -2}}),
        listedRow("3", "alpha",
                  {{"subtitle", "a"},
                   {"url", "a.example.org"},
                   {"created_at", 300},
                   {"field_updated_at", 10u},
                   {"last_used", uint(now() - 3000000)},
                   {"initial", "P"},
                   {"strength", 1}}),
        listedRow("4", "Gamma",
                  {{"url", "https://www.mail.example.co.uk/x"},
                   {"created_at", 200},
                   {"field_updated_at", 40u},
                   {"last_used", uint(now() - 5)},
                   {"initial", "A"},
                   {"strength", 0}}),
    };
}

} // namespace

// The clock is shared by the slots, while the models are built anew in each test, so no rows or
// sort type carry over.
class ItemListSortProxyTest : public QObject {
    Q_OBJECT
    ManualClock clock;

private slots:
    // QtTest calls this before the first test. Month names such as "Jan 1970" and the order of
    // titles follow the default locale, so it must not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void everySortTypeGivesItsOrder_data()
    {
        QTest::addColumn<int>("sortType");
        QTest::addColumn<QStringList>("uuids");
        QTest::addColumn<QStringList>("sections");
        // "alpha" and "Alpha" differ only in case. They share the section "A", and the lower-case
        // one comes first.
        QTest::newRow("alphabetically") << 0 << QStringList{"3", "2", "1", "4"} << QStringList{"A", "A", "B", "G"};
        QTest::newRow("url, no domain last")
            << 1 << QStringList{"4", "3", "1", "2"}
            << QStringList{"example.co.uk", "example.org", "example.org", "No URL Found"};
        // "1" and "3" were both created at 300. The descending order turns the title order round
        // as well, so "beta" stands before "alpha".
        QTest::newRow("created, equal times by title Z to A")
            << 2 << QStringList{"1", "3", "4", "2"} << QStringList{"Jan 1970", "Jan 1970", "Jan 1970", "Jan 1970"};
        QTest::newRow("modified") << 3 << QStringList{"4", "1", "2", "3"}
                                  << QStringList{"Jan 1970", "Jan 1970", "Jan 1970", "Jan 1970"};
        // 3000000 seconds are almost 35 days, which takes row "3" back from 1 January to late
        // November 2025.
        QTest::newRow("last used, never used last")
            << 4 << QStringList{"4", "1", "3", "2"} << QStringList{"Jan 2026", "Jan 2026", "Nov 2025", "Never Used"};
        // "4" was used five seconds after "1" but stands behind it: inside a recency group the
        // later time does not win. Row "3" is past the 30 days and drops to the lower group.
        QTest::newRow("usage by recency") << 5 << QStringList{"1", "4", "3", "2"}
                                          << QStringList{"Most Frequent", "Most Frequent", "Rarely Used", "Never Used"};
        QTest::newRow("initial") << 6 << QStringList{"4", "3", "2", "1"} << QStringList{"", "", "", ""};
        // Strengths run from -2 over 0 and 1 to 3, so the order is "2", "4", "3", "1".
        QTest::newRow("weakest first") << 7 << QStringList{"2", "4", "3", "1"} << QStringList{"", "", "", ""};
    }
    void everySortTypeGivesItsOrder()
    {
        QFETCH(int, sortType);
        QFETCH(QStringList, uuids);
        QFETCH(QStringList, sections);
        SortedList list(&clock);
        list.model.setItems(sortFixture());
        list.proxy.handleCurrentSortType(sortType);
        QCOMPARE(list.column(Roles::UuidRole), uuids);
        // For types 6 and 7 the sections depend on the section mode, which is not set here. The
        // empty texts in their data rows are only fillers.
        if (sortType <= 5)
            QCOMPARE(list.column(Roles::SectionRole), sections);
    }

    // The C locale collates by code unit; a title in lower case still sorts among its letter.
    void titlesSortWithoutRegardToCase_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    void titlesSortWithoutRegardToCase()
    {
        QFETCH(QLocale, locale);
        // By code unit, capitals come before small letters, which would give "Fab", "Zed",
        // "amazon", "eBay". The locale has to be set before the list is built and sorted.
        QLocale::setDefault(locale);
        SortedList list(&clock);
        list.model.setItems(
            {listedRow("1", "Zed"), listedRow("2", "eBay"), listedRow("3", "amazon"), listedRow("4", "Fab")});
        // Type 0 is already in force on a new proxy, and choosing the current type again does
        // nothing. The detour over type 1 makes the second call really sort.
        list.proxy.handleCurrentSortType(1);
        list.proxy.handleCurrentSortType(0);
        // The default locale belongs to the whole process. It is put back before the comparisons
        // because a failing QCOMPARE leaves the function at once and later tests would run under
        // the wrong locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(list.column(Roles::TitleRole), (QStringList{"amazon", "eBay", "Fab", "Zed"}));
        QCOMPARE(list.column(Roles::SectionRole), (QStringList{"A", "E", "F", "Z"}));
    }

    void sortTypeNoneKeepsTheKeyAndHasNoSections()
    {
        SortedList list(&clock);
        list.model.setItems(sortFixture());
        list.proxy.handleCurrentSortType(4);
        // Type 8 is the one without an order of its own. The times now run upwards from 0 for "2"
        // to now() - 5 for "4", the reverse of what type 4 shows.
        list.proxy.handleCurrentSortType(8);
        // The last-use key stays, compared as plain values.
        QCOMPARE(list.column(Roles::UuidRole), (QStringList{"2", "3", "1", "4"}));
        QCOMPARE(list.column(Roles::SectionRole), repeated(4, QString()));
    }

    void rowsOfSimilarSitesFormTheirOwnBlock_data()
    {
        QTest::addColumn<int>("sortType");
        QTest::newRow("ascending") << 0;
        QTest::newRow("descending") << 2;
    }
    void rowsOfSimilarSitesFormTheirOwnBlock()
    {
        QFETCH(int, sortType);
        SortedList list(&clock);
        ItemRows rows;
        // 37 and 60 have no common divisor, so i * 37 % 60 hits each number once: i = 1 gives
        // "t37", i = 2 gives "t14". The titles are unique but arrive mixed, while the creation
        // times 0 to 10 repeat.
        for (int i = 0; i < 60; ++i)
            rows.append(listedRow(QString::number(i), QString("t%1").arg((i * 37) % 60, 2, 10, QChar('0')),
                                  {{"isSimilar", i % 3 == 0}, {"created_at", (i * 7) % 11}}));
        list.model.setItems(rows);
        list.proxy.handleCurrentSortType(sortType);
        const QStringList similar = list.column(Roles::SimilarRole);
        // One row in three is similar, 20 of 60. They must stay at the end for the descending type
        // too, so the direction may not turn the blocks round.
        QCOMPARE(similar.mid(0, 40), repeated(40, "false"));
        QCOMPARE(similar.mid(40), repeated(20, "true"));
        QCOMPARE(list.column(Roles::SectionRole).mid(40), repeated(20, "Similar"));
        // Within each block the sort type's order holds.
        const QStringList titles = list.column(Roles::TitleRole);
        for (int row = 1; row < 60; ++row) {
            // Rows 39 and 40 lie in different blocks, so their order says nothing about the sort
            // key.
            if (row == 40)
                continue;
            // Titles are unique and must rise strictly. Creation times repeat, so neighbours may
            // be equal there.
            if (sortType == 0)
                QVERIFY(titles.at(row - 1) < titles.at(row));
            else
                QVERIFY(list.proxy.index(row - 1, 0).data(Roles::CreatedAtRole).toInt() >=
                        list.proxy.index(row, 0).data(Roles::CreatedAtRole).toInt());
        }
    }

    void passwordGroupsCountTheirRows()
    {
        SortedList list(&clock);
        list.model.setItems(sortFixture());
        list.proxy.setSectionMode(ItemListSortProxyModel::ByPasswordInitial);
        list.proxy.handleCurrentSortType(6);
        // The counts in the section titles are asked for after mode and sort type are set, so that
        // they describe the groups now shown.
        list.proxy.refreshSectionCounts();
        // Two rows have the initial "P", and both carry the group's full count.
        QCOMPARE(list.column(Roles::SectionRole),
                 (QStringList{"A****** (1)", "P****** (2)", "P****** (2)", "Q****** (1)"}));
        list.proxy.setSectionMode(ItemListSortProxyModel::ByStrength);
        list.proxy.handleCurrentSortType(7);
        list.proxy.refreshSectionCounts();
        // Strength -2 reads as compromised, 0 as very poor and 1 as weak. Strength 3 has no
        // section, and so no count either.
        QCOMPARE(list.column(Roles::SectionRole), (QStringList{"Compromised (1)", "Very Poor (1)", "Weak (1)", ""}));
    }

    void subtitlesFollowTheirMode()
    {
        ListBridge fake;
        fake.core->reply("utils/generate_totp", QJsonObject{{"success", true}, {"value", "246810"}});
        // SortedList gives its model no bridge, but the one-time code is fetched through it, so
        // the three objects are joined by hand here.
        ItemListModel model(&fake.bridge, &clock);
        QItemSelectionModel selection;
        ItemListSortProxyModel proxy(&selection, &clock);
        proxy.setSourceModel(&model);
        selection.setModel(&proxy);
        model.setItems({listedRow("1", "Mail",
                                  {{"subtitle", "me@example.org"},
                                   {"totp", fake.bridge.encryptToProtectedText(QString("KEY"))},
                                   {"att_count", 2},
                                   {"created_at", 0}})});
        const QModelIndex row = proxy.index(0, 0);
        QCOMPARE(row.data(Roles::SubtitleRole).toString(), QString("me@example.org"));
        proxy.handleCurrentSortType(2);
        // Sorted by creation time, the subtitle shows that time instead of the row's own text, and
        // a time of 0 gives nothing. The index is fetched anew because a new sort type resets the
        // proxy, which ends earlier indexes.
        QCOMPARE(proxy.index(0, 0).data(Roles::SubtitleRole).toString(), QString());
        proxy.setSubtitleMode(ItemListSortProxyModel::TotpCode);
        // The chosen mode wins over the sort type, which is still the creation time.
        QCOMPARE(proxy.index(0, 0).data(Roles::SubtitleRole).toString(), QString("246 810"));
        proxy.setSubtitleMode(ItemListSortProxyModel::AttachmentCount);
        QCOMPARE(proxy.index(0, 0).data(Roles::SubtitleRole).toString(), QString("2 Attachments"));
    }

    // A time before today shows as the short date and time the narrow list has room for.
    void olderTimesShowInTheShortForm()
    {
        ItemListModel model(nullptr, &clock);
        QItemSelectionModel selection;
        ItemListSortProxyModel proxy(&selection, &clock);
        proxy.setSourceModel(&model);
        selection.setModel(&proxy);
        // Ten months before the clock's day, so the time cannot count as today's. The expected
        // text uses the system locale, not the default one set at the start.
        const QDateTime created(QDate(2025, 3, 4), QTime(5, 6));
        model.setItems({listedRow("1", "Mail", {{"created_at", int(created.toSecsSinceEpoch())}})});
        proxy.handleCurrentSortType(2);
        QCOMPARE(proxy.index(0, 0).data(Roles::SubtitleRole).toString(),
                 QLocale::system().toString(created, QLocale::ShortFormat));
    }

    void aNewSortTypeClearsTheSelectionTheSameKeepsIt()
    {
        SortedList list(&clock);
        list.model.setItems(sortFixture());
        list.select(1);
        QSignalSpy resets(&list.proxy, &QAbstractItemModel::modelReset);
        // Type 0 is what a new proxy starts with, so this call must leave rows and selection
        // alone.
        list.proxy.handleCurrentSortType(0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(list.selection.selectedIndexes().size(), 1);
        QVERIFY(list.proxy.index(1, 0).data(Roles::SelectedRole).toBool());
        // A change of type resets the proxy, and a selection model drops its selection when its
        // model is reset.
        list.proxy.handleCurrentSortType(3);
        QCOMPARE(resets.count(), 1);
        QVERIFY(!list.selection.hasSelection());
    }

    void removedRowsHandTheSelectionToASurvivingNeighbour_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QStringList>("selectedAfter");
        // With no row below the removed one, the selection moves up to the one above. The middle
        // row further down shows that the row below is preferred.
        QTest::newRow("last of three") << 3 << QList<int>{2} << QList<int>{2} << QStringList{"t1"};
        QTest::newRow("last of two") << 2 << QList<int>{1} << QList<int>{1} << QStringList{"t0"};
        QTest::newRow("a middle row") << 3 << QList<int>{1} << QList<int>{1} << QStringList{"t2"};
        QTest::newRow("the only row") << 1 << QList<int>{0} << QList<int>{0} << QStringList{};
        QTest::newRow("an unselected row") << 3 << QList<int>{0} << QList<int>{2} << QStringList{"t0"};
        QTest::newRow("nothing selected") << 3 << QList<int>{} << QList<int>{1} << QStringList{};
        // As long as another selected row survives, no neighbour is added to the selection.
        QTest::newRow("one of two selected") << 4 << QList<int>{1, 3} << QList<int>{1} << QStringList{"t3"};
        // Row 2 goes together with row 1, so the selection has to skip it and land on "t3".
        QTest::newRow("neighbour also goes") << 4 << QList<int>{1} << QList<int>{1, 2} << QStringList{"t3"};
    }
    void removedRowsHandTheSelectionToASurvivingNeighbour()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, removed);
        QFETCH(QStringList, selectedAfter);
        SortedList list(&clock);
        ItemRows items;
        for (int i = 0; i < rows; ++i)
            items.append(listedRow(QString::number(i), QString("t%1").arg(i)));
        // The titles "t0", "t1" and so on are already in sorted order, so a number in the data
        // means the same row in the view and in the items.
        list.model.setItems(items);
        for (int row : selected)
            list.select(row);
        ItemRows gone;
        for (int row : removed)
            gone.append(items.at(row));
        // The rows go from the source in one call. The proxy has to move the selection by itself,
        // as nothing else here touches it.
        list.model.removeItemRows(gone);
        QCOMPARE(list.selectedTitles(), selectedAfter);
    }

    void typedTextFindsTheRowToSelect_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::newRow("prefix") << QStringList{"bank", "mail", "music"} << "mu"
                                << "music";
        QTest::newRow("capitals") << QStringList{"bank", "Mail"} << "MA"
                                  << "Mail";
        // Without a title that starts with the text, the next one in sort order is taken: "c"
        // falls between "bravo" and "delta" and finds "delta". Past the end, the last row is used.
        QTest::newRow("between two titles") << QStringList{"bravo", "delta"} << "c"
                                            << "delta";
        QTest::newRow("after every title") << QStringList{"bravo", "delta"} << "zulu"
                                           << "delta";
        QTest::newRow("empty list") << QStringList{} << "a"
                                    << "";
    }
    void typedTextFindsTheRowToSelect()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        SortedList list(&clock);
        ItemRows items;
        for (const QString& title : titles)
            items.append(listedRow(title, title));
        list.model.setItems(items);
        // For an empty list the index is invalid. Its data reads as an empty text, which is what
        // the last data row expects.
        QCOMPARE(list.proxy.indexForTypedText(typed).data(Roles::TitleRole).toString(), found);
    }

    void theSelectionRoleFollowsTheSelection()
    {
        SortedList list(&clock);
        list.model.setItems(sortFixture());
        QSignalSpy changed(&list.proxy, &QAbstractItemModel::dataChanged);
        list.select(2);
        QCOMPARE(changed.count(), 1);
        // The third signal argument lists the changed roles. Naming only the selected role spares
        // views from reading the other roles again.
        QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>{Roles::SelectedRole});
        QCOMPARE(list.column(Roles::SelectedRole), (QStringList{"false", "false", "true", "false"}));
        // The fixture has four rows, so row 9 gives an invalid index, which data() must answer
        // with an invalid value.
        QVERIFY(!list.proxy.data(list.proxy.index(9, 0), Roles::TitleRole).isValid());
    }
};

// Gives back qExec's count of failed tests, 0 when none failed.
int runItemListSortProxyTests(int argc, char** argv)
{
    ItemListSortProxyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ItemListSortProxy.moc"
