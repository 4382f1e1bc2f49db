/*
 * Runs an EditModel against a FakeBridge whose core answers from scripted replies, and checks how
 * the model turns a website icon on and off. A reply has to be scripted before the model call that
 * asks for it, so init() lays down the common ones, and open() adds the item just before showing
 * its page. From there a test either calls useFavicon(), which may send a lookup, or injects a
 * download event as the core would. Results are read from the model's signals, its itemMap() and
 * the commands the fake core recorded.
 */
#include "items/editor/EditModel.h"

#include "CoreEcho.h"
#include "CoreFavicon.h"
#include "CoreItem.h"
#include "FakeBridge.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The text is marked and turned into hex of its UTF-8 bytes: "A" becomes "enc:41". An empty text
// still gives "enc:", so whether a field is empty shows only once its value is decoded.
QString protectedText(const QString& plain) { return "enc:" + QString::fromLatin1(plain.toUtf8().toHex()); }

// The uid also serves as "orde", so fields numbered 1, 2, 3 have the same order whether read by
// position or by "orde".
QJsonObject urlField(int uid, const QString& label, const QString& value)
{
    return {{"item_field_uid", uid},         {"type", "url"}, {"label", label},
            {"value", protectedText(value)}, {"orde", uid},   {"deleted", 0}};
}

// The icon starts as type 1. Tests that expect no change compare against that value, and uuid "i1"
// and vault "v1" are what open() and the accepted events use.
QJsonObject itemWith(const QJsonArray& fields)
{
    return CoreItem::item({{"uuid", "i1"},
                           {"vault_uuid", "v1"},
                           {"title", "Bank"},
                           {"note", ""},
                           {"template", "login.default"},
                           {"category", "login"},
                           {"icon", QJsonObject{{"type", 1}, {"image", QJsonObject{{"file", "misc/login"}}}}},
                           {"fields", fields}});
}

// Serves for failures and, once a test inserts "fav_url", for downloads too. The default reason 9
// is the one the editor accepts. The domain passed here differs from the a.example.org of the
// items the event tests open, so those events are not matched to the field's address.
QJsonObject siteEvent(const QString& uuid, const QString& vault, int reason = 9)
{
    return CoreFavicon::singleFailed(
        {{"uuid", uuid}, {"vault_uuid", vault}, {"reason", reason}, {"domain", "www.example.com:8443"}});
}

} // namespace

// The editor's site icon over the scripted core: the address it picks, the
// lookup it sends and the answers it shows.
class EditSiteIconTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBridge> fake;
    std::unique_ptr<EditModel> model;

    // For items that differ from itemWith() only in their fields; a test that changes the icon or
    // vault has to script the reply itself.
    void open(const QJsonArray& fields)
    {
        fake->core->reply("item/get_item", QJsonObject{{"success", true}, {"item", itemWith(fields)}});
        model->showEditPageWithUUID("i1", "v1");
    }
    // The latest lookup sent, or an empty object when there was none, which is how a test proves
    // that nothing was asked.
    QJsonObject lookup() const
    {
        const auto sent = fake->core->commands("icon/get_fav_url_for_domain");
        return sent.isEmpty() ? QJsonObject() : sent.last().command;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees the
    // replies, commands or icon state of the one before.
    void init()
    {
        fake = std::make_unique<FakeBridge>();
        ItemServices services;
        services.bridge = &fake->bridge;
        services.events = &fake->events;
        model = std::make_unique<EditModel>(services);
        fake->core->reply("attachment/get_for_item", QJsonObject{{"success", true}, {"attachments", QJsonArray()}});
        fake->core->reply("folder/get_folder_names", QJsonObject{{"success", true}, {"foldernames", QJsonArray()}});
        // The lookup succeeds but brings no icon address, leaving the icon unresolved; a test that
        // needs one at once scripts its own reply over this.
        fake->core->reply("icon/get_fav_url_for_domain", [](const RecordedCommand& sent) {
            return CoreEcho::echoed(sent.command, {{"success", true}, {"fav_url", ""}});
        });
    }

    void theFirstAddressWithAHostIsLookedUp()
    {
        open({urlField(1, "Empty", ""), urlField(2, "Broken", "not a url"),
              urlField(3, "Site", "https://www.example.com:8443/login")});
        QSignalSpy progress(model.get(), &EditModel::showFavIconFetchInProgress);
        QSignalSpy failed(model.get(), &EditModel::showFavIconErrorMessageWithTitle);
        model->useFavicon(true);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(progress.count(), 1);
        const QJsonObject sent = lookup();
        // The vault travels inside "data", not beside it at the top level of the command.
        QVERIFY(!sent.contains("vault_uuid"));
        QCOMPARE(sent.value("data").toObject(), (QJsonObject{{"domain", "www.example.com:8443"},
                                                             {"field_name", "Site"},
                                                             {"vault_uuid", "v1"},
                                                             {"uuid", "i1"},
                                                             {"replace_prev_favicon", true}}));
        // The item already carries type 3 and the domain, though no icon has come;
        // favIconIsInUse() stays false until there is one to show.
        const QVariantMap icon = model->itemMap().value("icon").toMap();
        QCOMPARE(icon.value("type").toInt(), 3);
        QCOMPARE(icon.value("fav").toString(), QString("www.example.com:8443"));
        QVERIFY(!model->favIconIsInUse());
    }

    void aStoredIconIsShownAtOnceAndCanBeSwitchedOff()
    {
        fake->core->reply("icon/get_fav_url_for_domain", [](const RecordedCommand& sent) {
            return CoreEcho::echoed(sent.command, {{"success", true}, {"fav_url", "https://icons.test/a/b.png"}});
        });
        open({urlField(1, "Site", "https://a.example.org")});
        model->useFavicon(true);
        // Checked without waiting: the scripted answer has taken effect by the time useFavicon()
        // returns.
        QVERIFY(model->favIconIsInUse());
        QVERIFY(model->itemIconFavIconPath().startsWith("image://favicon/https://icons.test/a/b.png/"));

        QSignalSpy inUse(model.get(), &EditModel::favIconIsInUseChanged);
        model->useFavicon(false);
        QCOMPARE(inUse.count(), 1);
        QVERIFY(!model->favIconIsInUse());
        QCOMPARE(model->itemIconFavIconPath(), QString());
        // Switching off leaves type 4, not the type 1 the item was opened with.
        QCOMPARE(model->itemMap().value("icon").toMap().value("type").toInt(), 4);
    }

    // Switched off, the site icon gives way to the item's own icon; a custom one lives in the
    // item's own vault, which need not be the vault the page was opened with.
    void switchingOffShowsTheIconFromTheItemsOwnVault_data()
    {
        QTest::addColumn<QString>("itemVault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a secondary vault's item") << "v2"
                                                  << "image://customicon/customuuid_c1_v2";
        QTest::newRow("no vault in the item") << ""
                                              << "image://customicon/customuuid_c1_v1";
    }
    void switchingOffShowsTheIconFromTheItemsOwnVault()
    {
        QFETCH(QString, itemVault);
        QFETCH(QString, expected);
        QJsonObject item = itemWith({urlField(1, "Site", "https://a.example.org")});
        // Type 3 with a custom "uuid" beside "fav" is a site icon laid over a custom one, so
        // switching off has "c1" to fall back on.
        item["icon"] = CoreItem::item({{"icon", QJsonObject{{"type", 3}, {"uuid", "c1"}, {"fav", "a.example.org"}}}})
                           .value("icon");
        // The page is opened with "v1" in both rows, so a path ending in "_v2" can only come from
        // the item. With no vault there, the page's own is used.
        item["vault_uuid"] = itemVault;
        fake->core->reply("item/get_item", QJsonObject{{"success", true}, {"item", item}});
        model->showEditPageWithUUID("i1", "v1");
        model->useFavicon(false);
        QCOMPARE(model->itemIconPath(), expected);
        QCOMPARE(model->itemMap().value("icon").toMap().value("type").toInt(), 4);
    }

    // The message depends on why the search failed: nothing filled in at all, or a filled-in value
    // without a host. In the last row field 1 is empty, so the message names field 2, "Login
    // page".
    void noUsableAddressIsReported_data()
    {
        QTest::addColumn<QJsonArray>("fields");
        QTest::addColumn<QString>("message");
        QTest::newRow("no address field") << QJsonArray() << "No URL found for this item.";
        QTest::newRow("only empty values") << QJsonArray{urlField(1, "A", "")} << "No URL found for this item.";
        QTest::newRow("no host") << QJsonArray{urlField(1, "A", ""), urlField(2, "Login page", "::::")}
                                 << "Invalid URL in the field 'Login page'.";
    }
    void noUsableAddressIsReported()
    {
        QFETCH(QJsonArray, fields);
        QFETCH(QString, message);
        open(fields);
        QSignalSpy failed(model.get(), &EditModel::showFavIconErrorMessageWithTitle);
        model->useFavicon(true);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), message);
        QCOMPARE(failed.first().at(1).toString(), QString("Error"));
        // The error is raised before any command goes out, and the icon keeps its type 1.
        QVERIFY(lookup().isEmpty());
        QCOMPARE(model->itemMap().value("icon").toMap().value("type").toInt(), 1);
    }

    // Rows 2 and 42 expect the same title and text: an unknown error type is treated like an HTTP
    // error. Only the start of the message is fixed, since more may follow it.
    void failureEventsShowTheirMessage_data()
    {
        QTest::addColumn<int>("errorType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::newRow("offline") << 1 << "Error"
                                 << "Unable to connect to the internet";
        QTest::newRow("bad reply") << 3 << "Server Error"
                                   << "Unable to parse the response";
        QTest::newRow("not on server") << 4 << "Website Icon"
                                       << "Website icon for this item is not available";
        QTest::newRow("invalid domain") << 5 << "Error"
                                        << "Invalid URL in the field 'Site'.";
        QTest::newRow("HTTP error") << 2 << "Server Error"
                                    << "Unable to fetch website icon";
        QTest::newRow("unknown") << 42 << "Server Error"
                                 << "Unable to fetch website icon";
    }
    void failureEventsShowTheirMessage()
    {
        QFETCH(int, errorType);
        QFETCH(QString, title);
        QFETCH(QString, start);
        open({urlField(1, "Site", "https://a.example.org")});
        // Turned on first, so that the last check proves the event turned it off.
        model->setFavIconIsInUse(true);
        QSignalSpy failed(model.get(), &EditModel::showFavIconErrorMessageWithTitle);
        QJsonObject data = siteEvent("i1", "v1");
        data.insert("error_code", -1);
        data.insert("error_type", errorType);
        data.insert("field_name", "Site");
        fake->inject("favicon_download_fail", "icon", data, "v1");
        // The wait keeps the event loop running, so the event need not be handled before inject()
        // returns.
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(1).toString(), title);
        const QString message = failed.first().at(0).toString();
        QVERIFY2(message.startsWith(start), qPrintable(message));
        // Type 4 is the one whose message must end in a link.
        if (errorType == 4)
            QVERIFY(message.endsWith("Learn more</span></a>"));
        QVERIFY(!model->favIconIsInUse());
    }

    // Each of the three foreign events differs from the accepted one in a single value: item "i2",
    // vault "v2" or reason 4. All three must match for an icon to be taken.
    void onlyThisItemsLookupCounts()
    {
        open({urlField(1, "Site", "https://a.example.org")});
        QSignalSpy path(model.get(), &EditModel::itemIconFavIconPathChanged);
        QJsonObject other = siteEvent("i2", "v1");
        other.insert("fav_url", "https://icons.test/x/y.png");
        QJsonObject otherVault = siteEvent("i1", "v2");
        otherVault.insert("fav_url", "https://icons.test/x/y.png");
        QJsonObject otherReason = siteEvent("i1", "v1", 4);
        otherReason.insert("fav_url", "https://icons.test/x/y.png");
        // The vault given to inject() is "v1" for all of them, so the second event can be told
        // apart only by the vault inside its data.
        for (const QJsonObject& data : {other, otherVault, otherReason})
            fake->inject("favicon_single_downloaded", "icon", data, "v1");
        QJsonObject mine = siteEvent("i1", "v1");
        mine.insert("fav_url", "https://icons.test/x/y.png");
        fake->inject("favicon_single_downloaded", "icon", mine, "v1");
        QTRY_COMPARE(path.count(), 1);
        QVERIFY(model->favIconIsInUse());
        QVERIFY(model->itemIconFavIconPath().startsWith("image://favicon/https://icons.test/x/y.png/"));
    }
};

QTEST_GUILESS_MAIN(EditSiteIconTest)
#include "tst_EditSiteIcon.moc"
