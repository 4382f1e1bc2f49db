/*
 * Checks the list models behind an item's page and editor: rows of fields, the table of field
 * types, the editor's field list and its tag list. The three small builders make the variant maps
 * the models take in, and the tests compare what comes back through getters, roles and signals.
 * Each test slot builds its own model, so no state passes between tests. Within a slot the order
 * of calls matters, since later checks rely on the rows left by earlier ones.
 */
#include "items/models/DetailFieldsModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/EditTagsModel.h"
#include "items/models/FieldTypesModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The label is derived from the number, so field(12, 1) is "F12" and a lookup can be checked by
// label alone.
QVariantMap field(int uid, int order, const QString& type = "text")
{
    return {{"item_field_uid", uid}, {"orde", order}, {"type", type}, {"label", QString("F%1").arg(uid)}};
}

// Reduces rows to their numbers in list order; a row without "item_field_uid" would read as 0.
QVariantList uids(const QVariantList& rows)
{
    QVariantList list;
    for (const QVariant& row : rows)
        list.append(row.toMap().value("item_field_uid").toInt());
    return list;
}

QVariantMap folder(const QString& title, const QString& uuid) { return {{"title", title}, {"uuid", uuid}}; }

} // namespace

// The page's rows, the field-type table and the editor's field and tag lists.
class ItemListModelsTest : public QObject {
    Q_OBJECT
private slots:
    void pageRowsAreReadOnlyThroughGet()
    {
        DetailFieldsModel model;
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 1);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        const QVariantList rows{field(1, 1), QVariantMap{{"type", "separator"}}, field(2, 2)};
        model.setFields(rows);
        QCOMPARE(model.rowCount(), 3);
        // Rows are counted but have no valid index, so index() and data() give nothing and get()
        // is the way to a row.
        QVERIFY(!model.index(0, 0).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::UserRole + 1).isValid());
        QCOMPARE(model.get(2), rows.at(2));
        QVERIFY(!model.get(3).isValid());
        model.setFields({});
        QCOMPARE(model.rowCount(), 0);
        // Each setFields() call resets the model once, and emptying the list counts too.
        QCOMPARE(reset.count(), 2);
        const auto roles = model.roleNames();
        QCOMPARE(roles.size(), 6);
        // 257 is Qt::UserRole + 1. The tests use bare role numbers, so reordering a model's roles
        // breaks them.
        QCOMPARE(roles.value(257), QByteArray("label"));
        QCOMPARE(roles.value(262), QByteArray("lastUpdated"));
    }

    void fieldTypesTableAnswersOnAllRows()
    {
        FieldTypesModel model;
        // The tester follows the model's signals from here on and reports a broken row or index
        // rule as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 20);
        const struct {
            const char* type;
            // Lookup is case-sensitive: "text" is row 0 while "Text" is unknown and answers -1.
            int index;
        } positions[] = {{"multiline", 10}, {"ccName", 11}, {"ccValidfrom", 19}, {"Text", -1},
                         {"section", -1},   {"none", -1},   {"text", 0}};
        for (const auto& position : positions)
            QCOMPARE(model.indexforType(position.type), position.index);
        QCOMPARE(model.typeForIndex(19), QString("ccValidfrom"));
        QCOMPARE(model.typeForIndex(20), QString());
        QCOMPARE(model.typeForIndex(-1), QString());
        QList<int> sensitive;
        // Runs one step past both ends of rows 0 to 19, so -1 and 20 must answer false rather than
        // read outside the table.
        for (int i = -1; i <= 20; ++i)
            if (model.isTypeOnIndexShouldBeSensitive(i))
                sensitive.append(i);
        QCOMPARE(sensitive, (QList<int>{1, 2, 13, 14, 17}));
        QVERIFY(model.isFieldTypePassword("ccTxnpassword"));
        QVERIFY(model.isFieldTypePassword("password"));
        QVERIFY(!model.isFieldTypePassword("pin"));
        QCOMPARE(model.data(model.index(6), 257).toString(), QString("url"));
        QCOMPARE(model.data(model.index(9), 258).toString(), QString("One-time Code"));
        QVERIFY(!model.data(model.index(6), 259).isValid());

        QSignalSpy changed(&model, &FieldTypesModel::showCCTypesChanged);
        // The card types are shown from the start, so setting true again must not signal.
        model.setShowCCTypes(true);
        QCOMPARE(changed.count(), 0);
        model.setShowCCTypes(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.rowCount(), 10);
        // Hiding the card types shortens rowCount() to 10, yet typeForIndex() still answers from
        // the full table, here for row 15.
        QCOMPARE(model.typeForIndex(15), QString("ccExpiry"));
    }

    void editorFieldsAreAddedAndNumbered()
    {
        EditFieldsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.getLargestOrderNumberInItem(), 2);
        model.setFields({field(10, 1), field(101, 7, "section"), field(11, 3)});
        // Despite its name the method answers one more than the largest "orde": 7 gives 8. The
        // empty model above answers 2.
        QCOMPARE(model.getLargestOrderNumberInItem(), 8);

        QSignalSpy added(&model, &EditFieldsModel::newFieldAdded);
        QVariantMap fresh = field(5555, 1);
        fresh["sensitive"] = 1;
        // append() overrides what the caller passed: "orde" 1 becomes 8, "sensitive" 1 becomes 0
        // and "deleted" is added as 0. The signal carries the map as stored.
        model.append(fresh);
        QCOMPARE(added.count(), 1);
        const QVariantMap stored = model.get(3).toMap();
        QCOMPARE(stored.value("orde").toInt(), 8);
        QCOMPARE(stored.value("sensitive").toInt(), 0);
        QCOMPARE(stored.value("deleted").toInt(), 0);
        QCOMPARE(added.first().at(0).toMap(), stored);

        // The section is row 1, so the new field lands right below it at row 2. An unknown section
        // puts the field at row 0, and neither insertion emits newFieldAdded.
        model.appendInSection(field(5556, 0), "101");
        QCOMPARE(model.get(2).toMap().value("item_field_uid").toInt(), 5556);
        model.appendInSection(field(5557, 0), "4242");
        QCOMPARE(model.get(0).toMap().value("item_field_uid").toInt(), 5557);
        QCOMPARE(added.count(), 1);

        QCOMPARE(model.data(model.index(0), 260).toInt(), 5557);
        QVERIFY(!model.data(model.index(0), 257).isValid());
        model.renumberOrder();
        for (int i = 0; i < model.rowCount(); ++i)
            QCOMPARE(model.get(i).toMap().value("orde").toInt(), i + 1);
        // Six rows are left by now; removing row 0 leaves five, and row 99 is ignored.
        model.remove(0);
        model.remove(99);
        QCOMPARE(model.rowCount(), 5);
    }

    void editorFieldLookupsAndChanges()
    {
        EditFieldsModel model;
        QVariantMap unnumbered{{"label", "no number"}};
        model.setFields({field(12, 1, "url"), unnumbered, field(13, 2, "url")});
        QCOMPARE(model.getWithUUID("12").toMap().value("label").toString(), QString("F12"));
        // A field without a number reads as 0, so looking up "0" finds it.
        QCOMPARE(model.getWithUUID("0").toMap().value("label").toString(), QString("no number"));
        QVERIFY(!model.getWithUUID("99").isValid());
        QCOMPARE(model.indexOfUuid("13"), 2);

        model.setValue(0, "ab12");
        QCOMPARE(model.get(0).toMap().value("value").toString(), QString("ab12"));
        // No "expiry" is passed, but the stored row must still hold the key, with a null value.
        model.setFieldData(2, {{"label", "Site"}, {"value", "cd34"}, {"type", "url"}, {"sensitive", 0}});
        const QVariantMap changed = model.get(2).toMap();
        QCOMPARE(changed.value("label").toString(), QString("Site"));
        QVERIFY(changed.contains("expiry"));
        QVERIFY(changed.value("expiry").isNull());
        // Each entry maps a url field's value to its label, in row order; the row without a type
        // is left out.
        QCOMPARE(model.urlFieldLabels(), (QVariantList{QVariantMap{{"ab12", "F12"}}, QVariantMap{{"cd34", "Site"}}}));
        model.setValue(7, "x");
        QVERIFY(!model.get(7).isValid());
    }

    // A field left out of a new order is kept: a save without it would delete it.
    void reorderKeepsUnlistedFields()
    {
        EditFieldsModel model;
        model.setFields({field(1, 1), field(2, 2), field(3, 3)});
        // Listed fields come first in the given order and the unlisted 2 follows them.
        model.arrangeFieldWithOrderUUIDs({3, 1});
        QCOMPARE(uids(model.items()), (QVariantList{3, 1, 2}));
        // Numbers may come as strings or integers, and 77, which no row has, is skipped.
        model.arrangeFieldWithOrderUUIDs({"2", 77, "3", "1"});
        QCOMPARE(uids(model.items()), (QVariantList{2, 3, 1}));
    }

    void newFieldNumbersStayInRangeAndFree()
    {
        EditFieldsModel model;
        QVariantList rows;
        // Fills 5001 to 9998 except for one number, so the answer must be 7777 whatever is drawn.
        for (int uid = 5001; uid <= 9998; ++uid)
            if (uid != 7777)
                rows.append(field(uid, 1));
        model.setFields(rows);
        QCOMPARE(model.generateCustomUIDforNewField(), 7777);

        // Draws that land on a taken number, on 0 mod 4999 or at the range's ends are drawn again.
        QList<quint32> draws{4999u * 3, 4999u + 1, 4998, 4999u * 7 + 2};
        model.setFields({field(5001, 1)});
        model.setRandomSource([&draws] { return draws.takeFirst(); });
        // A draw becomes 5000 plus its remainder by 4999. The first call uses three draws:
        // remainder 0 is refused, 1 gives the taken 5001, and 4998 gives 9998. The fourth draw
        // gives 5002. The list must not run dry, as takeFirst() needs an element.
        QCOMPARE(model.generateCustomUIDforNewField(), 9998);
        QCOMPARE(model.generateCustomUIDforNewField(), 5002);
        // A generator that keeps failing answers one value: the search ends all the same.
        model.setFields({field(6460, 1)});
        // 0xFFFFFFFF leaves 1460 by 4999, which is 6460 and taken every time; the answer is then
        // 5001, the lowest number in the range.
        model.setRandomSource([] { return 0xFFFFFFFFu; });
        QCOMPARE(model.generateCustomUIDforNewField(), 5001);
    }

    void typedTagsAreNormalised()
    {
        // Spaces around a folder name go, inner runs of white space become one space, commas are
        // dropped and empty folders vanish, so ":" ends up as an empty path.
        const struct {
            const char* typed;
            const char* stored;
        } cases[] = {{"  Work :  Projects  ", "Work:Projects"},
                     {"a,,b", "ab"},
                     {":Work::Home:", "Work:Home"},
                     {"Work\t\tHome", "Work Home"},
                     {":", ""},
                     {",,,", ""}};
        for (const auto& c : cases)
            QCOMPARE(normalizedTagPath(c.typed), QString(c.stored));

        EditTagsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The list ends in an extra "add-tag" row, so rowCount() is the number of tags plus one.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0), 258).toString(), QString("add-tag"));
        // A path that normalises to nothing adds no row but still marks the tags as changed.
        model.append(":");
        QVERIFY(model.tagsChanged());
        QCOMPARE(model.rowCount(), 1);
        model.append("  Work :  Projects  ");
        // Equals the tag before it once that is normalised, so it is not added twice.
        model.append("Work:Projects");
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(model.isTagPresent("Work:Projects"));
        QVERIFY(!model.isTagPresent("work:projects"));
        QCOMPARE(model.tagPathLists(), (QVariantList{QStringList{"Work", "Projects"}}));
        model.remove(0);
        QCOMPARE(model.rowCount(), 1);
    }

    void storedTagsKeepTheirFolderNames()
    {
        EditTagsModel model;
        model.append("x");
        // Loading stored tags replaces "x" and clears the changed mark.
        model.setTagPaths({QVariantList{folder("Work", "u1"), folder("Projects", "u2")},
                           QVariantList{folder("a:b", "u3"), folder("c", "u4")}});
        QVERIFY(!model.tagsChanged());
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(0), 257).toString(), QString("Work:Projects"));
        QCOMPARE(model.data(model.index(0), 258).toString(), QString("u1,u2"));
        // A name holding ":" stays one folder when the item is saved.
        QCOMPARE(model.tagPathLists(), (QVariantList{QStringList{"Work", "Projects"}, QStringList{"a:b", "c"}}));
        // Removing a row that does not exist keeps the rows but sets the changed mark.
        model.remove(9);
        QVERIFY(model.tagsChanged());
        QCOMPARE(model.rowCount(), 3);
    }

    void clearedTagsAreReadAgainByTheScreens()
    {
        EditTagsModel model;
        model.append("one");
        model.append("two");
        model.clear();
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(model.tagPathLists().isEmpty());
    }
};

// Runs the private slots in the order they are declared. The class with Q_OBJECT lives in this
// source file, so its generated moc code has to be included below.
QTEST_MAIN(ItemListModelsTest)
#include "tst_ItemListModels.moc"
