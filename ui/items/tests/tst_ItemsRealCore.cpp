/*
 * Runs the item editor and the item page against a real core and vault, and checks each result by
 * asking the core again, not by trusting the models. Qt Test calls the private slots in the order
 * they are declared, and the slots lean on that: the first saves an item and keeps its uuid, and
 * the later ones show, edit, reorder and reopen that same item. A slot that is moved, or that
 * leaves another title, tag or attachment behind, changes what the next ones find. The two models
 * live from the first slot to the cleanup.
 */
#include "items/editor/EditModel.h"
#include "items/models/DetailAttachmentsModel.h"
#include "items/models/DetailFieldsModel.h"
#include "items/models/EditAttachmentsModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/EditTagsModel.h"
#include "items/models/WebformModel.h"
#include "items/page/DetailModel.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"

#include "RealItemsCore.h"

#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Filled by the handler below for the whole run and searched in cleanupTestCase().
QStringList gMessages;

// While installed it takes the place of the usual output, so messages are kept here and not
// printed.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) { gMessages.append(message); }

// Both passwords are searched for literally in messages and files, so they must be strings that
// cannot turn up there by chance.
constexpr const char* kPassword = "Tr0ub4dor&3-secret";
constexpr const char* kNewPassword = "correct-battery-staple-77";

} // namespace

// Opening, editing, saving and discarding items against the program's own core
// on a vault in a temporary folder.
class ItemsRealCoreTest : public QObject, RealItemsCore {
    Q_OBJECT
    std::unique_ptr<DetailModel> detail;
    std::unique_ptr<EditModel> editor;
    QString itemUuid;

    QJsonObject send(const char* type, const char* action, const QJsonObject& data, const QString& vault = "primary")
    {
        return bridge->sendCommand({{"type", type}, {"action", action}, {"data", data}, {"vault_uuid", vault}});
    }

    // Asks the core afresh on each call, so a comparison sees what was stored and not what the
    // editor still holds. A reply without an item gives an empty object.
    QJsonObject storedItem()
    {
        return send("item", "get_item", {{"uuid", itemUuid}, {"vault_uuid", "primary"}}).value("item").toObject();
    }

    // Deleted fields stay in the item's list with a non-zero mark, so they are skipped here. The
    // first live field of the type wins; with none, the empty object makes later reads come out as
    // empty text or 0.
    QJsonObject storedField(const QString& type)
    {
        for (const QJsonValue& value : storedItem().value("fields").toArray())
            if (value.toObject().value("type").toString() == type && value.toObject().value("deleted").toInt() == 0)
                return value.toObject();
        return {};
    }

    // Gives -1 when no row has the type. A row number holds only until the fields are reordered or
    // replaced, so callers look it up right where they use it.
    int editorRow(const QString& type)
    {
        for (int i = 0; i < editor->fieldsModel()->rowCount(); ++i)
            if (editor->fieldsModel()->get(i).toMap().value("type").toString() == type)
                return i;
        return -1;
    }

    // The signal has to arrive while saveAction() is still running: no event loop turns here, so a
    // later one would count as a failed save.
    bool save()
    {
        QSignalSpy succeeded(editor.get(), &EditModel::saveSucceeded);
        editor->saveAction();
        return succeeded.count() == 1;
    }

    // Gives an empty string if the file cannot be opened or written in full. The file lands in the
    // folder that cleanupTestCase() searches, so the content must not hold either password.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(root.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
        return file.fileName();
    }

private slots:
    void initTestCase()
    {
        // Installed before the vault is opened, so that messages from the opening are searched as
        // well.
        qInstallMessageHandler(recordMessage);
        QString error;
        QVERIFY2(openVault(&error), qPrintable(error));
        detail = std::make_unique<DetailModel>(services());
        editor = std::make_unique<EditModel>(services());
    }

    void cleanupTestCase()
    {
        // The models go first, while the core is still there, and whatever they log on the way out
        // is still recorded.
        editor.reset();
        detail.reset();
        // No plain secret reached a log line on the way.
        for (const QString& message : gMessages) {
            QVERIFY2(!message.contains(kPassword), qPrintable(message));
            QVERIFY2(!message.contains(kNewPassword), qPrintable(message));
        }
        qInstallMessageHandler(nullptr);
        // Nor any file of the data folder: logs, caches and the vault hold it encrypted or not at all.
        QDirIterator files(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // A file that cannot be read fails the run instead of being passed over unsearched.
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            QVERIFY2(!content.contains(kPassword) && !content.contains(kNewPassword), qPrintable(file.fileName()));
        }
    }

    void newItemIsSavedWithTagAndAttachment()
    {
        editor->showEditPageWithTemplate("login.default", "primary");
        QVERIFY(!editor->isUpdate());
        // The uuid exists before the first save; every later slot finds the item by it.
        itemUuid = editor->itemMap().value("uuid").toString();
        QVERIFY(!itemUuid.isEmpty());
        // Watches the model until the end of this slot and turns any breach of the item model
        // rules during the edits into a test failure.
        QAbstractItemModelTester fieldsTester(editor->fieldsModel(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        // An untouched template is no change; without this check the one after the edits would
        // prove little.
        QVERIFY(!editor->checkIfAnyUpdate());
        editor->setItemTitle("Bank");
        // The model takes values already protected, never the plain text.
        editor->fieldsModel()->setValue(editorRow("username"), bridge->encryptToProtectedText(QString("alice")));
        editor->fieldsModel()->setValue(editorRow("password"), bridge->encryptToProtectedText(QString(kPassword)));
        QVERIFY(editor->checkIfAnyUpdate());
        // The colon parts the levels and the blanks around each name are dropped: this becomes
        // "Work:Projects" on the page and the list Work, Projects in the editor.
        editor->tagsModel()->append("  Work :  Projects ");
        editor->attachmentsModel()->addAttachmentsFromFileUrls({writeFile("statement.txt", "balance 42\n")});
        QCOMPARE(editor->attachmentsModel()->rowCount(), 1);
        QVERIFY(save());
        // The same editor has turned from creating to updating, without the item being opened
        // again.
        QVERIFY(editor->isUpdate());

        QCOMPARE(storedItem().value("title").toString(), QString("Bank"));
        // Checked both ways: the stored text does not show the password, yet decrypts to exactly
        // it.
        const QString stored = storedField("password").value("value").toString();
        QVERIFY(!stored.contains(kPassword));
        QCOMPARE(bridge->decryptToQString(stored), QString(kPassword));
    }

    void pageShowsTheStoredItem()
    {
        QAbstractItemModelTester attachmentsTester(detail->attachmentsModel(),
                                                   QAbstractItemModelTester::FailureReportingMode::QtTest);
        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        QVERIFY(detail->showingItem());
        QCOMPARE(detail->itemTitle(), QString("Bank"));
        QVERIFY(detail->usernameExists());
        QVERIFY(detail->passwordExists());
        QVERIFY(!detail->urlExists());
        QCOMPARE(detail->tags(), (QVariantList{"Work:Projects"}));
        QCOMPARE(detail->attachmentsModel()->attCount(), 1);
        const QVariantMap attachment = detail->attachmentsModel()->get(0).toMap();
        QCOMPARE(attachment.value("name").toString(), QString("statement.txt"));
        // Page rows hold protected text only.
        for (int i = 0; i < detail->fieldsModel()->rowCount(); ++i)
            QVERIFY(!detail->fieldsModel()->get(i).toMap().value("value").toString().contains(kPassword));

        // The blanks in the name matter: they travel as %20 in the URL, and the file must still
        // appear under its plain name. Slashes are left unencoded to keep the path whole.
        const QString copy = root.filePath("copy of statement.txt");
        QVERIFY(detail->attachmentsModel()->saveToDisk("file://" + QUrl::toPercentEncoding(copy, "/"),
                                                       attachment.value("uuid").toString()));
        QFile written(copy);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("balance 42\n"));
    }

    // A form kept by the core the way a captured login stores it: the page lists its inputs.
    void savedWebFormIsShownFromTheCoresReply()
    {
        // A missing number reads as 0, so the check for a positive one also proves that the
        // username field was found.
        const int userUid = storedField("username").value("item_field_uid").toInt();
        QVERIFY(userUid > 0);
        // The first input points to a stored field by its number; the second has no such link and
        // carries its own value.
        const QJsonArray inputs{
            QJsonObject{{"kelvraType", "text"}, {"htmlName", "login"}, {"item_field_uid", userUid}},
            QJsonObject{{"kelvraType", "checkbox"}, {"htmlLabel", "Remember me"}, {"htmlValue", "on"}}};
        const QJsonArray forms{QJsonObject{{"location", "https://bank.example.com/login"}, {"fields", inputs}}};
        QVERIFY(send("item", "update_webform", {{"uuid", itemUuid}, {"vault_uuid", "primary"}, {"form_data", forms}})
                    .value("success")
                    .toBool());

        detail->handleItemSelected(QVariantMap{{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        QVERIFY(detail->webformExists());
        WebformModel& form = *detail->webformModel();
        QCOMPARE(form.rowCount(), 2);
        const QVariantMap login = form.get(0).toMap();
        // This input has no htmlLabel, so its htmlName serves as the label.
        QCOMPARE(login.value("label").toString(), QString("login"));
        const QVariantList choices = login.value("itemFields").toList();
        // The value is a position in the list of choices, not a field number. An invalid value
        // would read as 0 and quietly pick the first choice, hence the check before it is used.
        QVERIFY(login.value("value").isValid());
        QCOMPARE(choices.at(login.value("value").toInt()).toMap().value("item_field_uid").toInt(), userUid);
        QCOMPARE(form.get(1).toMap().value("value").toBool(), true);

        // Removed again: the page says the item has no form.
        QVERIFY(
            send("item", "update_webform", {{"uuid", itemUuid}, {"vault_uuid", "primary"}, {"form_data", QJsonArray()}})
                .value("success")
                .toBool());
        // Refreshing the form alone is enough here; the item is not selected again.
        detail->refreshWebForm();
        QVERIFY(!detail->webformExists());
    }

    void editedFieldIsStoredAndThePageFollows()
    {
        // Opening a stored item must not count as an edit in itself.
        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(editor->isUpdate());
        QVERIFY(!editor->checkIfAnyUpdate());
        QCOMPARE(editor->tagsModel()->tagPathLists(), (QVariantList{QStringList{"Work", "Projects"}}));
        editor->fieldsModel()->setValue(editorRow("password"), bridge->encryptToProtectedText(QString(kNewPassword)));
        QVERIFY(editor->checkIfAnyUpdate());
        // A new order that leaves a field out does not delete it.
        const int fieldCount = editor->fieldsModel()->rowCount();
        // Runs from the last row down to row 1, so row 0 is the one left out: with four rows the
        // order names 3, 2, 1.
        QVariantList order;
        for (int i = fieldCount - 1; i >= 1; --i)
            order.append(editor->fieldsModel()->get(i).toMap().value("item_field_uid"));
        editor->fieldsModel()->arrangeFieldWithOrderUUIDs(order);
        // Set up before the save, so a reload that comes during it is counted too.
        QSignalSpy pageReload(detail.get(), &DetailModel::reload);
        QVERIFY(save());
        QCOMPARE(bridge->decryptToQString(storedField("password").value("value").toString()), QString(kNewPassword));
        QCOMPARE(bridge->decryptToQString(storedField("username").value("value").toString()), QString("alice"));
        // Only fields not marked as deleted count, since a dropped field would still be in the
        // list. The total must equal the rows the editor had before the new order.
        int visible = 0;
        for (const QJsonValue& field : storedItem().value("fields").toArray())
            visible += field.toObject().value("deleted").toInt() == 0 ? 1 : 0;
        QCOMPARE(visible, fieldCount);
        // The core's change event reloads the page.
        QTRY_VERIFY_WITH_TIMEOUT(pageReload.count() >= 1, 5000);
        QVERIFY(detail->showingItem());
    }

    void discardedEditLeavesTheItemAsStored()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        editor->fieldsModel()->setValue(editorRow("username"), bridge->encryptToProtectedText(QString("mallory")));
        editor->setItemTitle("Not saved");
        QVERIFY(editor->checkIfAnyUpdate());
        // Opening the same item again without saving is the discard: title and change state must
        // come back from the store.
        editor->showEditPageWithUUID(itemUuid, "primary");
        QCOMPARE(editor->itemTitle(), QString("Bank"));
        QCOMPARE(bridge->decryptToQString(storedField("username").value("value").toString()), QString("alice"));
        QVERIFY(!editor->checkIfAnyUpdate());
    }

    void tagAndAttachmentRemovalsAreStored()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        // The item has one tag and one attachment at this point, so removing row 0 leaves none of
        // the old ones.
        editor->tagsModel()->remove(0);
        editor->tagsModel()->append("Home");
        editor->attachmentsModel()->remove(0);
        editor->attachmentsModel()->addAttachmentsFromFileUrls({writeFile("receipt.txt", "paid\n")});
        QVERIFY(editor->checkIfAnyUpdate());
        QVERIFY(save());
        const QJsonObject folders = send("folder", "get_folder_names", {{"uuid", itemUuid}, {"vault_uuid", "primary"}});
        const QJsonArray paths = folders.value("foldernames").toArray();
        // Exactly one path means that the old tag is gone and not merely joined by the new one.
        // Each path is itself a list of folders, so "Home" is the first folder of the first path.
        QCOMPARE(paths.size(), 1);
        QCOMPARE(paths.first().toArray().first().toObject().value("title").toString(), QString("Home"));
        const QVariantList attachments = bridge->fetchItemAttachments(itemUuid, "primary");
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.first().toMap().value("name").toString(), QString("receipt.txt"));
        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(!editor->checkIfAnyUpdate());
    }

    // A new icon or a new order of the attachments, with nothing else changed, is an edit
    // the editor must not drop unasked; once saved it is not one any more.
    void aNewIconOrAttachmentOrderAloneIsAChange()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        // Reversing needs two attachments, and the slot before left only one.
        editor->attachmentsModel()->addAttachmentsFromFileUrls({writeFile("second.txt", "2\n")});
        QVERIFY(save());

        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(!editor->checkIfAnyUpdate());
        EditAttachmentsModel& attachments = *editor->attachmentsModel();
        QCOMPARE(attachments.rowCount(), 2);
        QVariantList reversed;
        for (int i = attachments.rowCount() - 1; i >= 0; --i)
            reversed.append(attachments.get(i).toMap().value("uuid"));
        attachments.rearrangeWithOrderedUUids(reversed);
        QVERIFY(editor->checkIfAnyUpdate());
        QVERIFY(save());
        // Checked right after the save and again after reopening: the first shows that the editor
        // took the saved order as its new starting point, the second that the stored order agrees.
        QVERIFY(!editor->checkIfAnyUpdate());
        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(!editor->checkIfAnyUpdate());

        editor->setItemIconWithImage("web/bank");
        QVERIFY(editor->checkIfAnyUpdate());
        QVERIFY(save());
        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(!editor->checkIfAnyUpdate());
        QCOMPARE(storedItem().value("icon").toObject().value("image").toObject().value("file").toString(),
                 QString("web/bank"));
    }

    // The core's check leaves the order of fields out: the editor tells a move itself, until it
    // is saved or moved back.
    void aNewFieldOrderAloneIsAChange()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(!editor->checkIfAnyUpdate());
        EditFieldsModel& fields = *editor->fieldsModel();
        // The order as opened is kept, to move the fields back to it further down.
        QVariantList uids;
        for (const QVariant& field : fields.items())
            uids.append(field.toMap().value("item_field_uid"));
        QVERIFY(uids.size() >= 2);
        QVariantList swapped = uids;
        swapped.swapItemsAt(0, 1);
        fields.arrangeFieldWithOrderUUIDs(swapped);
        QVERIFY(editor->checkIfAnyUpdate());
        // Moving back clears the change, so the editor must compare orders and not just remember
        // that something moved.
        fields.arrangeFieldWithOrderUUIDs(uids);
        QVERIFY(!editor->checkIfAnyUpdate());
        fields.arrangeFieldWithOrderUUIDs(swapped);
        QVERIFY(save());
        QVERIFY(!editor->checkIfAnyUpdate());
        editor->showEditPageWithUUID(itemUuid, "primary");
        QVERIFY(!editor->checkIfAnyUpdate());
        // The field that was second now comes first after reopening, so the new order was really
        // stored.
        QCOMPARE(editor->fieldsModel()->items().value(0).toMap().value("item_field_uid"), swapped.value(0));
    }

    void refusedSaveIsShownAndKeepsTheEdit()
    {
        editor->showEditPageWithUUID(itemUuid, "primary");
        // A field without its number is refused by the core.
        QVariantList fields = editor->fieldsModel()->items();
        // The model still has its old rows until setFields(), so the row found there also fits
        // this copy of the list.
        QVariantMap broken = fields.at(editorRow("username")).toMap();
        broken.remove("item_field_uid");
        fields[editorRow("username")] = broken;
        editor->fieldsModel()->setFields(fields);
        editor->setItemTitle("Refused");
        QSignalSpy failed(editor.get(), &EditModel::saveFailed);
        editor->saveAction();
        // The refusal must be reported within saveAction(), with a text to show as the signal's
        // first argument.
        QCOMPARE(failed.count(), 1);
        QVERIFY(!failed.first().at(0).toString().isEmpty());
        // The editor keeps the new title while the store keeps the old one: a refused save changes
        // neither side.
        QCOMPARE(editor->itemTitle(), QString("Refused"));
        QCOMPARE(storedItem().value("title").toString(), QString("Bank"));
    }
};

QTEST_MAIN(ItemsRealCoreTest)
#include "tst_ItemsRealCore.moc"
