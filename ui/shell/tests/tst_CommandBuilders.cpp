/*
 * Checks the JSON requests that the bridge and the free builder functions hand to the core, and
 * what they make of its replies. A ScriptedCore takes the place of the real one: it records
 * requests as text and answers through its reply and cloudReply callbacks. init() makes a new core
 * and bridge and scripts plain success, which a test overrides before its call. One table compares
 * whole requests; the other tests cover the reading of replies, the share calls and the commands
 * whose answer comes later through the event loop.
 */
#include "CoreItem.h"
#include "CoreRefusal.h"
#include "CoreShare.h"
#include "ScriptedCore.h"

#include "shell/app/CommandBuilders.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <functional>

namespace {

// Text that is not a JSON object gives an empty object, so a malformed request shows up as a
// failed comparison.
QJsonObject parsed(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// Expected requests are compared as objects, so key order and white space do not count. This lets
// the rows below break their JSON over several lines while the bridge formats its own text as it
// likes.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

std::string compact(const QJsonObject& reply)
{
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

using Builder = std::function<void(CommandProcessorUI&)>;
// Lets a std::function travel through the test table as a QVariant. It specialises a Qt template
// and so has to stand outside the class and the unnamed namespace.
Q_DECLARE_METATYPE(Builder)

class CommandBuildersTest : public QObject {
    Q_OBJECT

    std::shared_ptr<ScriptedCore> core;
    std::unique_ptr<CommandProcessorUI> bridge;

    // Scripts both ways the core answers, the plain text and the secure string. The lambdas hold
    // their own copy of the text, so a caller may pass c_str() of a temporary. A test that wants a
    // different cloud answer has to set cloudReply after this call, since this overwrites it.
    void replyWith(const char* text)
    {
        const std::string reply(text);
        core->reply = [reply](const QJsonObject&, const std::string&) { return reply; };
        core->cloudReply = [reply] { return Kelvra::makeSecureString(reply.c_str()); };
    }

private slots:
    void init()
    {
        core = std::make_shared<ScriptedCore>();
        bridge = std::make_unique<CommandProcessorUI>(core);
        replyWith(R"({"success":true})");
    }

    // A pool task still running would otherwise reach into the next test, after init() has
    // replaced the core and the bridge.
    void cleanup() { QThreadPool::globalInstance()->waitForDone(); }

    // Defined below the class: moc cannot read the raw strings of its rows.
    void commandsTakeTheirFixedShape_data();

    void commandsTakeTheirFixedShape()
    {
        QFETCH(Builder, builder);
        QFETCH(QString, expected);
        // Only the request is asked here: the core answers nothing, as it answers some of them.
        replyWith("null");
        core->cloudReply = [] { return Kelvra::makeSecureString(""); };
        // The request has to be with the core by the time the builder returns, because nothing
        // here waits for it.
        builder(*bridge);
        // Checked before front() is read, which needs at least one request. It also catches a
        // builder that asks twice or asks something else first.
        QCOMPARE(core->requests().size(), size_t(1));
        QCOMPARE(parsed(core->requests().front()), json(expected.toUtf8().constData()));
    }

    void selectedItemsTravelAsIndentedJsonText()
    {
        replyWith(R"({"success":true,"result":"exported"})");
        QCOMPARE(bridge->exportSelectedItems({QVariantMap{{"uuid", "i1"}}}, true), QString("exported"));
        const QJsonObject data = parsed(core->requests().front()).value("data").toObject();
        QCOMPARE(data.value("import_export_data_only_items").toBool(), true);
        const QString selection = data.value("import_export_data_selected").toString();
        // Compact JSON of this item would hold no line break, so a single newline is enough to
        // tell the indented form. The items travel as text inside a string field, not as a nested
        // array, and are therefore parsed a second time below.
        QVERIFY(selection.contains("\n"));
        QCOMPARE(QJsonDocument::fromJson(selection.toUtf8()).array().at(0).toObject().value("uuid").toString(),
                 QString("i1"));
    }

    void shareCommandsUseTheShareEntry()
    {
        // Generating a share needs a reply of its own shape, while the import is content with
        // plain success.
        core->reply = [](const QJsonObject& request, const std::string&) {
            return compact(request.value("action") == QLatin1String("share_generate") ? CoreShare::generated({})
                                                                                      : QJsonObject{{"success", true}});
        };
        bridge->generateShare({}, "k1");
        QVERIFY(bridge->importSharedLink("l", {}, "v1", "k1"));
        // The vaults arrive in call order: generateShare names none and leaves an empty text, the
        // import passes v1.
        QCOMPARE(core->shareVaults(), std::vector<std::string>({"", "v1"}));
    }

    void repliesGiveOneValueOrItsEmptyForm()
    {
        replyWith(R"({"success":true,"value":"enc:hunter2"})");
        // The same scripted reply serves both calls: this one opens the value and gives hunter2,
        // the next returns it with its enc: prefix.
        QCOMPARE(bridge->fetchFirstFieldValue("i1", "v1", "password"), QString("hunter2"));
        // The same value still protected, as list rows keep it.
        QCOMPARE(bridge->fetchFirstFieldProtectedValue("i1", "v1", "password"), QString("enc:hunter2"));
        // A value without the success flag is ignored, although it is present and readable.
        replyWith(R"({"value":"enc:hunter2"})");
        QCOMPARE(bridge->fetchFirstFieldValue("i1", "v1", "password"), QString());
        QCOMPARE(bridge->fetchFirstFieldProtectedValue("i1", "v1", "password"), QString());
        replyWith(compact({{"success", true}, {"attachments", QJsonArray{CoreItem::attachment({{"name", "a.txt"}})}}})
                      .c_str());
        QCOMPARE(bridge->fetchItemAttachments("i1", "v1").size(), 1);
        replyWith(R"({"success":true,"attachments":[]})");
        QVERIFY(bridge->fetchItemAttachments("i1", "v1").isEmpty());
        // One refusal serves the next four checks. The list and the text come back empty and
        // addRecentItem gives false, while fetchItem hands on the reply itself, so its caller can
        // read the error code.
        replyWith(R"({"success":false,"error":"Vault not found","error_code":-1})");
        QVERIFY(bridge->fetchItemAttachments("i1", "nowhere").isEmpty());
        QCOMPARE(bridge->generateTotp(""), QString());
        QVERIFY(!addRecentItem("i1", "v1", bridge.get()));
        QCOMPARE(fetchItem("i1", "v1", bridge.get()).value("error_code").toInt(), -1);
        // A reply that cannot be parsed counts as a failure, for a command that returns a bool as
        // well as for one that returns an object.
        replyWith("not json");
        QVERIFY(!bridge->exportKeyFileForVault("v1", "/tmp/k"));
        QVERIFY(!bridge->importIntoVault("{}", "v1", "").value("success").toBool());
        replyWith(R"({"success":true})");
        QVERIFY(bridge->importIntoVault("{}", "v1", "").value("success").toBool());
        replyWith(R"({"success":false,"error":"Vault is not opened. Open or Create vault first.","error_code":-1})");
        // The import returns the core's reply, so the caller can tell a refusal with a code from
        // an unreadable answer, which has no success value.
        const QJsonObject refused = bridge->importIntoVault("{}", "nowhere", "");
        QVERIFY(!refused.value("success").toBool());
        QCOMPARE(refused.value("error_code").toInt(), -1);
    }

    // The notice is heard on a pass of its own, never inside the caller's call,
    // and every screen has heard it before the core erases the vaults.
    void eraseAllAnnouncesBeforeTheCoreErases()
    {
        replyWith(compact(coreRefusal()).c_str());
        // The cloud's erase answers an empty text, as the core's does.
        core->cloudReply = [] { return Kelvra::makeSecureString(""); };
        // Holds how many requests the core had received when the notice was heard. A value of 1
        // places the notice between the two erases; 0 would mean before both and 2 after both.
        size_t requestsAtNotice = 0;
        // Heard where every screen hears events, without the core's delayed repost.
        NotificationManagerUI events(bridge.get());
        QSignalSpy notices(&events, &NotificationManagerUI::notification);
        connect(&events, &NotificationManagerUI::notification, this,
                [&] { requestsAtNotice = core->requests().size(); });
        // Collects the answers in a list, so a callback that ran twice would show in its size.
        std::vector<bool> results;
        bridge->eraseAllVaults([&](bool ok) { results.push_back(ok); });
        // Nothing may have happened yet: the notice and both requests wait until control returns
        // to the event loop, which QTRY_COMPARE runs.
        QCOMPARE(notices.count(), 0);
        QVERIFY(core->requests().empty());
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), size_t(1), 5000);
        QCOMPARE(results[0], false);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QString("vault_erasing_all"));
        QCOMPARE(notices.at(0).at(1).toString(), QString("vault"));
        QCOMPARE(notices.at(0).at(3).toString(), QString("all"));
        // The sync data first, then the notice, then the vaults.
        QCOMPARE(requestsAtNotice, size_t(1));
        const auto requests = core->requests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(parsed(requests.at(0)).value("type").toString(), QString("sync"));
        QCOMPARE(parsed(requests.at(1)), json(R"({"type":"master","action":"erase_all","data":{}})"));
        replyWith(R"({"success":true})");
        // Set again because replyWith has just replaced the empty cloud answer with a success. The
        // final result is true all the same, so it follows the erase of the vaults and not the
        // cloud's empty text.
        core->cloudReply = [] { return Kelvra::makeSecureString(""); };
        bridge->eraseAllVaults([&](bool ok) { results.push_back(ok); });
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), size_t(2), 5000);
        QCOMPARE(results[1], true);
    }

    void clearingTheCloudCopyAnswersLater()
    {
        QSignalSpy result(bridge.get(), &CommandProcessorUI::emitDisconnectSyncResult);
        // False does not mean failure here. The outcome comes later through the signal, with the
        // success flag first and the vault second, and it is true for this very call.
        QVERIFY(!bridge->disableSync("v1", true));
        // The spy starts to wait after the call has returned, so a signal sent inside disableSync
        // would let this run into its timeout.
        QVERIFY(result.wait(5000));
        QCOMPARE(result.at(0).at(0).toBool(), true);
        QCOMPARE(result.at(0).at(1).toString(), QString("v1"));
        QCOMPARE(parsed(core->requests().front()),
                 json(R"({"type":"sync","action":"clear_data_from_cloud","data":{"vault_uuid":"v1"}})"));
        // Also replaces the cloud answer, so the second clearing is refused whichever entry it
        // uses. The spy keeps the first result, which is why the second is read at index 1.
        replyWith(compact(coreRefusal("offline")).c_str());
        QVERIFY(!bridge->disableSync("v2", true));
        QVERIFY(result.wait(5000));
        QCOMPARE(result.at(1).at(0).toBool(), false);
        QCOMPARE(result.at(1).at(1).toString(), QString("v2"));
    }

    // With no bridge passed and none to be found through the application, the builder gives false.
    void withoutAnApplicationTheFreeBuildersFail() { QVERIFY(!addRecentItem("i1", "v1")); }
};

// A row pairs a call with the complete request it must produce, so an extra key fails as surely as
// a missing one. The place of the vault is part of this: "add recent" has vault_uuid in its data
// alone, while "create item" repeats it at the top level.
void CommandBuildersTest::commandsTakeTheirFixedShape_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<QString>("expected");
    // Taking a Builder parameter converts the lambda to std::function, because the type streamed
    // into a row has to match that of its column.
    auto row = [](const char* name, Builder b, const char* expected) { QTest::newRow(name) << b << QString(expected); };
    row(
        "add recent", [](CommandProcessorUI& b) { addRecentItem("i1", "v1", &b); },
        R"({"type":"item","action":"add_recent","data":{"uuid":"i1","vault_uuid":"v1"}})");
    row(
        "first field value", [](CommandProcessorUI& b) { b.fetchFirstFieldValue("i1", "v1", "password"); },
        R"({"type":"item","action":"get_first_field_value",
            "data":{"uuid":"i1","vault_uuid":"v1","field_type":"password"},"vault_uuid":"v1"})");
    row(
        "create item", [](CommandProcessorUI& b) { createItem("i1", "v1", &b); },
        R"({"type":"item","action":"create_item","data":{"uuid":"i1","vault_uuid":"v1"},"vault_uuid":"v1"})");
    row(
        "fetch item", [](CommandProcessorUI& b) { fetchItem("i1", "v1", &b); },
        R"({"type":"item","action":"get_item","data":{"uuid":"i1","vault_uuid":"v1"},"vault_uuid":"v1"})");
    row(
        "folder names", [](CommandProcessorUI& b) { fetchFolderNames("i1", "v1", &b); },
        R"({"type":"folder","action":"get_folder_names","data":{"uuid":"i1","vault_uuid":"v1"},
            "vault_uuid":"v1"})");
    // The caller names no vault, and the builder fills vault_uuid with the word all.
    row(
        "matching tags in every vault", [](CommandProcessorUI& b) { fetchMatchingTags("wo", "Home", &b); },
        R"({"type":"folder","action":"get_matching_tags","data":{"search_text":"wo","parent_path":"Home"},
            "vault_uuid":"all"})");
    row(
        "attachments", [](CommandProcessorUI& b) { b.fetchItemAttachments("i1", "v1"); },
        R"({"type":"attachment","action":"get_for_item","data":{"uuid":"i1","vault_uuid":"v1"},
            "vault_uuid":"v1"})");
    row(
        "totp", [](CommandProcessorUI& b) { b.generateTotp("JBSW"); },
        R"({"type":"utils","action":"generate_totp","data":{"key":"JBSW"}})");
    row(
        "advisory shown", [](CommandProcessorUI& b) { markAdvisoryShown("adv-1", &b); },
        R"({"type":"alert","action":"handle_advisory_shown_for_tag","data":{"handle_advisory_tag":"adv-1"}})");
    // The middle flag differs from its neighbours, so swapping it with either of them would fail
    // the row.
    row(
        "export vault", [](CommandProcessorUI& b) { b.exportVault("v1", true, false, true); },
        R"({"type":"import_export","action":"export","data":{"import_export_data_only_items":true,
            "import_export_data_include_trashed":false,"import_export_data_include_archived":true},
            "vault_uuid":"v1"})");
    // The length of 17 covers 12 bytes of JSON, the NUL byte and 4 bytes of junk; without it the
    // array would already end at the NUL. The request may carry the first 12 bytes only.
    row(
        "import", [](CommandProcessorUI& b) { b.importIntoVault(QByteArray("{\"items\":[]}\0junk", 17), "v1", "F"); },
        R"({"type":"import_export","action":"import","data":{"import_export_data":"{\"items\":[]}",
            "import_export_data_folder_name":"F"},"vault_uuid":"v1"})");
    row(
        "key file", [](CommandProcessorUI& b) { b.exportKeyFileForVault("v1", "/tmp/k.kelvrakey"); },
        R"({"type":"vault","action":"export_keyfile_for_vault","data":{"path":"/tmp/k.kelvrakey"},
            "vault_uuid":"v1"})");
    // The delay picks the action: 0 gives sync_now and the 30 of the next row gives schedule_sync.
    // The seconds are sent in both cases.
    row(
        "sync now", [](CommandProcessorUI& b) { b.syncVault("v1", 0); },
        R"({"type":"sync","action":"sync_now","data":{"seconds":0,"vault_uuid":"v1"}})");
    row(
        "scheduled sync", [](CommandProcessorUI& b) { b.syncVault("v1", 30); },
        R"({"type":"sync","action":"schedule_sync","data":{"seconds":30,"vault_uuid":"v1"}})");
    // With false the cloud copy stays and the action is disable_sync; with true, as tested above,
    // it is clear_data_from_cloud.
    row(
        "disable sync", [](CommandProcessorUI& b) { b.disableSync("v1", false); },
        R"({"type":"sync","action":"disable_sync","data":{"vault_uuid":"v1"}})");
    row(
        "erase sync data", [](CommandProcessorUI& b) { b.eraseAllSyncData(); },
        R"({"type":"sync","action":"erase_all","data":{}})");
    row(
        "share generate",
        [](CommandProcessorUI& b) {
            b.generateShare({{"qr", true}}, "k1");
        },
        R"({"type":"share","action":"share_generate","data":{"share_data_options":{"qr":true},
            "share_data_key":"k1"}})");
    row(
        "share file", [](CommandProcessorUI& b) { b.shareFile("/tmp/a.kelvracard", "k1"); },
        R"({"type":"share","action":"share_file","data":{"share_data_file":"/tmp/a.kelvracard",
            "share_data_key":"k1"}})");
    row(
        "share link", [](CommandProcessorUI& b) { b.shareLink("kelvracard://x", "k1"); },
        R"({"type":"share","action":"share_link","data":{"share_data_link":"kelvracard://x",
            "share_data_key":"k1"}})");
    // On import share_data_options carries an array, here [1], where "share generate" sends an
    // object under the same key. The vault goes at the top level and not into the data.
    row(
        "import shared file",
        [](CommandProcessorUI& b) { b.importSharedFile("/tmp/a.kelvracard", QJsonArray{1}, "v1", "k1"); },
        R"({"type":"share","action":"share_import_file","data":{"share_data_file":"/tmp/a.kelvracard",
            "share_data_options":[1],"share_data_key":"k1"},"vault_uuid":"v1"})");
    row(
        "import shared link",
        [](CommandProcessorUI& b) { b.importSharedLink("kelvracard://x", QJsonArray{1}, "v1", "k1"); },
        R"({"type":"share","action":"share_import_link","data":{"share_data_link":"kelvracard://x",
            "share_data_options":[1],"share_data_key":"k1"},"vault_uuid":"v1"})");
}

QTEST_MAIN(CommandBuildersTest)
#include "tst_CommandBuilders.moc"
