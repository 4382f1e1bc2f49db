/*
 * Runs the item editor's model against a scripted core and checks both what the model then shows
 * and which commands it sent. Before each test, init builds a new fake core with default replies
 * and a new model wired to it. A test then overrides the replies it cares about, opens an item,
 * edits or saves it, and reads the recorded commands back through lastSent. A reply set later for
 * the same action replaces the earlier one and stays in force for repeated calls, so it has to be
 * set before the model call that uses it.
 */
#include "CoreFolder.h"
#include "CoreRefusal.h"
#include "items/editor/EditModel.h"
#include "items/models/EditAttachmentsModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/EditTagsModel.h"

#include "CoreItem.h"
#include "FakeBridge.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The uid also forms the label, so field(10, ...) is labelled "F10". A nonzero last argument marks
// the field as deleted.
QJsonObject field(int uid, const QString& type, int order, int deleted = 0)
{
    return {{"item_field_uid", uid}, {"type", type},  {"label", QString("F%1").arg(uid)},
            {"value", "enc:61"},     {"orde", order}, {"deleted", deleted}};
}

// Each item lives in vault "primary", which differs from the active vault, so tests can tell the
// two apart in a command. An empty icon argument selects the default image icon.
QJsonObject item(const QString& uuid, const QJsonArray& fields, const QJsonObject& icon = {})
{
    return CoreItem::item(
        {{"uuid", uuid},
         {"vault_uuid", "primary"},
         {"title", "Bank"},
         {"note", "enc:6e"},
         {"template", "login.default"},
         {"category", "login"},
         {"icon", icon.isEmpty() ? QJsonObject{{"type", 1}, {"image", QJsonObject{{"file", "misc/login"}}}} : icon},
         {"fields", fields}});
}

// Turns each field into "uid@order", such as "5000@1", so that one list comparison covers both the
// position in the array and the stored order number.
QStringList uidsAndOrders(const QJsonArray& fields)
{
    QStringList list;
    for (const QJsonValue& value : fields)
        list.append(QString("%1@%2")
                        .arg(value.toObject().value("item_field_uid").toInt())
                        .arg(value.toObject().value("orde").toInt()));
    return list;
}

} // namespace

// The item editor over the scripted core.
class EditModelTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Holds the bridge and events that the model is given by address. It is declared before the
    // model because members are destroyed in reverse order, so the model goes first when the test
    // object ends.
    std::unique_ptr<FakeBridge> fake;
    std::unique_ptr<EditModel> model;
    // Handed to the model through a callback and not as a copy. It differs from the item vault on
    // purpose: commands checked below carry it at their top level, while their data names the
    // vault concerned.
    QString activeVault = "vault-b";

    // Returns the newest command of that kind, or an empty object if none was sent. Chained
    // value() calls on a missing command therefore give empty strings and arrays instead of
    // crashing.
    QJsonObject lastSent(const QString& typeAction) const
    {
        const auto commands = fake->core->commands(typeAction);
        return commands.isEmpty() ? QJsonObject() : commands.last().command;
    }

private slots:
    // Qt Test calls this before every test function and before every data row, so neither replies
    // nor recorded commands carry over.
    void init()
    {
        fake = std::make_unique<FakeBridge>();
        ItemServices services;
        services.bridge = &fake->bridge;
        services.events = &fake->events;
        // The slash is added because the path from QTemporaryDir does not end in one.
        services.tempFolder = dir.path() + "/";
        services.activeVaultUuid = [this] { return activeVault; };
        model = std::make_unique<EditModel>(services);
        fake->core->reply("attachment/get_for_item", QJsonObject{{"success", true}, {"attachments", QJsonArray()}});
        // Folder names come as a list of paths, each itself a list of folders. This is one path
        // with the single step "Work", which is why the tests expect nested lists for tags.
        fake->core->reply(
            "folder/get_folder_names",
            QJsonObject{{"success", true},
                        {"foldernames", QJsonArray{QJsonArray{CoreFolder::tag({{"title", "Work"}, {"uuid", "f1"}})}}}});
        for (const char* action : {"item/update", "item/add", "attachment/add_attachment"})
            fake->core->reply(action, QJsonObject{{"success", true}});
        fake->core->reply("utils/generate_uuid", QJsonObject{{"uuid", "att-1"}});
    }

    void storedItemKeepsHiddenFieldsAndSavesRenumbered()
    {
        // The uids probe the edges of a hidden range: 4000 and 4999 are hidden, while 3999 and
        // 5000 are shown. Type ".hidden" is hidden too, but ".desktop.x" is shown. Field 13 is
        // deleted and appears in neither list, which leaves four shown and three hidden.
        const QJsonArray fields{field(10, "username", 4), field(11, ".hidden", 9), field(12, ".desktop.x", 2),
                                field(4000, "text", 7),   field(4999, "text", 8),  field(3999, "text", 1),
                                field(5000, "text", 3),   field(13, "text", 5, 1)};
        fake->core->reply("item/get_item", QJsonObject{{"success", true}, {"item", item("i1", fields)}});
        QSignalSpy reload(model.get(), &EditModel::reload);
        model->showEditPageWithUUID("i1", "primary");
        QVERIFY(model->isUpdate());
        QCOMPARE(model->pageTitle(), QString("Edit"));
        QCOMPARE(reload.count(), 1);
        QCOMPARE(model->fieldsModel()->rowCount(), 4);
        QCOMPARE(model->hiddenFields().size(), 3);
        QCOMPARE(model->itemNote(), QString("enc:6e"));
        // The one stored tag gives two rows, so the row count is not the number of tags.
        QCOMPARE(model->tagsModel()->rowCount(), 2);

        // Names the four shown fields only; the hidden ones are not part of the arrangement.
        model->fieldsModel()->arrangeFieldWithOrderUUIDs({5000, 3999, 12, 10});
        model->saveAction();
        const QJsonObject sent = lastSent("item/update");
        QCOMPARE(sent.value("vault_uuid").toString(), QString("primary"));
        const QJsonObject data = sent.value("data").toObject();
        // Shown fields come first, numbered from 1 in their new sequence, so 5000 goes from order
        // 3 to 1. Hidden fields follow in the sequence they arrived in and keep their old numbers,
        // 9, 7 and 8. Deleted field 13 is not sent.
        QCOMPARE(uidsAndOrders(data.value("item").toObject().value("fields").toArray()),
                 (QStringList{"5000@1", "3999@2", "12@3", "10@4", "11@9", "4000@7", "4999@8"}));
        QCOMPARE(data.value("tags").toArray(), (QJsonArray{QJsonArray{"Work"}}));
        // The note travels back as the protected text it came as.
        QCOMPARE(data.value("item").toObject().value("note").toString(), QString("enc:6e"));
    }

    void failedSaveIsShownAndKeepsTheEdits()
    {
        fake->core->reply("item/get_item",
                          QJsonObject{{"success", true}, {"item", item("i1", {field(10, "text", 1)})}});
        model->showEditPageWithUUID("i1", "primary");
        // A real file is written and closed first, so its content is on disk when the model gets
        // the path.
        QFile picture(dir.filePath("a.txt"));
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write("a") == 1);
        picture.close();
        model->attachmentsModel()->addAttachmentsFromFileUrls({picture.fileName()});
        model->setItemTitle("Renamed");
        fake->core->reply("item/update", coreRefusal("Error while updating the item: disk full"));
        QSignalSpy failed(model.get(), &EditModel::saveFailed);
        QSignalSpy succeeded(model.get(), &EditModel::saveSucceeded);
        model->saveAction();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QString("Error while updating the item: disk full"));
        QCOMPARE(succeeded.count(), 0);
        // Attachments are sent only after the item itself was stored, so a refused update must
        // leave them waiting.
        QVERIFY(fake->core->commands("attachment/add_attachment").isEmpty());
        QCOMPARE(model->itemTitle(), QString("Renamed"));
        // The edits still count as unsaved after the failure, so the user can try again.
        QVERIFY(model->checkIfAnyUpdate());

        fake->core->reply("item/update", QJsonObject{{"success", true}});
        // Now the item is stored but its attachment is refused. That is also reported as a failed
        // save, with the attachment's own message.
        fake->core->reply("attachment/add_attachment", coreRefusal("Attachment is very large."));
        model->saveAction();
        // The spies count over the whole test, so this is the second failure in total.
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.last().at(0).toString(), QString("Attachment is very large."));
        fake->core->reply("attachment/add_attachment", QJsonObject{{"success", true}});
        model->saveAction();
        QCOMPARE(succeeded.count(), 1);
        // The waiting list is emptied once the upload went through, so another save would not send
        // the file again.
        QVERIFY(model->attachmentsModel()->added().isEmpty());
    }

    void copyOfAnItemIsAddedAsNew()
    {
        fake->core->reply(
            "item/duplicate_item",
            QJsonObject{{"success", true}, {"item", CoreItem::made(item("copy-1", {field(10, "text", 1)}))}});
        fake->core->reply("item/get_webform",
                          QJsonObject{{"success", true},
                                      {"webform", QJsonArray{QJsonObject{{"location", "https://shop.example.com/login"},
                                                                         {"fields", QJsonArray{}}}}}});
        // Starts from the opposite state, to prove that opening a copy resets it and does not
        // merely leave the default.
        model->setIsUpdate(true);
        model->showEditPageForDuplicate("i1", "primary");
        QVERIFY(!model->isUpdate());
        // The helper's title is "Bank"; the copy must show the suffix and, further down, be stored
        // with it.
        QCOMPARE(model->itemTitle(), QString("Bank (Copy)"));
        QCOMPARE(model->pageTitle(), QString("Add"));
        QCOMPARE(model->tagsModel()->tagPathLists(), (QVariantList{QStringList{"Work"}}));
        QCOMPARE(model->attachmentsModel()->itemUuid(), QString("copy-1"));
        // The web form is fetched by a separate command and has to end up in the item under this
        // key, or the copy would be saved without it.
        QVERIFY(model->itemMap().contains("form_data"));
        // A copy that was only opened does not count as changed, although it is not stored yet.
        QVERIFY(!model->checkIfAnyUpdate());
        model->saveAction();
        const QJsonObject added = lastSent("item/add").value("data").toObject().value("item").toObject();
        QCOMPARE(added.value("uuid").toString(), QString("copy-1"));
        QCOMPARE(added.value("title").toString(), QString("Bank (Copy)"));
        QVERIFY(added.contains("form_data"));
        // Stored now: a second save changes the item instead of adding it again.
        QVERIFY(model->isUpdate());
    }

    void newItemFromATemplateWithItsTag()
    {
        fake->core->reply(
            "item/create_item",
            QJsonObject{{"success", true}, {"item", CoreItem::made(item("new-1", {field(10, ".x", 1)}))}});
        fake->core->reply("folder/get_full_name_for_tag", QJsonObject{{"success", true}, {"name", "Home:Bills"}});
        // The vault argument is empty, so the tag is not looked up even though a tag uuid is
        // given.
        model->showEditPageWithTemplate("login.default", "primary", "tag-1", "");
        QVERIFY(fake->core->commands("folder/get_full_name_for_tag").isEmpty());
        // A new item shows all the template's fields.
        QCOMPARE(model->fieldsModel()->rowCount(), 1);
        QVERIFY(!model->tagsModel()->tagsChanged());
        QVERIFY(!model->checkIfAnyUpdate());
        model->fieldsModel()->setValue(0, "enc:62");
        QVERIFY(model->checkIfAnyUpdate());
        // For an item that is not stored yet, the model finds the change itself without asking the
        // core.
        QVERIFY(fake->core->commands("item/check_update").isEmpty());

        model->showEditPageWithTemplate("login.default", "primary", "tag-1", "vault-a");
        const QJsonObject tagCommand = lastSent("folder/get_full_name_for_tag");
        // The command's top level carries the active vault, while its data carries the vault the
        // tag belongs to.
        QCOMPARE(tagCommand.value("vault_uuid").toString(), QString("vault-b"));
        QCOMPARE(tagCommand.value("data").toObject().value("vault_uuid").toString(), QString("vault-a"));
        QVERIFY(model->tagsModel()->isTagPresent("Home:Bills"));
        QVERIFY(model->checkIfAnyUpdate());
        QCOMPARE(model->attachmentsModel()->itemUuid(), QString("new-1"));
    }

    // After a failed opening nothing of the earlier item is left to store again.
    void failedOpeningLeavesNoEarlierItem_data()
    {
        // Each row names the action that is refused, which also decides the way the editor is
        // opened in the test.
        QTest::addColumn<QString>("failing");
        QTest::newRow("new item from a template") << "item/create_item";
        QTest::newRow("stored item") << "item/get_item";
        QTest::newRow("copy of an item") << "item/duplicate_item";
    }

    void failedOpeningLeavesNoEarlierItem()
    {
        QFETCH(QString, failing);
        fake->core->reply("item/get_item",
                          QJsonObject{{"success", true}, {"item", item("i1", {field(10, "text", 1)})}});
        // Opens an item successfully first, so that there are fields and tags which the failed
        // opening has to clear.
        model->showEditPageWithUUID("i1", "primary");
        QCOMPARE(model->fieldsModel()->rowCount(), 1);
        QVERIFY(!model->tagsModel()->tagPathLists().isEmpty());
        fake->core->reply(failing, coreRefusal("Item not found."));
        // Folder names are refused as well, so tags cannot be filled again from the default reply.
        fake->core->reply("folder/get_folder_names", coreRefusal());
        if (failing == "item/create_item")
            model->showEditPageWithTemplate("nope", "primary");
        else if (failing == "item/get_item")
            model->showEditPageWithUUID("i2", "primary");
        else
            model->showEditPageForDuplicate("i1", "primary");
        QCOMPARE(model->itemTitle(), QString());
        QCOMPARE(model->fieldsModel()->rowCount(), 0);
        QVERIFY(model->tagsModel()->tagPathLists().isEmpty());
        QCOMPARE(model->attachmentsModel()->rowCount(), 0);
        // Both kinds of save are refused, because the row decides whether the model adds or
        // updates.
        fake->core->reply("item/add", coreRefusal("Error while adding the item: no title"));
        fake->core->reply("item/update", coreRefusal("Item not found."));
        QSignalSpy failed(model.get(), &EditModel::saveFailed);
        model->saveAction();
        QCOMPARE(failed.count(), 1);
        // Picks the action that matches the model's own state, then checks that no field of "i1"
        // went out with it.
        const QString sent = model->isUpdate() ? "item/update" : "item/add";
        QVERIFY(lastSent(sent).value("data").toObject().value("item").toObject().value("fields").toArray().isEmpty());
    }

    void firstSaveMakesTheEditorAnEditor()
    {
        fake->core->reply("item/create_item",
                          QJsonObject{{"success", true}, {"item", CoreItem::made(item("new-1", {}))}});
        model->showEditPageWithTemplate("login.default", "primary");
        QCOMPARE(model->pageTitle(), QString("Add"));
        // Created after the opening, so that only the title change caused by the save is counted.
        QSignalSpy title(model.get(), &EditModel::pageTitleChanged);
        fake->core->reply("item/add", QJsonObject{{"success", true}});
        model->saveAction();
        QCOMPARE(model->pageTitle(), QString("Edit"));
        QCOMPARE(title.count(), 1);
    }

    void changeCheckAsksTheCoreForStoredItems()
    {
        fake->core->reply("item/get_item",
                          QJsonObject{{"success", true}, {"item", item("i1", {field(10, "text", 1)})}});
        model->showEditPageWithUUID("i1", "primary");
        fake->core->reply("item/check_update", QJsonObject{{"changed", true}});
        QVERIFY(model->checkIfAnyUpdate());
        // A refused check counts as "not changed".
        fake->core->reply("item/check_update", coreRefusal());
        QVERIFY(!model->checkIfAnyUpdate());
        QCOMPARE(fake->core->commands("item/check_update").size(), 2);
        // A changed tag list is enough by itself: the answer is yes while the number of check
        // commands stays at 2.
        model->tagsModel()->append("Work");
        QVERIFY(model->checkIfAnyUpdate());
        QCOMPARE(fake->core->commands("item/check_update").size(), 2);
    }

    void iconChoices()
    {
        // The icon has type 1 and also a leftover custom uuid, so a path built from the uuid alone
        // would show the wrong picture.
        fake->core->reply(
            "item/get_item",
            QJsonObject{
                {"success", true},
                {"item",
                 item("i1", {field(10, "text", 1)},
                      QJsonObject{{"type", 1}, {"uuid", "gone"}, {"image", QJsonObject{{"file", "misc/login"}}}})}});
        model->showEditPageWithUUID("i1", "primary");
        model->setFavIconIsInUse(true);
        model->setItemIconWithImage("web/bank");
        // Choosing an image turns the favicon off again; the two choices exclude each other.
        QVERIFY(!model->favIconIsInUse());
        const QVariantMap icon = model->itemMap().value("icon").toMap();
        // The nested image has a type of its own, 4 here, separate from the icon's type, which
        // stays 1.
        QCOMPARE(icon.value("image").toMap().value("type").toInt(), 4);
        QCOMPARE(icon.value("type").toInt(), 1);
        QCOMPARE(model->itemIconPath(), QString("image://customicon/asset_web/bank"));

        model->setItemIconWithCustom("c9", "vault-a");
        // The path names the item's vault "primary" and not the source "vault-a", because the icon
        // is copied over to the item's vault.
        QCOMPARE(model->itemIconPath(), QString("image://customicon/customuuid_c9_primary"));
        const QJsonObject copy = lastSent("icon/copy_icon_vault");
        QCOMPARE(copy.value("data").toObject(),
                 (QJsonObject{{"src_vault_uuid", "vault-a"}, {"target_vault_uuid", "primary"}, {"uuid", "c9"}}));
        QCOMPARE(copy.value("vault_uuid").toString(), QString("vault-b"));
        // Deleting the custom icon in use falls back to the image chosen before it, "web/bank",
        // and sets type 1 again.
        model->customIconDeleted("c9");
        QCOMPARE(model->itemMap().value("icon").toMap().value("type").toInt(), 1);
        QCOMPARE(model->itemIconPath(), QString("image://customicon/asset_web/bank"));

        model->setItemIconWithCustom("c8", "primary");
        // Icon and item share a vault here, so no copy is needed and the count stays at 1.
        QCOMPARE(fake->core->commands("icon/copy_icon_vault").size(), 1);
    }

    void titleAndNoteChangeSilently()
    {
        // The setters store the value but do not emit the change signals, so anything bound to
        // those signals is not told about edits made this way.
        QSignalSpy title(model.get(), &EditModel::itemTitleChanged);
        QSignalSpy note(model.get(), &EditModel::itemNoteChanged);
        model->setItemTitle("T");
        model->setItemNote("enc:74");
        QCOMPARE(model->itemTitle(), QString("T"));
        QCOMPARE(model->itemNote(), QString("enc:74"));
        QCOMPARE(title.count() + note.count(), 0);
    }

    void singleFieldsGoToTheStoredItem()
    {
        fake->core->reply("item/add_or_update_totp_field", QJsonObject{{"success", true}});
        fake->core->reply("item/add_new_field", coreRefusal());
        // The field type selects the command: "totp" goes to the action that adds or updates,
        // other types to the one that adds a new field. The different replies show which was used,
        // since one gives true and the other false.
        QVERIFY(model->addTwoFAtoItem("i1", "primary", {{"type", "totp"}, {"value", "enc:31"}}));
        QVERIFY(!model->addTwoFAtoItem("i1", "primary", {{"type", "text"}, {"value", "enc:31"}}));
        const QJsonObject data = lastSent("item/add_new_field").value("data").toObject();
        QCOMPARE(data.value("uuid").toString(), QString("i1"));
        QCOMPARE(data.value("field").toObject().value("value").toString(), QString("enc:31"));
        fake->core->reply(
            "folder/get_matching_tags",
            QJsonObject{{"success", true},
                        {"folders", QJsonArray{CoreFolder::matching({{"title", "Work"}, {"path", "Work"}})}}});
        QCOMPARE(model->getMatchingTags("Wo", "").size(), 1);
        // An empty vault argument searches across vaults, sent as "all" in place of a vault uuid.
        QCOMPARE(lastSent("folder/get_matching_tags").value("vault_uuid").toString(), QString("all"));
    }
};

// The test class with Q_OBJECT is defined in a source file, so its generated meta-object code has
// to be included below, after the class.
QTEST_MAIN(EditModelTest)
#include "tst_EditModel.moc"
