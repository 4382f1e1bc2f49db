/*
 * Checks the models behind an item's stored web form and its web fields, from the rows they show
 * to the commands they send. WebformModel takes a raw form and the item's fields, links the two by
 * item_field_uid, and writes row removals back into the raw form before a save. One test runs this
 * against a real vault on disk; the others use CoreFixture, which supplies replies and records
 * commands. Both models need the item's uuid and vault set before they save or delete.
 */
#include "CoreFixture.h"
#include "CoreRefusal.h"

#include "items/models/WebFieldModel.h"
#include "items/models/WebformModel.h"

#include "RealVault.h"
#include "assistant/item/HelperEditModel.h"
#include "shell/bridge/CommandProcessorUI.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// key is the form attribute that carries the label, such as htmlName or htmlPlaceholder. uid ties
// the form field to an item field.
QJsonObject formField(const char* key, const QString& label, int uid = 0)
{
    return {{key, label}, {"item_field_uid", uid}, {"kelvraType", "text"}};
}

QJsonObject rawForm(const QJsonArray& fields) { return {{"webform", QJsonArray{QJsonObject{{"fields", fields}}}}}; }

// Reads the first form alone. Where the form or its fields are missing, Qt's JSON calls yield
// empty values, so the result is an empty list.
QStringList formLabels(const QJsonObject& raw)
{
    QStringList labels;
    for (const QJsonValue& f : raw.value("webform").toArray().first().toObject().value("fields").toArray())
        labels << WebformModel::formFieldLabel(f.toObject());
    return labels;
}

} // namespace

class WebFormsTests : public QObject {
    Q_OBJECT
private slots:
    // The program's own core keeps the form the model saves and answers
    // "get_webform" in the shape the model reads; a pruned form goes back pruned.
    void realCoreRoundTrip()
    {
        // Declared before the bridge, so the bridge is destroyed first and the directory is
        // removed after it.
        QTemporaryDir root;
        CommandProcessorUI bridge;
        QString error;
        QVERIFY2(createRealVault(bridge, root.path(), &error), qPrintable(error));
        // The form is stored under an item's uuid, so a login has to be created and saved first.
        HelperEditModel editor(HelperEditModel::Services{&bridge, {}});
        editor.showEditPageWithTemplate("login.default", "primary");
        editor.setItemTitle("Shop");
        QVERIFY(editor.saveAction());
        const QString uuid = editor.item().value("uuid").toString();
        QVERIFY(!uuid.isEmpty());

        WebformModel model(&bridge);
        model.setItemUuid(uuid);
        model.setVaultUuid("primary");
        model.setRawWebForm(rawForm(
            {formField("htmlName", "user", 1), formField("htmlName", "mail", 2), formField("htmlName", "pass", 3)}));
        QVERIFY(model.saveAction());
        // Asks the core afresh on every call, so the checks see what was stored and not the copy
        // the model holds.
        const auto stored = [&] {
            return bridge.sendCommand({{"type", "item"},
                                       {"action", "get_webform"},
                                       {"data", QJsonObject{{"uuid", uuid}, {"vault_uuid", "primary"}}},
                                       {"vault_uuid", "primary"}});
        };
        QJsonObject reply = stored();
        QVERIFY(reply.value("success").toBool());
        model.setWebForm(reply, {});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(2).data(WebformModel::LabelRole).toString(), QString("pass"));

        model.remove(1);
        // remove changes the rows; this call carries the change into the raw form, so it comes
        // between the removal and the save.
        model.modifyWebFormData();
        QVERIFY(model.saveAction());
        reply = stored();
        QCOMPARE(formLabels(reply), (QStringList{"user", "pass"}));

        // After the deletion the core reports no success for this item, rather than a form without
        // fields.
        model.deleteWebformData();
        QVERIFY(!stored().value("success").toBool());
    }

    // Three form fields meet four item fields. Section, separator and deleted field are left out
    // of the choices, so one remains: User, with id 2. Email has the same id, so its value is 0,
    // the place of User among the choices. The checkbox turns its text on into true, and pin with
    // id 99 finds no item field and has no value.
    void rowsOfTheFirstForm()
    {
        CoreFixture core;
        WebformModel model(&core.bridge);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QJsonObject checkbox{{"htmlName", "remember"}, {"kelvraType", "checkbox"}, {"htmlValue", "on"}};
        model.setWebForm(rawForm({formField("htmlPlaceholder", "Email", 2), checkbox, formField("htmlID", "pin", 99)}),
                         {QVariantMap{{"label", "S"}, {"type", "section"}, {"item_field_uid", 1}},
                          QVariantMap{{"label", "Line"}, {"type", "separator"}, {"item_field_uid", 5}},
                          QVariantMap{{"label", "Old"}, {"type", "text"}, {"item_field_uid", 6}, {"deleted", 1}},
                          QVariantMap{{"label", "User"}, {"type", "email"}, {"item_field_uid", 2}}});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(0).data(WebformModel::LabelRole).toString(), QString("Email"));
        QCOMPARE(model.index(0).data(WebformModel::ValueRole).toInt(), 0);
        QCOMPARE(model.index(0).data(WebformModel::ItemFieldsRole).toList().size(), 1);
        QCOMPARE(model.index(1).data(WebformModel::TypeRole).toString(), QString("checkbox"));
        QCOMPARE(model.index(1).data(WebformModel::ValueRole).toBool(), true);
        QVERIFY(!model.index(2).data(WebformModel::ValueRole).isValid());
        QVERIFY(!model.get(3).isValid());
    }

    void removedRowsDropTheirOwnFormFields_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("middle") << QStringList{"A", "B", "C"} << QList<int>{1} << QStringList{"A", "C"};
        // The second of two equal labels was removed: the first stays.
        QTest::newRow("same label") << QStringList{"A", "A", "B"} << QList<int>{1} << QStringList{"A", "B"};
        // Rows move up after a removal, so removing row 0 twice empties a list of two.
        QTest::newRow("all") << QStringList{"A", "B"} << QList<int>{0, 0} << QStringList{};
    }
    // Field ids run from 1 in the order of the labels. For the labels A, A, B, removing row 1 must
    // keep ids 1 and 3. The labels left would read A, B whichever A had gone, so that row compares
    // the ids as well.
    void removedRowsDropTheirOwnFormFields()
    {
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, removed);
        QFETCH(QStringList, kept);
        CoreFixture core;
        WebformModel model(&core.bridge);
        QJsonArray fields;
        for (int i = 0; i < labels.size(); ++i)
            fields.append(formField("htmlLabel", labels.at(i), i + 1));
        model.setWebForm(rawForm(fields), {});
        for (int row : removed)
            model.remove(row);
        model.modifyWebFormData();
        QCOMPARE(formLabels(model.rawWebForm()), kept);
        QJsonArray uids;
        for (const QJsonValue& f :
             model.rawWebForm().value("webform").toArray().first().toObject().value("fields").toArray())
            uids.append(f.toObject().value("item_field_uid"));
        if (QTest::currentDataTag() == QByteArray("same label"))
            QCOMPARE(uids, (QJsonArray{1, 3}));
    }

    // Deleting is an update with no form data. The vault v2 must appear both in the command and in
    // its data.
    void deleteSendsAnEmptyFormForTheItemsVault()
    {
        CoreFixture core;
        WebformModel model(&core.bridge);
        model.setItemUuid("i1");
        model.setVaultUuid("v2");
        QSignalSpy changed(&model, &WebformModel::webformModelChanged);
        model.deleteWebformData();
        QCOMPARE(changed.count(), 1);
        const QJsonObject command = core.commands("update_webform").back();
        const QJsonObject data = command.value("data").toObject();
        QCOMPARE(data.value("form_data").toArray(), QJsonArray());
        QCOMPARE(data.value("uuid").toString(), QString("i1"));
        QCOMPARE(data.value("vault_uuid").toString(), QString("v2"));
        QCOMPARE(command.value("vault_uuid").toString(), QString("v2"));
    }

    // Edits fields, then saves twice: once refused, once accepted. The refusal must not lose the
    // edits, since the second save still has to send the one remaining field with its new value.
    void webFieldsSaveToTheItemsOwnVault()
    {
        CoreFixture core;
        WebFieldModel model(&core.bridge);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItemUuid("i1");
        model.setVaultUuid("v2");
        model.setFields({QVariantMap{{"label", "Code"}, {"value", "enc:1"}, {"item_field_uid", 4001}},
                         QVariantMap{{"label", "Extra"}, {"value", "enc:2"}, {"item_field_uid", 4002}}});
        QCOMPARE(model.roleNames().value(0), QByteArray("label"));
        QCOMPARE(model.index(1).data(WebFieldModel::FieldUidRole).toInt(), 4002);
        QSignalSpy changed(&model, &WebFieldModel::webFieldsChanged);
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
        // The new value is kept without a dataChanged signal, so a view bound to the model is not
        // told of it. Row 5 lies past the end and is ignored.
        model.setValue(0, "enc:9");
        model.setValue(5, "enc:x");
        QCOMPARE(dataChanged.count(), 0);
        model.remove(1);

        core.replies["update_fields_only"] = coreRefusal();
        QVERIFY(!model.saveAction());
        core.replies["update_fields_only"] = QJsonObject{{"success", true}};
        QVERIFY(model.saveAction());
        QCOMPARE(changed.count(), 2);
        const QJsonObject command = core.commands("update_fields_only").back();
        const QJsonObject item = command.value("data").toObject().value("item").toObject();
        QCOMPARE(command.value("vault_uuid").toString(), QString("v2"));
        QCOMPARE(item.value("vault_uuid").toString(), QString("v2"));
        // Two fields were set and row 1 was removed, so just Code goes out, with enc:9 in place of
        // enc:1.
        QCOMPARE(item.value("fields").toArray().size(), 1);
        QCOMPARE(item.value("fields").toArray().first().toObject().value("value").toString(), QString("enc:9"));
    }
};

QTEST_MAIN(WebFormsTests)
#include "tst_WebForms.moc"
