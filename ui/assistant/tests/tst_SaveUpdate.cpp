/*
 * Plays the browser and the core against the assistant's pages for saving a login, updating one,
 * changing a password, adding an address and confirming an update. A test delivers a named JSON
 * request through HelperFixture, calls the page's handler methods directly, then inspects the
 * page's state, its signals and the answers gathered in sent. Where the page under test needs the
 * core, CoreFixture returns the reply set for an action and records the commands. Which client an
 * answer names depends on the request open at that moment, so the order of deliveries matters.
 */
#include "CoreFixture.h"
#include "CoreRefusal.h"
#include "HelperFixture.h"

#include "assistant/pages/AddUrlHelper.h"
#include "assistant/pages/ConfirmUpdateHandler.h"
#include "assistant/pages/SaveUpdateFieldsModel.h"
#include "assistant/pages/SaveUpdateHandler.h"
#include "assistant/pages/UpdatePasswordHelper.h"
#include "items/models/EditTagsModel.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

namespace {

// Password and Other share item_field_uid 2, so a save that kept fields by id would lose one of
// the three. The item names the vault primary, which lets a test tell it from the vault passed to
// handleSave.
const char* const kSaveRequest =
    "{\"item\":{\"uuid\":\"new-login\",\"vault_uuid\":\"primary\",\"category\":\"login\", "
    "\"title\":\"Example\", "
    "\"template\":\"login.default\",\"fields\":[ "
    "{\"label\":\"User\",\"value\":\"enc:bob\",\"type\":\"username\",\"item_field_uid\":1}, "
    "{\"label\":\"Password\",\"value\":\"enc:pw1\",\"type\":\"password\",\"item_field_uid\":2}, "
    "{\"label\":\"Other\",\"value\":\"enc:x\",\"type\":\"text\",\"item_field_uid\":2}]}, "
    "\"payload\":{\"url\":\"https://shop.example.org/signin\",\"iframeURL\":\"https://login.example.net/f\", "
    "\"secure_data\":{\"username\":\"bob\",\"password\":\"pw1\"}}}";

// Three matches give valid rows 0 to 2. The second has no subtitle, which tests the composed
// title, and the third sits in another vault.
const char* const kSaveUpdateRequest =
    "{\"item\":{\"title\":\"Example\",\"fields\":[]},\"domain\":\"example.org\", "
    "\"match_items\":[{\"title\":\"A\",\"subtitle\":\"bob\",\"uuid\":\"u1\",\"vault_uuid\":\"v1\"}, "
    "{\"title\":\"B\",\"uuid\":\"u2\",\"vault_uuid\":\"v1\"}, "
    "{\"title\":\"C\",\"subtitle\":\"carol\",\"uuid\":\"u3\",\"vault_uuid\":\"v2\"}], "
    "\"payload\":{\"url\":\"https://shop.example.org/"
    "signin\",\"secure_data\":{\"username\":\"bob\",\"password\":\"pw1\"}}}";

// Ties the save page to a scripted channel and core. The handler is declared last and so destroyed
// first, while the bridge it was given and the list its callback fills still exist. That callback
// captures this, so the fixture must stay where it was built.
struct SaveFixture {
    HelperFixture helper;
    CoreFixture core;
    QStringList excluded;
    std::unique_ptr<SaveUpdateHandler> handler;

    SaveFixture()
    {
        SaveUpdateHandler::Services services;
        services.bridge = &core.bridge;
        // QUrl finds no host in a text without a scheme: it reads shop.example.org/a as a path.
        // The "no scheme" row below therefore passes only if the handler deals with the missing
        // scheme itself.
        services.siteOf = [](const QString& url) { return QUrl(url).host(); };
        services.excludeSite = [this](const QString& site) { excluded << site; };
        services.cursorPosition = [] { return QPoint(3, 4); };
        handler = std::make_unique<SaveUpdateHandler>(helper.messaging.get(), services);
    }
};

} // namespace

class SaveUpdateTests : public QObject {
    Q_OBJECT
private slots:
    // Two ways of counting meet here. Model rows include the title at row 0, so three fields make
    // four rows, and setValue takes such a row. get takes a field's place without the title, so
    // setValue(3) changes what get(2) returns.
    void fieldsModelRowsAndRoles()
    {
        CoreFixture core;
        // Protecting and revealing are handed to the model as functions. With this core,
        // protecting Example gives enc:Example, so the expected texts can be written out. Both
        // lambdas hold the core by reference, so it is declared before the model and outlives it.
        SaveUpdateFieldsModel::Protector protector;
        protector.protect = [&core](const QString& plain) { return core.bridge.encryptToProtectedText(plain); };
        protector.reveal = [&core](const QString& text) { return core.bridge.decryptToQString(text); };
        SaveUpdateFieldsModel model(protector);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setFields(
            {QVariantMap{{"label", "User"}, {"value", "enc:bob"}, {"type", "username"}, {"item_field_uid", 7}},
             QVariantMap{{"label", "A"}, {"value", "enc:a"}, {"type", "text"}, {"item_field_uid", 9}},
             QVariantMap{{"label", "B"}, {"value", "enc:b"}, {"type", "text"}, {"item_field_uid", 9}}},
            "Example");
        QCOMPARE(model.rowCount(), 4);
        const QModelIndex title = model.index(0);
        QCOMPARE(title.data(SaveUpdateFieldsModel::LabelRole).toString(), QString("Title"));
        QCOMPARE(title.data(SaveUpdateFieldsModel::TypeRole).toString(), QString("title"));
        // The title is not one of the captured fields, so it carries the id -1. The save test
        // passes that id to setTypedValue to change the title.
        QCOMPARE(title.data(SaveUpdateFieldsModel::FieldUidRole).toString(), QString("-1"));
        // The title leaves the model only protected.
        QCOMPARE(title.data(SaveUpdateFieldsModel::ValueRole).toString(), QString("enc:Example"));
        QVERIFY(!model.index(1).data(Qt::DisplayRole).isValid());

        model.setValue(3, "enc:new");
        QCOMPARE(model.get(2).toMap().value("value").toString(), QString("enc:new"));
        // Row 4 is one past the last field; the write is dropped and no field is added.
        model.setValue(4, "enc:none");
        QCOMPARE(model.items().size(), 3);
        model.setValue(0, "enc:Shop");
        QCOMPARE(model.title(), QString("Shop"));
        // An id may occur twice, and then both fields take the value.
        model.setValueForId(9, "enc:both");
        QCOMPARE(model.get(1).toMap().value("value").toString(), QString("enc:both"));
        QCOMPARE(model.get(2).toMap().value("value").toString(), QString("enc:both"));
        // Unlike setValue, this takes plain text and protects it before it is kept, so alice is
        // stored as enc:alice.
        model.setTypedValue(7, "alice");
        QCOMPARE(model.get(0).toMap().value("value").toString(), QString("enc:alice"));
        QVERIFY(model.getWithUUID("7").isValid());
        // Ids are compared as text: 07 does not find 7, although both read as the same number.
        QVERIFY(!model.getWithUUID("07").isValid());
        QCOMPARE(model.indexOfUuid("8"), -1);
    }

    // A refused save keeps the captured login and the tags and says so; a stored one closes the page.
    void saveReadsTheCoresReply()
    {
        SaveFixture f;
        QSignalSpy hides(f.handler.get(), &SaveUpdateHandler::hideWindow);
        f.helper.deliver("save_item", kSaveRequest, "c1");
        f.handler->tagsModel()->append("Work");
        f.handler->fieldsModel()->setTypedValue(-1, "Shop");

        // The reply is looked up by action, so replacing this entry further down changes the
        // outcome of the second save on the same handler and the same captured login.
        f.core.replies["add"] = coreRefusal();
        QVERIFY(!f.handler->handleSave("v1"));
        QCOMPARE(hides.count(), 0);
        QVERIFY(!f.handler->errorText().isEmpty());
        QCOMPARE(f.handler->tagsModel()->tagPathLists().size(), 1);

        f.core.replies["add"] = QJsonObject{{"success", true}};
        QVERIFY(f.handler->handleSave("v1"));
        QCOMPARE(hides.count(), 1);
        QVERIFY(f.handler->errorText().isEmpty());
        QVERIFY(f.handler->tagsModel()->tagPathLists().isEmpty());

        const QJsonObject add = f.core.commands("add").back();
        // The vault chosen for the save wins over the vault primary named in the captured item.
        QCOMPARE(add.value("vault_uuid").toString(), QString("v1"));
        const QJsonObject item = add.value("data").toObject().value("item").toObject();
        QCOMPARE(item.value("title").toString(), QString("Shop"));
        QCOMPARE(item.value("template").toString(), QString("login.default"));
        QCOMPARE(item.value("fields").toArray().size(), 3);
    }

    // Takes one page through three requests: with three matches, with none, and with one match
    // from another browser. What the page keeps in between decides which item handleUpdate sends.
    void saveUpdateRequests()
    {
        SaveFixture f;
        QSignalSpy index(f.handler.get(), &SaveUpdateHandler::defaultSelectedIndexChanged);
        QSignalSpy hides(f.handler.get(), &SaveUpdateHandler::hideWindow);
        f.helper.deliver("save_update_item", kSaveUpdateRequest, "c1");
        QCOMPARE(f.handler->matchingItems().size(), 3);
        QCOMPARE(f.handler->matchingItems().at(1).toMap().value("updatedTitle").toString(), QString("B ()"));
        QCOMPARE(index.count(), 1);
        QCOMPARE(f.handler->selectedItem().value("uuid").toString(), QString("u1"));
        // One past the last row and a negative row are both ignored, so u1 stays selected.
        f.handler->handleMatchedItemSelected(3);
        f.handler->handleMatchedItemSelected(-1);
        QCOMPARE(f.handler->selectedItem().value("uuid").toString(), QString("u1"));
        f.handler->handleMatchedItemSelected(2);

        // No matches: the window hides, the request and the selection stay.
        f.helper.deliver("save_update_item", "{\"match_items\":[],\"item\":{\"title\":\"T\",\"fields\":[]}}", "c1");
        QCOMPARE(hides.count(), 1);
        QCOMPARE(f.handler->selectedItem().value("uuid").toString(), QString("u3"));
        QCOMPARE(f.handler->fieldsModel()->title(), QString("T"));

        f.handler->handleUpdate();
        QCOMPARE(f.helper.sent.size(), 1);
        QCOMPARE(f.helper.sent[0].name, QString("save_update_item_selected"));
        // The answer goes to the browser whose capture the page shows.
        QCOMPARE(f.helper.sent[0].client, QString("c1"));
        QVERIFY(QString::fromStdString(f.helper.sent[0].data).contains("\"selectedItem\":{"));
        QVERIFY(QString::fromStdString(f.helper.sent[0].data).contains("\"uuid\":\"u3\""));
        // Kept for a failure the channel may report; the next request replaces them.
        QCOMPARE(f.handler->matchingItems().size(), 3);
        QCOMPARE(f.handler->selectedItem().value("uuid").toString(), QString("u3"));
        f.helper.deliver("save_update_item",
                         "{\"match_items\":[{\"title\":\"D\",\"uuid\":\"u4\",\"vault_uuid\":\"v1\"}],"
                         "\"item\":{\"fields\":[]}}",
                         "c2");
        QCOMPARE(f.handler->matchingItems().size(), 1);
        // The earlier choice was row 2, which a list of one does not have, so the selection starts
        // again at the first row.
        QCOMPARE(f.handler->selectedItem().value("uuid").toString(), QString("u4"));
    }

    // Sending an empty password could replace a stored one with nothing. The page therefore sends
    // no answer, shows an error and keeps its matches.
    void updateWithAnEmptyCapturedPasswordIsRefused()
    {
        SaveFixture f;
        f.helper.deliver(
            "save_update_item",
            "{\"match_items\":[{\"title\":\"A\",\"uuid\":\"u1\",\"vault_uuid\":\"v1\"}], "
            "\"payload\":{\"url\":\"https://a.example.org\",\"secure_data\":{\"username\":\"bob\",\"password\":\"\"}}}",
            "c1");
        f.handler->handleUpdate();
        QVERIFY(f.helper.sent.isEmpty());
        QVERIFY(!f.handler->errorText().isEmpty());
        QCOMPARE(f.handler->matchingItems().size(), 1);
    }

    // Qt Test calls this first and then runs the test once for each row. The rows fix the choice
    // of address: the frame's beats the page's, and the form's location serves where neither is
    // given.
    void neverAskExcludesTheSiteTheOfferWasMadeFor_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("site");
        QTest::newRow("frame")
            << "{\"url\":\"https://shop.example.org/a\",\"iframeURL\":\"https://login.example.net/f\"}"
            << "login.example.net";
        QTest::newRow("page") << "{\"url\":\"https://shop.example.org/a\"}"
                              << "shop.example.org";
        QTest::newRow("no scheme") << "{\"url\":\"shop.example.org/a\"}"
                                   << "shop.example.org";
        QTest::newRow("form location") << "{\"webform\":[{\"location\":\"https://forms.example.com/x\"}]}"
                                       << "forms.example.com";
        QTest::newRow("none") << "{}"
                              << "";
    }
    // The payload is pasted into the request as raw text, so a row must hold valid JSON. An empty
    // site means the callback was not called at all, which differs from a call with an empty name.
    void neverAskExcludesTheSiteTheOfferWasMadeFor()
    {
        QFETCH(QString, payload);
        QFETCH(QString, site);
        SaveFixture f;
        const QString request = "{\"item\":{\"title\":\"T\",\"fields\":[]},\"payload\":" + payload + "}";
        f.helper.deliver("save_item", request.toUtf8().constData(), "c1");
        f.handler->handleNeverAskForThis();
        QCOMPARE(f.excluded, site.isEmpty() ? QStringList() : QStringList{site});
        QVERIFY(f.helper.sent.isEmpty());
    }

    // item_uuid names u2, which rows 1 and 2 both carry. The later one wins, so the default index
    // is 2 and the selected title is B2.
    void updatePasswordPicksTheNamedItem()
    {
        HelperFixture helper;
        UpdatePasswordHelper page(helper.messaging.get(), [] { return QPoint(); });
        QSignalSpy index(&page, &UpdatePasswordHelper::defaultSelectedIndexChanged);
        QSignalSpy items(&page, &UpdatePasswordHelper::matchingItemsChanged);
        const char* request =
            "{\"url\":\"https://"
            "a.example.org\",\"match_items\":[{\"title\":\"A\",\"uuid\":\"u1\",\"vault_uuid\":\"v1\"}, "
            "{\"title\":\"B\",\"uuid\":\"u2\",\"vault_uuid\":\"v1\"},{\"title\":\"B2\",\"uuid\":\"u2\",\"vault_uuid\":"
            "\"v1\"}], "
            "\"secure_data\":{\"item_uuid\":\"u2\",\"vault_uuid\":\"v1\",\"password\":\"old\",\"newPassword\":\"new\"}"
            "}";
        helper.deliver("update_password", request, "c1");
        QCOMPARE(page.defaultSelectedIndex(), 2);
        QCOMPARE(page.selectedItem().value("title").toString(), QString("B2"));
        // When the same request comes again, the default index is announced once more, but the
        // unchanged list of matches is not.
        helper.deliver("update_password", request, "c1");
        QCOMPARE(index.count(), 2);
        QCOMPARE(items.count(), 1);

        // No matches leave the selection empty. The newPassword key is absent here rather than
        // empty, and the page still answers, with an empty object as the selected item.
        helper.deliver("update_password", "{\"match_items\":[],\"secure_data\":{}}", "c1");
        QVERIFY(page.selectedItem().isEmpty());
        page.handleUpdatePasswordAction();
        QCOMPARE(helper.sent.size(), 1);
        QCOMPARE(helper.sent[0].name, QString("update_item_selected"));
        QCOMPARE(helper.sent[0].client, QString("c1"));
        QVERIFY(QString::fromStdString(helper.sent[0].data).contains("\"selectedItem\":{}"));
    }

    // Here newPassword is present but empty. The refusal must also leave the window open, or the
    // error text would go unseen.
    void updatePasswordNeverSendsAnEmptyNewPassword()
    {
        HelperFixture helper;
        UpdatePasswordHelper page(helper.messaging.get(), [] { return QPoint(); });
        QSignalSpy hides(&page, &UpdatePasswordHelper::hideWindow);
        helper.deliver("update_password",
                       "{\"match_items\":[{\"title\":\"A\",\"uuid\":\"u1\",\"vault_uuid\":\"v1\"}], "
                       "\"secure_data\":{\"item_uuid\":\"x\",\"password\":\"old\",\"newPassword\":\"\"}}",
                       "c1");
        // The id x belongs to no match, so the default falls back to the first row.
        QCOMPARE(page.defaultSelectedIndex(), 0);
        page.handleUpdatePasswordAction();
        QVERIFY(helper.sent.isEmpty());
        QCOMPARE(hides.count(), 0);
        QVERIFY(!page.errorText().isEmpty());
    }

    // The frame's address goes before the page's. Without host matching, a.b.example.com:8443
    // shrinks to example.com, losing subdomains and port; with it, host and port stay whole.
    void addUrlSiteAndAnswers_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("hostname");
        QTest::addColumn<QString>("site");
        QTest::newRow("frame, domain") << "{\"url\":\"https://x.org\",\"iframeURL\":\"https://a.b.example.com:8443/p\"}"
                                       << false << "example.com";
        QTest::newRow("frame, host") << "{\"iframeURL\":\"https://a.b.example.com:8443/p\"}" << true
                                     << "a.b.example.com:8443";
        QTest::newRow("page only") << "{\"url\":\"https://www.example.org/login\"}" << false << "example.org";
        QTest::newRow("nothing") << "{}" << false << "";
    }
    // Checks the site worked out for a row, then the page's ways to finish. handleAddUrl(false)
    // sends nothing and leaves the request open, which is why the autofill call after it can still
    // be answered.
    void addUrlSiteAndAnswers()
    {
        QFETCH(QString, payload);
        QFETCH(bool, hostname);
        QFETCH(QString, site);
        HelperFixture helper;
        AddUrlHelper::Services services;
        services.matchHostname = [hostname] { return hostname; };
        services.cursorPosition = [] { return QPoint(); };
        AddUrlHelper page(helper.messaging.get(), services);
        const QString request =
            "{\"selectedItem\":{\"title\":\"Shop\",\"uuid\":\"u1\",\"vault_uuid\":\"v1\"},\"payload\":" + payload + "}";
        helper.deliver("ask_save_url", request.toUtf8().constData(), "c1");
        QCOMPARE(page.currentDomain(), site);
        QCOMPARE(page.addingUrlItemTitle(), QString("Shop"));
        QVERIFY(!page.autofillNewTabAvailable());
        page.handleAddUrl(false);
        QVERIFY(helper.sent.isEmpty());
        page.handleAutofillInNewTab();
        // Each answer ends the browser's request; the second one answers a request of its own.
        helper.deliver("ask_save_url", request.toUtf8().constData(), "c1");
        page.handleAddUrl(true);
        QCOMPARE(helper.sent.size(), 2);
        QCOMPARE(helper.sent[0].name, QString("autofill_newtab"));
        QCOMPARE(helper.sent[1].name, QString("autofill_with_add_url"));
        QCOMPARE(helper.sent[1].client, QString("c1"));
    }

    // Cancelling hides the window without an answer, so the request stays open and the update
    // after it still reaches c9. Both calls hide the window, hence the count of 2.
    void confirmUpdateAnswersWithItsRequest()
    {
        HelperFixture helper;
        ConfirmUpdateHandler page(helper.messaging.get());
        QSignalSpy hides(&page, &ConfirmUpdateHandler::hideWindow);
        // The page answers while the browser's request is open.
        helper.deliver("update_password", "{}", "c9");
        // The signal is raised by hand: the delivery above opens a request for c9, and the data to
        // confirm comes from here. The answer returns that object wrapped under payload.
        emit helper.messaging->showConfirmUpdatePassword(SecureJsonText::parse("{\"a\":1}"), "c9");
        page.handleCancel();
        QVERIFY(helper.sent.isEmpty());
        page.handleUpdate();
        QCOMPARE(hides.count(), 2);
        QCOMPARE(helper.sent.size(), 1);
        QCOMPARE(helper.sent[0].name, QString("confirm_update_password_yes"));
        QCOMPARE(helper.sent[0].data, std::string("{\"payload\":{\"a\":1}}"));
        QCOMPARE(helper.sent[0].client, QString("c9"));
    }
};

QTEST_MAIN(SaveUpdateTests)
#include "tst_SaveUpdate.moc"
