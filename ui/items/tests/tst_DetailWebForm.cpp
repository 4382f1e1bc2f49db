/*
 * Checks the item page's web form and web fields, the attachment loader and the wiping of buffers
 * against a scripted core that records the commands it gets. In the form tests select() loads the
 * item and its form, remove() takes rows away, modifyWebFormData() prunes the kept form to match
 * and saveAction() sends it; the recorded update commands then show what would be stored. A reply
 * stays in force for its command until the test sets another. Form calls finish before they
 * return, but the attachment loader answers later, so its tests wait for signals.
 */
#include "CoreRefusal.h"
#include "items/models/WebFieldModel.h"
#include "items/models/WebformModel.h"
#include "items/page/AttachmentData.h"
#include "items/page/DetailModel.h"
#include "items/services/WipedBuffers.h"

#include "CoreItem.h"
#include "FakeBridge.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// A deleted field keeps its value and type here, so a test can show that the flag alone takes it
// out.
QJsonObject field(int uid, const QString& label, const QString& type = "text", const QString& value = "enc:61",
                  int deleted = 0)
{
    return {{"item_field_uid", uid}, {"label", label}, {"type", type}, {"value", value}, {"deleted", deleted}};
}

QJsonObject itemReply(const QJsonArray& fields)
{
    return {{"success", true},
            {"item", CoreItem::item({{"uuid", "i1"},
                                     {"vault_uuid", "v1"},
                                     {"title", "Shop"},
                                     {"note", ""},
                                     {"icon", QJsonObject{{"type", 1}, {"image", QJsonObject{{"file", "misc/login"}}}}},
                                     {"fields", fields}})}};
}

// As the core keeps a captured form: a list of forms, of which the item page shows the first.
QJsonObject webformReply(const QJsonArray& records)
{
    // The second form never appears as rows. It is there to show that loading and saving the first
    // form do not lose it.
    const QJsonObject later{{"location", "https://shop.example.com/account"},
                            {"fields", QJsonArray{QJsonObject{{"kelvraType", "checkbox"}, {"htmlName", "later"}}}}};
    return {{"success", true},
            {"webform",
             QJsonArray{QJsonObject{{"location", "https://shop.example.com/login"}, {"fields", records}}, later}}};
}

} // namespace

// The item page's saved web form and web fields, and the attachment loader, over the scripted core.
class DetailWebFormTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBridge> fake;
    std::unique_ptr<DetailModel> model;

    void select() { model->handleItemSelected(QVariantMap{{"uuid", "i1"}, {"vault_uuid", "v1"}}); }

    // The forms the press-th web-form save sent.
    QJsonArray sentForms(int press = 0) const
    {
        // A press is counted from 0 over all update commands, and deleting the form uses the same
        // command, so a delete takes a number too.
        const auto sent = fake->core->commands("item/update_webform");
        // A press that was never sent gives an empty list instead of an index past the end.
        if (press >= sent.size())
            return {};
        return sent.at(press).command.value("data").toObject().value("form_data").toArray();
    }
    // On an empty list first() gives an undefined value, which reads as an object without fields,
    // so the result is an empty array.
    QJsonArray sentInputs(int press = 0) const { return sentForms(press).first().toObject().value("fields").toArray(); }

private slots:
    void init()
    {
        fake = std::make_unique<FakeBridge>();
        ItemServices services;
        services.bridge = &fake->bridge;
        services.events = &fake->events;
        model = std::make_unique<DetailModel>(services);
        // Selecting an item also asks for its attachments and folders; empty answers keep both out
        // of these tests.
        fake->core->reply("attachment/get_for_item", QJsonObject{{"success", true}, {"attachments", QJsonArray()}});
        fake->core->reply("folder/get_folder_names", QJsonObject{{"success", true}, {"foldernames", QJsonArray()}});
    }

    void savedInputsBecomeRowsWithTheirChoices()
    {
        // Watches the model from before the load, so that wrong row signals or indexes while the
        // rows are filled in fail the test.
        QAbstractItemModelTester tester(model->webformModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Only User, Pass and Again can be chosen for an input. The address, the deleted, empty
        // and hidden fields and the heading are left out, and number 2 is given twice on purpose.
        fake->core->reply("item/get_item",
                          itemReply({field(1, "User"), field(2, "Pass", "password"), field(3, "Site", "url"),
                                     field(4, "Gone", "text", "enc:61", 1), field(5, "Empty", "text", ""),
                                     field(6, "Hidden", ".x"), field(7, "Head", "section"), field(2, "Again")}));
        // The inputs take their captions from different keys: label, placeholder, ID and name, and
        // the last one has none of them.
        fake->core->reply(
            "item/get_webform",
            webformReply(
                {QJsonObject{{"kelvraType", "text"}, {"htmlLabel", ""}, {"htmlName", "user"}, {"item_field_uid", 1}},
                 QJsonObject{{"kelvraType", "password"}, {"htmlPlaceholder", "Password"}, {"item_field_uid", 2}},
                 QJsonObject{{"kelvraType", "text"}, {"htmlID", "site"}, {"item_field_uid", 3}},
                 QJsonObject{{"kelvraType", "checkbox"}, {"htmlName", "keep"}, {"htmlValue", "on"}},
                 QJsonObject{{"kelvraType", "checkbox"}, {"htmlValue", "yes"}}}));
        QSignalSpy exists(model.get(), &DetailModel::webformExistsChanged);
        select();
        QVERIFY(model->webformExists());
        QCOMPARE(exists.count(), 1);
        const auto sent = fake->core->commands("item/get_webform");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().command.value("vault_uuid").toString(), QString("v1"));
        // The vault number is sent twice, at the top of the command and again inside its data.
        QCOMPARE(sent.first().command.value("data").toObject(), (QJsonObject{{"uuid", "i1"}, {"vault_uuid", "v1"}}));

        WebformModel& form = *model->webformModel();
        QCOMPARE(form.rowCount(), 5);
        // An empty htmlLabel still wins over htmlName, so the caption is not "user".
        const QVariantMap user = form.get(0).toMap();
        QCOMPARE(user.value("label").toString(), QString("")); // present but empty
        QCOMPARE(user.value("type").toString(), QString("combobox"));
        const QVariantList choices = user.value("itemFields").toList();
        QCOMPARE(choices.size(), 3); // User, Pass, Again
        QCOMPARE(choices.at(1).toMap(), (QVariantMap{{"label", "Pass"}, {"item_field_uid", 2}}));
        // The value is a position in the list of choices and not a field number: the input is
        // linked to field 1, which is User at position 0.
        QCOMPARE(user.value("value").toInt(), 0);
        const QVariantMap pass = form.get(1).toMap();
        QCOMPARE(pass.value("label").toString(), QString("Password"));
        // The later of two choices with the same number.
        QCOMPARE(pass.value("value").toInt(), 2);
        // With no label, placeholder or name, the caption comes from the input's ID.
        const QVariantMap site = form.get(2).toMap();
        QCOMPARE(site.value("label").toString(), QString("site"));
        QVERIFY2(!site.value("value").isValid(), "an address field is no choice");
        // A checkbox keeps its type, offers no choices and is ticked for the value "on".
        // form_index is the input's place in the stored form, counted from 0.
        QCOMPARE(form.get(3).toMap(), (QVariantMap{{"label", "keep"},
                                                   {"type", "checkbox"},
                                                   {"value", true},
                                                   {"itemFields", QVariantList()},
                                                   {"form_index", 3}}));
        // Another value, here "yes", leaves the box unticked, and an input with no caption key
        // gets an empty label.
        QCOMPARE(form.get(4).toMap().value("value").toBool(), false);
        QCOMPARE(form.get(4).toMap().value("label").toString(), QString(""));
        // The model keeps the whole reply, every form of it, for its own edits.
        const QJsonArray forms = form.rawWebForm().value("webform").toArray();
        QCOMPARE(forms.size(), 2);
        QCOMPARE(forms.first().toObject().value("fields").toArray().size(), 5);
    }

    void aFailedLoadKeepsTheRowsAndClearsTheFlag()
    {
        fake->core->reply("item/get_item", itemReply({field(1, "User")}));
        fake->core->reply("item/get_webform",
                          webformReply({QJsonObject{{"kelvraType", "checkbox"}, {"htmlValue", "on"}}}));
        select();
        QCOMPARE(model->webformModel()->rowCount(), 1);
        // A refusal clears webformExists() but does not touch the rows of the earlier load.
        fake->core->reply("item/get_webform", coreRefusal());
        model->refreshWebForm();
        QVERIFY(!model->webformExists());
        QCOMPARE(model->webformModel()->rowCount(), 1);

        // An accepted reply without forms does the reverse: the flag is set and the rows go. The
        // flag thus tells that the load succeeded, not that there are inputs to show.
        fake->core->reply("item/get_webform", QJsonObject{{"success", true}, {"webform", QJsonArray()}});
        model->refreshWebForm();
        QVERIFY(model->webformExists());
        QCOMPARE(model->webformModel()->rowCount(), 0);
    }

    // Two inputs captioned alike: the removed row's own input leaves the saved form.
    void removingARowDropsItsOwnInputWhenCaptionsRepeat()
    {
        fake->core->reply("item/get_item", itemReply({field(1, "User")}));
        // The two inputs differ only in htmlID, so matching by caption could not tell which of
        // them the removed row stood for.
        const QJsonObject first{{"kelvraType", "text"}, {"htmlLabel", "Email"}, {"htmlID", "first"}};
        const QJsonObject second{{"kelvraType", "text"}, {"htmlLabel", "Email"}, {"htmlID", "second"}};
        fake->core->reply("item/get_webform", webformReply({first, second}));
        fake->core->reply("item/update_webform", QJsonObject{{"success", true}});
        select();
        WebformModel* form = model->webformModel();
        QCOMPARE(form->rowCount(), 2);
        form->remove(1);
        // Has to run between removing the row and saving, since it carries the row's removal over
        // to the form that saveAction() sends.
        form->modifyWebFormData();
        QVERIFY(form->saveAction());
        QCOMPARE(fake->core->commands("item/update_webform").size(), 1);
        // The whole input is compared, so the one that remains must also keep its keys unchanged.
        QCOMPARE(sentInputs(), QJsonArray{first});
    }

    // The page prunes the form on every Save press and reloads it only after a stored
    // save: a press after a refusal, or after an accepted save, sends the same inputs.
    void aRetriedSaveKeepsTheInputsTheRowsStillShow_data()
    {
        // The column says how the core answers the first Save; the second one is accepted in both
        // cases.
        QTest::addColumn<bool>("firstStored");
        QTest::newRow("after a refusal") << false;
        QTest::newRow("after a stored save") << true;
    }
    void aRetriedSaveKeepsTheInputsTheRowsStillShow()
    {
        QFETCH(bool, firstStored);
        fake->core->reply("item/get_item", itemReply({field(1, "User")}));
        QJsonArray inputs;
        for (const char* caption : {"A", "B", "C"})
            inputs.append(QJsonObject{{"kelvraType", "text"}, {"htmlLabel", caption}});
        fake->core->reply("item/get_webform", webformReply(inputs));
        select();
        WebformModel* form = model->webformModel();
        // Takes out the middle input, B, so that C's place in the form differs before and after
        // pruning.
        form->remove(1);
        // Reads the captions from the recorded command and not from the model, so it shows what
        // the core was really sent.
        const auto sentCaptions = [this](int press) {
            QStringList captions;
            for (const QJsonValue& input : sentInputs(press))
                captions << input.toObject().value("htmlLabel").toString();
            return captions;
        };
        fake->core->reply("item/update_webform", firstStored ? QJsonObject{{"success", true}} : coreRefusal());
        form->modifyWebFormData();
        // saveAction() returns whether the core accepted the form, so it must match the scripted
        // answer.
        QCOMPARE(form->saveAction(), firstStored);
        fake->core->reply("item/update_webform", QJsonObject{{"success", true}});
        // The second pruning starts from rows that still stand for inputs 0 and 2 of the loaded
        // form. If it applied those places to the form already cut down to A and C, place 2 would
        // be past the end and C would be lost.
        form->modifyWebFormData();
        QVERIFY(form->saveAction());
        QCOMPARE(sentCaptions(0), (QStringList{"A", "C"}));
        QCOMPARE(sentCaptions(1), (QStringList{"A", "C"}));
        // The later form of the reply travels unchanged with both.
        QCOMPARE(form->rawWebForm().value("webform").toArray().size(), 2);

        // A refused delete leaves the rows; the next Save sends them, not the empty form.
        fake->core->reply("item/update_webform", coreRefusal());
        // This refused delete is the third update command, number 2, which makes the Save after it
        // number 3.
        QVERIFY(!form->deleteWebformData());
        fake->core->reply("item/update_webform", QJsonObject{{"success", true}});
        form->modifyWebFormData();
        QVERIFY(form->saveAction());
        QCOMPARE(sentCaptions(3), (QStringList{"A", "C"}));
    }

    // A stored delete whose reload fails keeps the rows; a Save then stores no form again.
    void aSaveAfterAStoredDeleteSendsNoForm()
    {
        fake->core->reply("item/get_item", itemReply({field(1, "User")}));
        fake->core->reply("item/get_webform", webformReply({QJsonObject{{"kelvraType", "text"}, {"htmlLabel", "A"}}}));
        select();
        WebformModel* form = model->webformModel();
        fake->core->reply("item/update_webform", QJsonObject{{"success", true}});
        // The delete is update command 0 and the Save below is number 1, the one whose forms are
        // compared.
        QVERIFY(form->deleteWebformData());
        form->modifyWebFormData();
        QVERIFY(form->saveAction());
        QCOMPARE(sentForms(1), QJsonArray());
    }

    // The core answers with the forms as they were stored; a single form object is read as well.
    void theSavedFormIsReadInEitherShape_data()
    {
        const QJsonObject keep{{"kelvraType", "checkbox"}, {"htmlName", "keep"}, {"htmlValue", "on"}};
        const QJsonObject other{{"kelvraType", "checkbox"}, {"htmlName", "other"}};
        QTest::addColumn<QJsonValue>("webform");
        QTest::addColumn<QStringList>("labels");
        // Only the first form of a list is shown, so the input of the second gives no row.
        QTest::newRow("forms") << QJsonValue(QJsonArray{QJsonObject{{"fields", QJsonArray{keep}}},
                                                        QJsonObject{{"fields", QJsonArray{other}}}})
                               << QStringList{"keep"};
        // An object is taken as the form itself, so both of its inputs become rows.
        QTest::newRow("one form object") << QJsonValue(QJsonObject{{"fields", QJsonArray{keep, other}}})
                                         << QStringList{"keep", "other"};
        QTest::newRow("no forms") << QJsonValue(QJsonArray()) << QStringList{};
        // A form that lacks the fields key is read as one without inputs and is no failure.
        QTest::newRow("a form without fields")
            << QJsonValue(QJsonArray{QJsonObject{{"location", "x"}}}) << QStringList{};
    }
    void theSavedFormIsReadInEitherShape()
    {
        QFETCH(QJsonValue, webform);
        QFETCH(QStringList, labels);
        fake->core->reply("item/get_item", itemReply({field(1, "User")}));
        fake->core->reply("item/get_webform", QJsonObject{{"success", true}, {"webform", webform}});
        select();
        // Holds for every case, also those without rows, because the core accepted each request.
        QVERIFY(model->webformExists());
        QStringList shown;
        for (int i = 0; i < model->webformModel()->rowCount(); ++i)
            shown << model->webformModel()->get(i).toMap().value("label").toString();
        QCOMPARE(shown, labels);
    }

    // A form stored as a single object is saved back as that one form: a Save never
    // sends an empty form the user did not ask for.
    void aSingleStoredFormIsSavedAsThatForm_data()
    {
        // The first column lists row positions to remove before saving, the second the names of
        // the inputs that must then be sent.
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("nothing edited") << QList<int>{} << QStringList{"user", "pass"};
        QTest::newRow("one input removed") << QList<int>{0} << QStringList{"pass"};
    }
    void aSingleStoredFormIsSavedAsThatForm()
    {
        QFETCH(QList<int>, removed);
        QFETCH(QStringList, sent);
        fake->core->reply("item/get_item", itemReply({field(1, "User")}));
        // Placed directly under "webform" and not in a list, the shape that a Save could mistake
        // for no form at all.
        const QJsonObject form{
            {"location", "https://shop.example.com/login"},
            {"fields", QJsonArray{QJsonObject{{"kelvraType", "text"}, {"htmlName", "user"}, {"item_field_uid", 1}},
                                  QJsonObject{{"kelvraType", "password"}, {"htmlName", "pass"}}}}};
        fake->core->reply("item/get_webform", QJsonObject{{"success", true}, {"webform", form}});
        fake->core->reply("item/update_webform", QJsonObject{{"success", true}});
        select();
        WebformModel* webform = model->webformModel();
        QCOMPARE(webform->rowCount(), 2);
        // Positions count at the moment of each removal, so a case with several of them would have
        // to list the highest first.
        for (int row : removed)
            webform->remove(row);
        webform->modifyWebFormData();
        QVERIFY(webform->saveAction());
        const auto commands = fake->core->commands("item/update_webform");
        QCOMPARE(commands.size(), 1);
        const QJsonArray forms = sentForms();
        // The save command carries a list even when the form was read as a single object, so that
        // object must arrive as its only entry.
        QCOMPARE(forms.size(), 1);
        // The location has no row on the page, so this shows that the parts of the form the user
        // cannot edit survive the save.
        QCOMPARE(forms.first().toObject().value("location").toString(), QString("https://shop.example.com/login"));
        QStringList names;
        for (const QJsonValue& input : forms.first().toObject().value("fields").toArray())
            names << input.toObject().value("htmlName").toString();
        QCOMPARE(names, sent);
    }

    void refreshListsTheWebFields()
    {
        QAbstractItemModelTester tester(model->webFieldsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The form is refused all through this test, which shows that the web fields are listed
        // without one.
        fake->core->reply("item/get_webform", coreRefusal());
        // Two fields qualify: 4000 and 4999, the edges of the range. W1 counts despite its empty
        // value and dotted type, which would keep it off the page's own rows; 4500 is deleted and
        // 5000 lies outside.
        fake->core->reply("item/get_item",
                          itemReply({field(1, "User"), field(4000, "W1", ".web", ""), field(4999, "W2"),
                                     field(4500, "Gone", "text", "enc:61", 1), field(5000, "Other")}));
        select();
        model->refreshWebForm();
        QCOMPARE(model->webFieldsModel()->rowCount(), 2);
        QCOMPARE(model->webFieldsModel()->itemUuid(), QString("i1"));
        // Unlike the form's rows, the web fields do not outlive a refused load: the list is
        // emptied.
        fake->core->reply("item/get_item", coreRefusal());
        model->refreshWebForm();
        QCOMPARE(model->webFieldsModel()->rowCount(), 0);
    }

    void attachmentContentArrivesInTheBackground_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        // The first letter takes two bytes in UTF-8, so text decoded with a one-byte encoding
        // would not match. Type 1 gives the decoded text, type 2 the content as base64.
        QTest::newRow("text") << 1 << QString::fromUtf8("äbc");
        QTest::newRow("base64") << 2 << QString::fromLatin1(QString::fromUtf8("äbc").toUtf8().toBase64());
    }
    void attachmentContentArrivesInTheBackground()
    {
        QFETCH(int, type);
        QFETCH(QString, expected);
        fake->core->reply("attachment/fetch_attachment",
                          QJsonObject{{"success", true},
                                      {"data", QString::fromLatin1(QString::fromUtf8("äbc").toUtf8().toBase64())}});
        // The bridge is set on the class, not on one loader, and init() makes a new one for each
        // test, so it has to be set again before a loader is used.
        AttachmentData::setCommandBridge(&fake->bridge);
        AttachmentData loader;
        QSignalSpy changed(&loader, &AttachmentData::dataChanged);
        // The call returns an empty string at once; the content comes later with dataChanged, so
        // the spy must exist before the fetch.
        QCOMPARE(loader.fetchData("v1", "a1", type), QString());
        // Runs the event loop until the signal arrives and fails after five seconds without one.
        QVERIFY(changed.wait(5000));
        QCOMPARE(changed.first().at(0).toString(), expected);
        QCOMPARE(loader.data(), expected);
        const auto sent = fake->core->commands("attachment/fetch_attachment");
        QCOMPARE(sent.first().command.value("data").toObject(), (QJsonObject{{"uuid", "a1"}, {"vault_uuid", "v1"}}));
    }

    void attachmentLoaderReportsTheDownloadStatus()
    {
        fake->core->reply("attachment/fetch_attachment", coreRefusal());
        AttachmentData::setCommandBridge(&fake->bridge);
        AttachmentData loader;
        QSignalSpy failed(&loader, &AttachmentData::errorOccured);
        // Type 0 asks for no content. The short wait below gives a background request time to show
        // up before the list of commands is found empty.
        QCOMPARE(loader.fetchData("v1", "a1", 0), QString());
        QTest::qWait(50);
        QVERIFY(fake->core->commands("attachment/fetch_attachment").isEmpty());
        // With type 1 the request does go out, and the refusal is reported through errorOccured
        // and not through the return value.
        loader.fetchData("v1", "a1", 1);
        QVERIFY(failed.wait(5000));
        // The scripted core's sync engine answers nothing: the status reads 0.
        QCOMPARE(failed.first().at(0).toInt(), 0);
        QCOMPARE(loader.data(), QString());
    }

    // What the loader does with decrypted content it lets go: a buffer it alone holds is zeroed in
    // place; one that a screen still shares is left to the screen, unharmed.
    void wipedBuffersZeroOnlyWhatTheyAloneHold()
    {
        QString alone = QString::fromUtf8("s3cret text");
        // Makes sure no other string shares the buffer, the condition for zeroing it in place.
        alone.detach();
        // constData() never copies, so finding the same address afterwards proves that the
        // original buffer was overwritten and not a new one.
        const QChar* where = alone.constData();
        WipedBuffers::overwrite(alone);
        QCOMPARE(alone.constData(), where);
        // The length stays: all 11 characters of the text are now zero.
        QCOMPARE(alone, QString(11, QChar(0)));

        QString held = QString::fromUtf8("s3cret text");
        // Copying a QString only shares its buffer. Zeroing it through one would blank the other
        // too, so overwrite() lets go of it and leaves this string empty.
        QString shared = held;
        WipedBuffers::overwrite(held);
        QVERIFY(held.isEmpty());
        QCOMPARE(shared, QString::fromUtf8("s3cret text"));

        QByteArray bytes("s3cret");
        bytes.detach();
        WipedBuffers::overwrite(bytes);
        // As with text, overwrite() keeps the length of a buffer it holds alone, here six zero
        // bytes.
        QCOMPARE(bytes, QByteArray(6, '\0'));
        QByteArray heldBytes("s3cret");
        const QByteArray sharedBytes = heldBytes;
        // wipe() follows the same rule for shared bytes: this holder ends up empty and the other
        // keeps its content.
        WipedBuffers::wipe(heldBytes);
        QVERIFY(heldBytes.isEmpty());
        QCOMPARE(sharedBytes, QByteArray("s3cret"));

        // A literal's characters lie in the program's constant data, which must not be written to,
        // so the string can only be emptied.
        QString literal = QStringLiteral("static");
        WipedBuffers::wipe(literal);
        QVERIFY(literal.isEmpty());
    }

    // A second load replaces the content; the text a screen was handed before stays readable after
    // the replacement and after the loader is gone.
    void attachmentTextIsReplacedWithoutHarmingHandedOutCopies()
    {
        AttachmentData::setCommandBridge(&fake->bridge);
        // Held by pointer so that the test can destroy the loader before its last checks.
        auto loader = std::make_unique<AttachmentData>();
        QSignalSpy changed(loader.get(), &AttachmentData::dataChanged);
        for (const char* text : {"first secret", "second secret"}) {
            // Set anew in each round, so the same loader and attachment number give different
            // content the second time.
            fake->core->reply(
                "attachment/fetch_attachment",
                QJsonObject{{"success", true}, {"data", QString::fromLatin1(QByteArray(text).toBase64())}});
            loader->fetchData("v1", "a1", 1);
            // Each round must consume its own signal before the next fetch starts, which leaves
            // exactly one recorded text per round for the checks below.
            QVERIFY(changed.wait(5000));
            QCOMPARE(loader->data(), QString::fromUtf8(text));
        }
        loader.reset();
        // The spy keeps the strings it received, which may share buffers with the loader. Had the
        // loader zeroed a shared buffer on replacing the text or on its end, these would read as
        // zero characters.
        QCOMPARE(changed.at(0).at(0).toString(), QString("first secret"));
        QCOMPARE(changed.at(1).at(0).toString(), QString("second secret"));
    }
};

QTEST_MAIN(DetailWebFormTest)
#include "tst_DetailWebForm.moc"
