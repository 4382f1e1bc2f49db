/*
 * Drives the template list model and the template editor against a fake core that answers from
 * scripted replies and records the commands it receives. Replies are keyed by "type/action", and a
 * later reply for a key replaces the earlier one, which is how a test switches from success to
 * refusal. A test sets its replies, calls a model, then checks both what the model shows and what
 * it sent. Fresh models and default replies are set up before each test, so no test depends on
 * another's edits.
 */
#include "CoreCategory.h"
#include "CoreRefusal.h"
#include "CoreTemplate.h"
#include "items/editor/EditTemplateModel.h"
#include "items/models/TemplateModel.h"

#include "FakeBridge.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A template as template/get_templates lists it: a vault's own one marked custom.
QJsonObject tmpl(const QString& uuid, const QString& title, int custom = 0, const QJsonObject& icon = {})
{
    // The key is spelled "cateogry_uuid" throughout this data, and the models are checked against
    // that spelling.
    const QJsonObject given{{"uuid", uuid}, {"title", title}, {"cateogry_uuid", "misc"}, {"icon", icon}};
    if (!custom)
        return CoreTemplate::builtIn(given);
    // A vault's own template has a different shape from a built-in one; the vault and the custom
    // mark are put on top of it here.
    QJsonObject own = CoreTemplate::own(given);
    own.insert("vault_uuid", "v2");
    own.insert("custom", custom);
    return own;
}

// Only uid, order and label differ between fields; sensitive starts out true so that a test can
// see it being switched off.
QJsonObject templField(int uid, int orde, const QString& label)
{
    return {{"label", label}, {"type", "text"},          {"uid", uid}, {"orde", orde}, {"sensitive", true},
            {"deleted", 0},   {"updated_at", 1700000000}};
}

// Three fields in order A, B, C with uids 5003, 5004 and 42. The short uid 42 lets a lookup with
// leading zeros be told apart from an exact one.
QJsonObject storedTemplate()
{
    return CoreTemplate::full(
        {{"uuid", "t1"},
         {"title", "Router"},
         {"cateogry_uuid", "misc"},
         {"icon", QJsonObject{{"type", 2}, {"uuid", "ic1"}}},
         {"field_json", QJsonArray{templField(5003, 1, "A"), templField(5004, 2, "B"), templField(42, 3, "C")}}});
}

// A row without a label yields an empty string instead of being skipped, so a comparison also
// catches a wrong number of rows.
QStringList labels(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& row : rows)
        out.append(row.toMap().value("label").toString());
    return out;
}

QStringList titles(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& row : rows)
        out.append(row.toMap().value("title").toString());
    return out;
}

} // namespace

// The template lists and the template editor over the scripted core.
class TemplateModelsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBridge> fake;
    // Both models get a pointer to the bridge inside fake; declared after it, they are destroyed
    // before it.
    std::unique_ptr<TemplateModel> templates;
    std::unique_ptr<EditTemplateModel> editor;

    // Needs at least one recorded command for the key, as last() must not be called on an empty
    // list. It returns just the "data" part; the vault_uuid beside it has to be read from the
    // command itself.
    QJsonObject lastSaved(const QString& key) const
    {
        return fake->core->commands(key).last().command.value("data").toObject();
    }

private slots:
    // Qt Test calls init() before each test function.
    void init()
    {
        fake = std::make_unique<FakeBridge>();
        ItemServices services;
        services.bridge = &fake->bridge;
        // Differs from the "v2" the tests pass in, so a result shows which of the two vaults a
        // model used.
        services.activeVaultUuid = [] { return QString("active"); };
        templates = std::make_unique<TemplateModel>(services);
        editor = std::make_unique<EditTemplateModel>(services);
        fake->core->reply("template/get_template", QJsonObject{{"success", true}, {"template", storedTemplate()}});
        fake->core->reply("utils/generate_uuid", QJsonObject{{"uuid", "new-uuid"}});
        fake->core->reply("template/add_template", QJsonObject{{"success", true}});
        fake->core->reply("template/update_template", QJsonObject{{"success", true}});
    }

    void editorLoadsAndSavesAStoredTemplate()
    {
        // Watches the model's signals and row counts during the whole test and reports a broken
        // model contract as a test failure.
        QAbstractItemModelTester tester(editor.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(editor->pageTitle(), QString("Add"));
        QSignalSpy title(editor.get(), &EditTemplateModel::templateTitleChanged);
        editor->showTemplatePageForEditMode("t1", "ignored", "v2");
        QCOMPARE(editor->pageTitle(), QString("Edit"));
        // The title comes from the core's answer; the "ignored" argument passed above does not
        // show up.
        QCOMPARE(title.last().at(0).toString(), QString("Router"));
        QCOMPARE(editor->rowCount(), 3);
        // The path joins the icon's uuid and the template's vault: ic1 and v2 give
        // customuuid_ic1_v2.
        QCOMPARE(editor->iconPath(), QString("image://customicon/customuuid_ic1_v2"));
        QCOMPARE(editor->data(editor->index(0), EditTemplateModel::UidRole).toInt(), 5003);
        // The label is not served through its role; the tests read it through get() and items().
        QVERIFY(!editor->data(editor->index(0), EditTemplateModel::LabelRole).isValid());
        QCOMPARE(editor->indexOfUuid("5004"), 1);
        // The uid is matched as written: "42" finds field C, "0042" finds nothing.
        QCOMPARE(editor->indexOfUuid("0042"), -1);
        QCOMPARE(editor->getWithUUID("42").toMap().value("label").toString(), QString("C"));

        // Uids may come as numbers or as strings, mixed in one list.
        editor->arrangeFieldWithOrderUUIDs({42, "5004", 5003});
        QCOMPARE(labels(editor->items()), (QStringList{"C", "B", "A"}));
        // C now stands first but still has order 3: arranging moves the rows and leaves their
        // numbers to be set on saving.
        QCOMPARE(editor->get(0).toMap().value("orde").toInt(), 3);
        // A list that leaves a field out keeps it, after the listed ones.
        editor->arrangeFieldWithOrderUUIDs({5003});
        // The unlisted fields keep their current order, C before B, not the order they were loaded
        // in.
        QCOMPARE(labels(editor->items()), (QStringList{"A", "C", "B"}));

        // The page passes a field's label, type and sensitivity together.
        editor->setFieldData(1, {{"label", "Renamed"}, {"type", "password"}, {"sensitive", 0}});
        QCOMPARE(editor->get(1).toMap().value("label").toString(), QString("Renamed"));
        QCOMPARE(editor->get(1).toMap().value("type").toString(), QString("password"));
        QCOMPARE(editor->get(1).toMap().value("sensitive").toInt(), 0);
        // Row 7 does not exist among three rows, so this call changes nothing; the saved list
        // below still has three fields.
        editor->setFieldData(7, {{"label", "x"}, {"type", "text"}, {"sensitive", 1}});
        editor->setValue(0, "v");
        editor->setTemplateTitle("Router 2");
        QVERIFY(editor->saveAction());
        const QJsonObject data = lastSaved("template/update_template");
        QCOMPARE(data.value("uuid").toString(), QString("t1"));
        QCOMPARE(data.value("title").toString(), QString("Router 2"));
        // What the page does not change goes back as the core sent it.
        QCOMPARE(data.value("cateogry_uuid").toString(), QString("misc"));
        QCOMPARE(data.value("vault_uuid").toString(), QString("v2"));
        const QJsonArray fields = data.value("field_json").toArray();
        QCOMPARE(fields.size(), 3);
        // Saving numbers the fields by position from 1, so A, C, B go out as 1, 2, 3 whatever
        // numbers they had.
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(fields.at(i).toObject().value("orde").toInt(), i + 1);
        QCOMPARE(fields.at(0).toObject().value("value").toString(), QString("v"));
        // The vault is named twice, in the command itself and inside its data, and both must be
        // the template's.
        QCOMPARE(fake->core->commands("template/update_template").last().command.value("vault_uuid").toString(),
                 QString("v2"));

        fake->core->reply("template/update_template", coreRefusal());
        QVERIFY(!editor->saveAction());
    }

    void duplicateAndNewTemplatesAreAdded()
    {
        // Duplicating loads the same stored template as editing but saves through add_template,
        // with a generated uuid in place of t1 and the category kept.
        editor->showTemplatePageForDuplicateMode("t1", "ignored", "v2");
        QCOMPARE(editor->pageTitle(), QString("Add"));
        // The copy's custom icon is read from the template's vault, not the active one.
        QCOMPARE(editor->iconPath(), QString("image://customicon/customuuid_ic1_v2"));
        QVERIFY(editor->saveAction());
        QJsonObject data = lastSaved("template/add_template");
        QCOMPARE(data.value("uuid").toString(), QString("new-uuid"));
        QCOMPARE(data.value("cateogry_uuid").toString(), QString("misc"));

        fake->core->reply(
            "template/create_blank_template",
            QJsonObject{{"success", true},
                        {"template", CoreTemplate::full({{"title", ""},
                                                         {"uuid", "blank"},
                                                         {"cateogry_uuid", "cards"},
                                                         {"icon", QJsonObject{{"type", 2}, {"uuid", "ic9"}}}})}});
        editor->showTemplatePageForNewMode("cards", "v2");
        // The blank template replaces the three fields loaded before.
        QCOMPARE(editor->rowCount(), 0);
        QCOMPARE(editor->iconPath(), QString("image://customicon/customuuid_ic9_v2"));
        // With no fields at all the answer is 2, so it cannot be read as a row count.
        QCOMPARE(editor->getLargestOrderNumberInItem(), 2);
        QVERIFY(editor->saveAction());
        data = lastSaved("template/add_template");
        QCOMPARE(data.value("cateogry_uuid").toString(), QString("cards"));
        QCOMPARE(data.value("uuid").toString(), QString("new-uuid"));
        // When a blank template is asked for, the "uuid" sent is that of the category.
        QCOMPARE(fake->core->commands("template/create_blank_template")
                     .last()
                     .command.value("data")
                     .toObject()
                     .value("uuid")
                     .toString(),
                 QString("cards"));

        // A refused load keeps what was there.
        fake->core->reply("template/get_template", coreRefusal());
        editor->showTemplatePageForEditMode("t9", "", "v3");
        QCOMPARE(editor->templateMap().value("cateogry_uuid").toString(), QString("cards"));
        // The page title turns to Edit even though the load was refused and the earlier template
        // stays in place.
        QCOMPARE(editor->pageTitle(), QString("Edit"));
    }

    void fieldListChanges()
    {
        QAbstractItemModelTester tester(editor.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        editor->showTemplatePageForEditMode("t1", "", "v2");
        QSignalSpy inserted(editor.get(), &QAbstractItemModel::rowsInserted);
        // The order and sensitivity passed in are overridden: order 1 becomes 4, after the three
        // existing fields, and sensitive true becomes 0. The deleted mark and the update time are
        // filled in by the model.
        editor->append({{"label", "New"}, {"uid", 6000}, {"sensitive", true}, {"orde", 1}});
        QCOMPARE(inserted.count(), 1);
        const QVariantMap added = editor->get(3).toMap();
        QCOMPARE(added.value("orde").toInt(), 4);
        QCOMPARE(added.value("sensitive").toInt(), 0);
        QCOMPARE(added.value("deleted").toInt(), 0);
        QVERIFY(added.value("updated_at").toLongLong() > 0);
        // Row 9 is out of range and is ignored; removing row 0 then takes out A.
        editor->remove(9);
        editor->remove(0);
        QCOMPARE(labels(editor->items()), (QStringList{"B", "C", "New"}));
        QVERIFY(!editor->get(-1).isValid());

        // Draws that land on 5000 or on a taken uid are drawn again.
        QList<quint32> draws{4999, 1000, 999};
        // 4999 lands on 5000, 1000 on 6000, which the appended field holds, and 999 gives 5999.
        // The list has exactly three draws, so a fourth would find it empty.
        editor->setRandomSource([&draws] { return draws.takeFirst(); });
        QCOMPARE(editor->generateCustomUIDforNewField(), 5999);
    }

    void iconChoices()
    {
        editor->showTemplatePageForEditMode("t1", "", "v2");
        QSignalSpy path(editor.get(), &EditTemplateModel::iconPathChanged);
        editor->setIconWithImage("misc/router");
        // Choosing an image turns the icon from type 2, the custom kind in the stored template,
        // into type 1.
        QCOMPARE(editor->templateMap().value("icon").toMap().value("type").toInt(), 1);
        QCOMPARE(path.count(), 1);
        fake->core->reply("icon/copy_icon_vault", QJsonObject{{"success", true}});
        // Drops the commands recorded by the load, so that the counts below start from zero.
        fake->core->clear();
        editor->setIconWithCustom("ic2", "v2");
        QCOMPARE(editor->iconPath(), QString("image://customicon/customuuid_ic2_v2"));
        // The icon is already in the template's vault, v2, so nothing has to be sent to the core.
        QCOMPARE(fake->core->commands().size(), 0);
        editor->setIconWithCustom("ic3", "primary");
        // An icon from another vault costs one command, and the path then names v2, the template's
        // vault, not primary where the icon came from.
        QCOMPARE(editor->iconPath(), QString("image://customicon/customuuid_ic3_v2"));
        QCOMPARE(fake->core->commands().size(), 1);
    }

    void categoriesPutTheVaultsOwnFirst()
    {
        fake->core->reply(
            "template/get_categories",
            CoreCategory::listed({QJsonObject{{"title", "Login"}, {"uuid", "login"}},
                                  QJsonObject{{"title", "Cards"}, {"uuid", "cards"}}},
                                 {QJsonObject{{"title", "beta"}, {"uuid", "c1"}, {"vault_uuid", "v2"}},
                                  QJsonObject{{"title", "Alpha"}, {"uuid", "c2"}, {"vault_uuid", "v2"}},
                                  QJsonObject{{"title", "alpha"}, {"uuid", "c3"}, {"vault_uuid", "v2"}}}));
        const QStringList order = titles(templates->getAllCategories("v2"));
        QCOMPARE(order.size(), 5);
        // "Alpha" and "alpha" are equal when case is ignored, so either may come first; comparing
        // them as a set leaves that open.
        QCOMPARE(QSet<QString>({order.at(0), order.at(1)}), (QSet<QString>{"Alpha", "alpha"}));
        // The built-in categories follow in the core's order, Login before Cards, and are not
        // sorted by title.
        QCOMPARE(order.mid(2), (QStringList{"beta", "Login", "Cards"}));
        const RecordedCommand sent = fake->core->commands("template/get_categories").last();
        QCOMPARE(sent.command.value("vault_uuid").toString(), QString("v2"));
        QVERIFY(sent.command.value("data").toObject().value("hidden_categories").isArray());
    }

    void categoryListingOrder()
    {
        fake->core->reply(
            "template/get_templates",
            QJsonObject{{"success", true},
                        {"templates", QJsonArray{tmpl("misc.other", "Other"), tmpl("b", "apple"), tmpl("c", "zeta", 1),
                                                 tmpl("d", "Banana"), tmpl("e", "Alpha", 1)}}});
        const QVariantList rows = templates->getAllTemplatesForCategoryUUID("misc", "v2");
        // The vault's own templates lead, sorted by title. Among the built-in ones case counts, so
        // "Banana" precedes "apple"; "Other" is put last although its capital O would sort before
        // "apple".
        QCOMPARE(titles(rows), (QStringList{"Alpha", "zeta", "Banana", "apple", "Other"}));
        QCOMPARE(rows.first().toMap().value("custom").toInt(), 1);
        QCOMPARE(rows.last().toMap().value("custom").toInt(), 0);
        // A QVariantMap returns its keys sorted. The row carries a ready iconPath in place of the
        // icon object, and the template's vault_uuid is not passed on.
        QCOMPARE(rows.first().toMap().keys(), (QStringList{"cateogry_uuid", "custom", "iconPath", "title", "uuid"}));

        // The login category keeps the core's order.
        QCOMPARE(titles(templates->getAllTemplatesForCategoryUUID("login", "v2")),
                 (QStringList{"Other", "apple", "zeta", "Banana", "Alpha"}));
    }

    void allAndCustomTemplates()
    {
        const QJsonObject customIcon{{"type", 2}, {"uuid", "ic1"}};
        const QJsonArray list{tmpl("b", "Banana", 0, customIcon), tmpl("a", "apple")};
        // The same two templates again, in the shape a vault's own ones have, to serve as the
        // custom listing.
        QJsonArray owns;
        for (const QJsonValue& one : list) {
            QJsonObject own = CoreTemplate::own(one.toObject());
            own.insert("vault_uuid", "v2");
            owns.append(own);
        }
        fake->core->reply("template/get_all_templates", QJsonObject{{"success", true}, {"templates", list}});
        fake->core->reply("template/get_custom_templates", QJsonObject{{"success", true}, {"templates", owns}});
        const QVariantList all = templates->getAllTemplates("v2");
        // Case is ignored in this listing, so "apple" precedes "Banana", the reverse of the
        // listing by category.
        QCOMPARE(titles(all), (QStringList{"apple", "Banana"}));
        QVERIFY(!all.first().toMap().contains("custom"));
        QCOMPARE(all.last().toMap().value("iconPath").toString(), QString("image://customicon/customuuid_ic1_v2"));

        const QVariantList custom = templates->getAllCustomTemplates("v2");
        // Custom templates stay in the order the core sent them.
        QCOMPARE(titles(custom), (QStringList{"Banana", "apple"}));
        const RecordedCommand sent = fake->core->commands("template/get_custom_templates").last();
        // The command is addressed to the active vault, while its data names the vault whose
        // templates are wanted.
        QCOMPARE(sent.command.value("vault_uuid").toString(), QString("active"));
        QCOMPARE(sent.command.value("data").toObject().value("vault_uuid").toString(), QString("v2"));
    }

    void refusalsGiveNothing()
    {
        // The refusal still carries a template, so a model that read the list without looking at
        // "success" would return a row and fail here.
        QJsonObject refused = coreRefusal();
        refused.insert("templates", QJsonArray{tmpl("a", "A")});
        for (const char* key : {"template/get_templates", "template/get_all_templates", "template/get_custom_templates",
                                "template/get_categories", "template/delete_template"})
            fake->core->reply(key, refused);
        QVERIFY(templates->getAllTemplatesForCategoryUUID("misc", "v2").isEmpty());
        QVERIFY(templates->getAllTemplates("v2").isEmpty());
        QVERIFY(templates->getAllCustomTemplates("v2").isEmpty());
        QVERIFY(templates->getAllCategories("v2").isEmpty());
        QVERIFY(!templates->deleteTemplate("a", "v2"));
        // "success" must be a boolean.
        fake->core->reply("template/delete_template", QJsonObject{{"success", 1}});
        QVERIFY(!templates->deleteTemplate("a", "v2"));
        fake->core->reply("template/delete_template", QJsonObject{{"success", true}});
        QVERIFY(templates->deleteTemplate("a", "v2"));
        QCOMPARE(fake->core->commands("template/delete_template")
                     .last()
                     .command.value("data")
                     .toObject()
                     .value("uuid")
                     .toString(),
                 QString("a"));
    }
};

// Runs with a QCoreApplication alone, so no display is needed: the models hand out icon paths as
// text and no image is drawn.
QTEST_GUILESS_MAIN(TemplateModelsTest)
#include "tst_TemplateModels.moc"
