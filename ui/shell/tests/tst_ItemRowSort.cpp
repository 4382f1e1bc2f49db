/*
 * Checks the order sortItemRows gives for the tested sort numbers, on short lists written as maps
 * and on one long random list. In the short cases maps are turned into ItemRows, sorted in place
 * and turned back before the titles are compared. Rows that tie on host, last use, usage or
 * strength are expected in title order, and a number outside the known range leaves the order
 * alone.
 */
#include "shell/util/ItemRowSort.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QTest>
#include <QVariantMap>

namespace {

// The title goes in last, so it wins over a title in more.
QVariantMap row(const QString& title, const QVariantMap& more = {})
{
    QVariantMap map = more;
    map.insert("title", title);
    return map;
}

QStringList field(const QVariantList& rows, const char* key)
{
    QStringList values;
    for (const QVariant& r : rows)
        values << r.toMap().value(key).toString();
    return values;
}

} // namespace

class ItemRowSortTest : public QObject {
    Q_OBJECT
private slots:
    void orders_data()
    {
        QTest::addColumn<int>("sortType");
        QTest::addColumn<QVariantList>("maps");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("title, subtitle") << 0
                                         << QVariantList{row("b", {{"subtitle", "y"}}), row("a", {{"subtitle", "z"}}),
                                                         row("a", {{"subtitle", "x"}})}
                                         << QStringList{"a", "a", "b"};
        // A url without a scheme still yields its host: z and x both have b.example and fall back
        // to title order. The row without a host comes last, though its title e is the smallest.
        QTest::newRow("host, no host last")
            << 1
            << QVariantList{row("e", {{"url", ""}}), row("z", {{"url", "b.example/path"}}),
                            row("y", {{"url", "https://a.example/x"}}), row("x", {{"url", "https://b.example/"}})}
            << QStringList{"y", "x", "z", "e"};
        QTest::newRow("created, newest first")
            << 2 << QVariantList{row("a", {{"created_at", 1}}), row("b", {{"created_at", 3}})} << QStringList{"b", "a"};
        QTest::newRow("last used, ties by title")
            << 4
            << QVariantList{row("b", {{"last_used", 5u}}), row("a", {{"last_used", 5u}}), row("c", {{"last_used", 9u}})}
            << QStringList{"c", "a", "b"};
        QTest::newRow("usage") << 5 << QVariantList{row("b", {{"usage_count", 1}}), row("a", {{"usage_count", 2}})}
                               << QStringList{"a", "b"};
        // The titles run against the initials, so sorting by title by mistake would show.
        QTest::newRow("initial") << 6 << QVariantList{row("1", {{"initial", "Q"}}), row("2", {{"initial", "B"}})}
                                 << QStringList{"2", "1"};
        QTest::newRow("weakest first, ties by title")
            << 7 << QVariantList{row("c", {{"strength", 3}}), row("b", {{"strength", 1}}), row("a", {{"strength", 1}})}
            << QStringList{"a", "b", "c"};
        QTest::newRow("none keeps the order")
            << 8 << QVariantList{row("b"), row("a"), row("c")} << QStringList{"b", "a", "c"};
        QTest::newRow("out of range") << -1 << QVariantList{row("b"), row("a")} << QStringList{"b", "a"};
        QTest::newRow("empty title first") << 0 << QVariantList{row("a"), row("")} << QStringList{"", "a"};
    }

    void orders()
    {
        QFETCH(int, sortType);
        QFETCH(QVariantList, maps);
        QFETCH(QStringList, titles);
        ItemRows sorted = itemRowsFromMaps(maps);
        sortItemRows(sorted, sortType);
        const QVariantList rows = itemRowsToMaps(sorted);
        QCOMPARE(field(rows, "title"), titles);
        // Two rows share the title a, so the titles alone cannot show that x came before z.
        if (QByteArray(QTest::currentDataTag()) == "title, subtitle")
            QCOMPARE(field(rows, "subtitle"), (QStringList{"x", "z", "y"}));
    }

    void aLongListIsOrderedThroughout()
    {
        // A fixed seed gives the same list in each run. 900 titles times 30 counts make at most
        // 27000 pairs for 50000 rows, so ties and full duplicates are certain.
        QRandomGenerator random(3);
        ItemRows rows;
        for (int i = 0; i < 50000; ++i)
            rows << ItemRow::fromMap(
                row(QStringLiteral("t%1").arg(random.bounded(900)), {{"usage_count", int(random.bounded(30))}}));
        sortItemRows(rows, 5);
        QCOMPARE(rows.size(), 50000);
        QCollator collator;
        for (int i = 1; i < rows.size(); ++i) {
            const ItemRow& a = rows.at(i - 1);
            const ItemRow& b = rows.at(i);
            QVERIFY(a->usageCount >= b->usageCount);
            // Titles are compared only within one usage count; equal titles are allowed, hence <=
            // 0.
            if (a->usageCount == b->usageCount)
                QVERIFY(collator.compare(a->title, b->title) <= 0);
        }
    }
};

QTEST_MAIN(ItemRowSortTest)
#include "tst_ItemRowSort.moc"
