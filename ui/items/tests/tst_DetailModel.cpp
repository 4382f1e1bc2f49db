/*
 * Drives DetailModel against a scripted core: a test sets the JSON replies, selects an item or
 * injects an event, and reads back what the model publishes for the page. A reply has to be set
 * before the select() or event that uses it, because the results are checked right after the call,
 * with no waiting. init() makes a new fake core and model before each test, so replies, recorded
 * commands and signals do not carry over. Spies are created after the setup steps whose signals
 * they must not count.
 */
#include "CoreFolder.h"
#include "CoreRefusal.h"
#include "items/models/DetailAttachmentsModel.h"
#include "items/models/DetailFieldsModel.h"
#include "items/models/WebFieldModel.h"
#include "items/page/DetailModel.h"

#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

#include "CoreFavicon.h"
#include "CoreItem.h"
#include "FakeBridge.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fields share number 1 unless the caller passes another, which keeps them out of the web-field
// range. The default value is not empty because a text field with an empty value gets no row.
QVariantMap field(const QString& label, const QString& type = "text", const QString& value = "enc:61", int uid = 1)
{
    return {{"label", label}, {"type", type}, {"value", value}, {"item_field_uid", uid}, {"deleted", 0}};
}

// Flattens rows to one comparable string: the rows A, separator, B become "A - B", and no rows
// become "".
QString shape(const QVariantList& rows)
{
    QStringList parts;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        parts.append(map.value("type") == "separator" ? QString("-") : map.value("label").toString());
    }
    return parts.join(' ');
}

QJsonObject itemReply(const QString& uuid, const QJsonArray& fields, const QJsonObject& extra = {})
{
    // Both times default to 0, which the page shows as "Not Available" for the creation time and
    // as an empty text for the last change.
    QJsonObject item{{"uuid", uuid},
                     {"vault_uuid", "primary"},
                     {"title", "Bank " + uuid},
                     {"note", ""},
                     {"created_at", 0},
                     {"field_updated_at", 0},
                     {"favorite", 1},
                     {"icon", QJsonObject{{"type", 1}, {"image", QJsonObject{{"file", "misc/login"}}}}},
                     {"fields", fields}};
    // Inserting an existing key replaces its value, so a test can override a default such as the
    // icon as well as add a key such as fav_url.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return {{"success", true}, {"item", CoreItem::item(item)}};
}

QJsonObject json(const QVariantMap& map) { return QJsonObject::fromVariantMap(map); }

} // namespace

// The item page over the scripted core.
class DetailModelTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<FakeBridge> fake;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<PrimaryVault> primary;
    std::unique_ptr<DetailModel> model;

    void select(const QString& uuid)
    {
        model->handleItemSelected(QVariantMap{{"uuid", uuid}, {"vault_uuid", "primary"}});
    }

private slots:
    void init()
    {
        fake = std::make_unique<FakeBridge>();
        // The directory belongs to the test object and outlives each test; only the Preferences
        // object over it is new.
        preferences = std::make_unique<Preferences>(dir.path());
        primary = std::make_unique<PrimaryVault>(preferences.get());
        ItemServices services;
        services.bridge = &fake->bridge;
        services.events = &fake->events;
        services.primaryVault = primary.get();
        model = std::make_unique<DetailModel>(services);
        // Three attachments become five rows on the page, since a separator stands between
        // neighbours.
        fake->core->reply("attachment/get_for_item",
                          QJsonObject{{"success", true},
                                      {"attachments", QJsonArray{CoreItem::attachment({{"uuid", "a1"}}),
                                                                 CoreItem::attachment({{"uuid", "a2"}}),
                                                                 CoreItem::attachment({{"uuid", "a3"}})}}});
        // An inner array is one folder path with the outermost folder first, so these two titles
        // give the single tag "Work:Projects".
        fake->core->reply(
            "folder/get_folder_names",
            QJsonObject{
                {"success", true},
                {"foldernames", QJsonArray{QJsonArray{CoreFolder::tag({{"title", "Work"}, {"uuid", "f1"}}),
                                                      CoreFolder::tag({{"title", "Projects"}, {"uuid", "f2"}})}}}});
    }

    void fieldsBecomePageRows_data()
    {
        QTest::addColumn<QVariantList>("fields");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("webRows");
        auto uid = [](const QString& label, int number) { return field(label, "text", "enc:61", number); };
        // S1 has no field before the next heading, so it goes. A heading already divides the
        // fields around it, so no separator is put next to S2.
        QTest::newRow("empty heading dropped")
            << QVariantList{field("A"), field("S1", "section"), field("S2", "section"), field("B")} << "A S2 B"
            << "";
        QTest::newRow("separators between fields") << QVariantList{field("A"), field("B"), field("C")} << "A - B - C"
                                                   << "";
        // An empty value removes a text field but not a heading, which is expected to have none.
        QTest::newRow("empty values") << QVariantList{field("A"), field("E", "text", ""), field("S", "section", ""),
                                                      field("B")}
                                      << "A S B"
                                      << "";
        QVariantMap deleted = field("D");
        deleted["deleted"] = 1;
        // Types that start with a dot get no row, and a deleted field is left out although it has
        // a value.
        QTest::newRow("hidden types and deleted fields")
            << QVariantList{field("A"), field("X", ".hidden"), field("Y", ".desktop.app"), deleted} << "A"
            << "";
        // Both edges of the range are tried: 4000 and 4999 are web fields, while 3999 and 5000
        // stay on the page. Web-field rows get no separators.
        QTest::newRow("web-field numbers")
            << QVariantList{uid("L", 3999), uid("W1", 4000), uid("W2", 4999), uid("H", 5000)} << "L - H"
            << "W1 W2";
        QTest::newRow("trailing heading") << QVariantList{field("A"), field("S", "section")} << "A"
                                          << "";
    }

    void fieldsBecomePageRows()
    {
        QFETCH(QVariantList, fields);
        QFETCH(QString, rows);
        QFETCH(QString, webRows);
        // splitFields() is static and works on the list alone, so these cases need no selection
        // and no core reply.
        const DetailModel::SplitFields split = DetailModel::splitFields(fields);
        QCOMPARE(shape(split.pageRows), rows);
        QCOMPARE(shape(split.webFieldRows), webRows);
    }

    void selectionLoadsTheItem()
    {
        // The user name is empty and drops out, so three fields and two separators make the five
        // rows checked below: Mail, separator, Pass, separator, Site. Row 2 is therefore the
        // password.
        QJsonArray fields{json(field("User", "username", "")), json(field("Mail", "email")),
                          json(field("Pass", "password", "enc:70")), json(field("Site", "url"))};
        fake->core->reply("item/get_item", itemReply("i1", fields, {{"fav_url", "https://icons.test/a.png"}}));
        QSignalSpy reload(model.get(), &DetailModel::reload);
        QSignalSpy title(model.get(), &DetailModel::itemTitleChanged);
        select("i1");
        QVERIFY(model->showingItem());
        QCOMPARE(reload.count(), 1);
        // The title may be announced more than once during a load; the last one is what the page
        // ends up showing.
        QCOMPARE(title.last().at(0).toString(), QString("Bank i1"));
        QCOMPARE(model->fieldsModel()->rowCount(), 5);
        // An empty user name counts as none, although the item does have a field of that type.
        QVERIFY(!model->usernameExists());
        QVERIFY(model->emailExists());
        QVERIFY(model->passwordExists());
        QVERIFY(model->urlExists());
        QVERIFY(!model->totpExists());
        QVERIFY(model->canShare());
        QVERIFY(model->autosubmitVisible());
        QVERIFY(model->favorite());
        // Values stay protected text.
        QCOMPARE(model->fieldsModel()->get(2).toMap().value("value").toString(), QString("enc:70"));
        QCOMPARE(model->createdOnString(), QString("Not Available"));
        QCOMPARE(model->lastModifiedString(), QString());
        QCOMPARE(model->itemIconPath(), QString("image://customicon/asset_misc/login"));
        // Only the start is compared, because the path goes on after the icon address.
        QVERIFY(model->itemIconFavIconPath().startsWith("image://favicon/https://icons.test/a.png/"));
        QCOMPARE(model->attachmentsModel()->rowCount(), 5);
        QCOMPARE(model->attachmentsModel()->get(1).toMap().value("type").toString(), QString("separator"));
        // attCount() includes the separators, so it equals the row count and not the three
        // attachments.
        QCOMPARE(model->attachmentsModel()->attCount(), 5);
        QCOMPARE(model->tags(), (QVariantList{"Work:Projects"}));
        // The vault number travels at the top of the command, the item's own number inside its
        // data.
        const QJsonObject sent = fake->core->commands("item/get_item").last().command;
        QCOMPARE(sent.value("vault_uuid").toString(), QString("primary"));
        QCOMPARE(sent.value("data").toObject().value("uuid").toString(), QString("i1"));
    }

    void siteIconFollowsTheIconKind_data()
    {
        QTest::addColumn<QJsonObject>("icon");
        QTest::addColumn<bool>("siteIcon");
        // The test gives every case the same fav_url, so only the icon kind decides whether the
        // site icon is offered.
        QTest::newRow("built-in") << QJsonObject{{"type", 1}} << true;
        QTest::newRow("custom") << QJsonObject{{"type", 2}, {"uuid", "c1"}} << false;
        // A custom icon without a uuid has no picture to name, so the site icon is offered after
        // all.
        QTest::newRow("custom without image") << QJsonObject{{"type", 2}} << true;
        QTest::newRow("site") << QJsonObject{{"type", 3}} << true;
        QTest::newRow("site switched off") << QJsonObject{{"type", 4}} << false;
    }

    void siteIconFollowsTheIconKind()
    {
        QFETCH(QJsonObject, icon);
        QFETCH(bool, siteIcon);
        fake->core->reply("item/get_item", itemReply("i1", {json(field("A"))},
                                                     {{"icon", icon}, {"fav_url", "https://icons.test/b.png"}}));
        select("i1");
        QCOMPARE(!model->itemIconFavIconPath().isEmpty(), siteIcon);
        if (icon.contains("uuid"))
            QCOMPARE(model->itemIconPath(), QString("image://customicon/customuuid_c1_primary"));
    }

    void failuresAndLockedVaultClearOrKeepThePage()
    {
        fake->core->reply("item/get_item", itemReply("i1", {json(field("A"))}));
        select("i1");
        QVERIFY(model->showingItem());

        primary->setState(KelvraEnum::VaultState_Locked);
        // Switched on by hand to show that a selection refused by the locked vault still conceals
        // the password, while the old item stays on the page.
        model->setShowingPassword(true);
        // Forgets the commands so far, so that the empty list below proves the locked selection
        // asked the core for nothing.
        fake->core->clear();
        select("i2");
        QVERIFY(model->showingItem());
        QVERIFY(!model->showingPassword());
        QVERIFY(fake->core->commands().isEmpty());
        QCOMPARE(model->itemTitle(), QString("Bank i1"));

        primary->setState(KelvraEnum::VaultState_Ready);
        fake->core->reply("item/get_item", coreRefusal("Item not found for given UUID."));
        // Created only now, to count the one reload of the failed selection: the page must be told
        // to redraw even when it becomes empty.
        QSignalSpy reload(model.get(), &DetailModel::reload);
        select("i2");
        QVERIFY(!model->showingItem());
        QCOMPARE(model->itemTitle(), QString());
        QCOMPARE(model->fieldsModel()->rowCount(), 0);
        QCOMPARE(model->attachmentsModel()->rowCount(), 0);
        QVERIFY(!model->canShare());
        QCOMPARE(reload.count(), 1);
        // A selection without an item number leaves the page empty.
        model->handleItemSelected(QVariantMap{{"vault_uuid", "primary"}});
        QVERIFY(!model->showingItem());
    }

    void eventsKeepThePageStored()
    {
        fake->core->reply("item/get_item", itemReply("i1", {json(field("A"))}));
        select("i1");
        fake->core->clear();
        // Counts item loads since the clear() above, so the expected numbers below add up from
        // event to event.
        const auto loads = [this] { return fake->core->commands("item/get_item").size(); };
        // This event loads the shown item again even when it names a different one, whereas
        // item_pwned must name the shown item to do so.
        fake->inject("itemchanged", "item", CoreItem::meta({{"uuid", "other"}, {"vault_uuid", "primary"}}));
        QCOMPARE(loads(), 1);
        fake->inject("item_pwned", "item", CoreItem::meta({{"uuid", "other"}, {"vault_uuid", "primary"}}));
        QCOMPARE(loads(), 1);
        fake->inject("item_pwned", "item", CoreItem::meta({{"uuid", "i1"}, {"vault_uuid", "primary"}}));
        QCOMPARE(loads(), 2);
        fake->inject("sync_done", "sync",
                     {{"sync_last_done_time", 1700000000}, {"sync_last_attempt_time", 1700000000}});
        fake->inject("something_else", "vault");
        QCOMPARE(loads(), 2);
        fake->inject("reload", "master");
        QCOMPARE(loads(), 3);
        QSignalSpy iconPath(model.get(), &DetailModel::itemIconPathChanged);
        // A finished icon only announces the icon path. The load count is still 3 further down, so
        // the item itself is not fetched again.
        fake->inject("favicon_finished", "icon",
                     CoreFavicon::allLooked({{"uuid", "i1"}, {"vault_uuid", "primary"}, {"domain", "example.com"}}));
        QCOMPARE(iconPath.count(), 1);

        QSignalSpy reload(model.get(), &DetailModel::reload);
        fake->inject("app_locked", "master");
        QVERIFY(!model->showingItem());
        QCOMPARE(reload.count(), 1);
        // With no item shown there is nothing to fetch, yet the page is still told to reload: the
        // second signal comes without a third-to-fourth load.
        fake->inject("itemchanged", "item", CoreItem::meta({{"uuid", "i1"}, {"vault_uuid", "primary"}}));
        QCOMPARE(loads(), 3);
        QCOMPARE(reload.count(), 2);
    }

    void lockStateAndSidebar()
    {
        fake->core->reply("item/get_item", itemReply("i1", {json(field("A"))}));
        select("i1");
        model->handleAppLockState(true);
        QVERIFY(!model->showingItem());
        select("i1");
        // Only the locked state empties the page; a report of the unlocked state leaves the
        // selected item in place.
        model->handleAppLockState(false);
        QVERIFY(model->showingItem());
        QSignalSpy readOnly(model.get(), &DetailModel::readOnlyChanged);
        // Going from Trash to Archived leaves the flag true and emits nothing, so three calls give
        // two signals: one on becoming read-only and one on leaving it.
        model->handleSidebarSelectionTypeChanged(KelvraEnum::SidebarSelection_Trash);
        model->handleSidebarSelectionTypeChanged(KelvraEnum::SidebarSelection_Archived);
        QVERIFY(model->readOnly());
        model->handleSidebarSelectionTypeChanged(static_cast<KelvraEnum::SidebarSelectionType>(0));
        QVERIFY(!model->readOnly());
        QCOMPARE(readOnly.count(), 2);
    }

    void recentItemsRefreshTheirTimeText()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Minutes are rounded down: 120 seconds read as 2 minutes and 90 seconds as 1. Both ages
        // leave room for some seconds to pass during the test without changing the text.
        fake->core->reply("item/get_item", itemReply("i1", {json(field("A"))},
                                                     {{"field_updated_at", now - 120}, {"created_at", now - 90}}));
        select("i1");
        QVERIFY(model->timerActive());
        QCOMPARE(model->lastModifiedString(), QString("2 minutes ago"));
        QCOMPARE(model->createdOnString(), QString("1 minute ago"));
        QSignalSpy text(model.get(), &DetailModel::lastModifiedStringChanged);
        // Called directly, so the test does not have to wait for the timer to fire.
        model->updateTime();
        QCOMPARE(text.count(), 1);
        // An empty selection must also stop the timer, as no time text is left to refresh.
        model->handleItemSelected(QVariantMap());
        QVERIFY(!model->timerActive());
    }
};

QTEST_MAIN(DetailModelTest)
#include "tst_DetailModel.moc"
