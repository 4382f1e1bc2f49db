/*
 * Tests the item detail, item edit and change-password page models against a scripted core instead
 * of a real one. A test puts canned answers into the core fixture, by command name or as a list
 * callback, then drives a model and reads its rows, its signals and the commands the core
 * recorded. Answers have to be in place before the call that fetches them. The change-password
 * tests start one step earlier, with a browser message delivered through the messaging helper, and
 * one of them also inspects what is sent back to that client.
 */
#include "CoreEvent.h"
#include "CoreFixture.h"
#include "CoreFolder.h"
#include "CoreItem.h"
#include "CoreRefusal.h"
#include "HelperFixture.h"

#include "assistant/item/HelperEditModel.h"
#include "assistant/item/Helperdetailmodel.h"
#include "assistant/pages/ChangePwdHandler.h"
#include "items/models/DetailFieldsModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/EditTagsModel.h"
#include "lists/items/ItemListModel.h"
#include "shell/prefs/Preferences.h"
#include "unlock/time/Clock.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The label defaults to the type, so types() adds nothing to a row unless a test gives it a label
// starting with '#'.
QVariantMap field(const QString& type, const QString& value, int uid = 0, int deleted = 0)
{
    return {{"type", type}, {"value", value}, {"item_field_uid", uid}, {"deleted", deleted}, {"label", type}};
}

// Reduces display rows to their types so that a whole layout compares as one string list. A label
// starting with '#' is appended, which tells sections apart: type "section" with label "#B" gives
// "section#B".
QStringList types(const QVariantList& rows)
{
    QStringList list;
    for (const QVariant& row : rows)
        list << row.toMap().value("type").toString() + (row.toMap().value("label").toString().startsWith('#')
                                                            ? row.toMap().value("label").toString()
                                                            : QString());
    return list;
}

// A successful answer holding item "i1" of vault "v1" with the given fields. Stored values carry
// an "enc:" prefix, and the detail test expects copied text without it.
QJsonObject itemReply(const QJsonArray& fields)
{
    return {{"success", true},
            {"item",
             CoreItem::item(
                 {{"uuid", "i1"}, {"vault_uuid", "v1"}, {"title", "Shop"}, {"note", "enc:n"}, {"fields", fields}})}};
}

// Time stands still at 10,000,000 seconds after the epoch, so an age limit can be tested to the
// exact second.
class FixedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::fromSecsSinceEpoch(10'000'000); }
};

// A change-password page over the scripted core, with preferences of its own;
// the site never matches the host and the cursor stays at the origin.
struct ChangePasswordPage {
    // Declaration order matters. The preferences need the folder's path when they are built, and
    // the page comes last so that it is destroyed first, while the objects its services point to
    // still exist.
    CoreFixture core;
    QTemporaryDir folder;
    Preferences preferences{folder.path()};
    FixedClock clock;
    HelperFixture helper;
    std::unique_ptr<ChangePwdHandler> page;

    ChangePasswordPage()
    {
        ChangePwdHandler::Services services;
        services.bridge = &core.bridge;
        services.preferences = &preferences;
        services.clock = &clock;
        services.matchHostname = [] { return false; };
        services.cursorPosition = [] { return QPoint(); };
        // The page gets its services at construction, so all of them must be filled in before this
        // line.
        page = std::make_unique<ChangePwdHandler>(helper.messaging.get(), services);
    }
};

} // namespace

class ItemPagesTests : public QObject {
    Q_OBJECT
private slots:
    void displayRowsDropHiddenEmptyAndLoneSections()
    {
        // Section A is followed directly by section B, and section C holds nothing but an empty
        // field, so both should vanish. Only B has a row to show.
        QVariantMap sectionA = field("section", "");
        sectionA["label"] = "#A";
        QVariantMap sectionB = field("section", "");
        sectionB["label"] = "#B";
        QVariantMap sectionC = field("section", "");
        sectionC["label"] = "#C";
        const QVariantList fields{field("username", "enc:u"),
                                  field("password", "enc:p"),
                                  sectionA,
                                  sectionB,
                                  field("text", "enc:t"),
                                  field("text", ""),
                                  field("text", "enc:d", 0, 1),
                                  field(".hidden", "enc:h"),
                                  field(".desktop.app", "enc:a"),
                                  sectionC,
                                  field("text", "")};
        // Of the four text rows only "enc:t" survives, since two are empty and one is deleted. Of
        // the two types with a leading dot, ".hidden" is dropped and ".desktop.app" stays.
        // Separators stand between username and password and before ".desktop.app", but not next
        // to the section heading.
        QCOMPARE(types(Helperdetailmodel::displayRows(fields)),
                 (QStringList{"username", "separator", "password", "section#B", "text", "separator", ".desktop.app"}));
    }

    void detailShowsCopiesAndReports()
    {
        CoreFixture core;
        QStringList copied;
        Helperdetailmodel::Services services;
        services.bridge = &core.bridge;
        services.copyText = [&copied](const QString& text) { copied << text; };
        Helperdetailmodel detail(services);
        QSignalSpy password(&detail, &Helperdetailmodel::passwordExistsChanged);
        // The email stands ahead of the username, and the password is marked deleted. The checks
        // on copyUsername() and passwordExists() below depend on both.
        core.replies["get_item"] =
            itemReply({QJsonObject{{"type", "email"}, {"value", "enc:bob@example.org"}, {"item_field_uid", 1}},
                       QJsonObject{{"type", "username"}, {"value", "enc:bob"}, {"item_field_uid", 2}},
                       QJsonObject{{"type", "password"}, {"value", "enc:pw"}, {"item_field_uid", 3}, {"deleted", 1}},
                       QJsonObject{{"type", "totp"},
                                   {"value", "enc:otpauth://totp/x?secret=GEZDGNBVGY3TQOJQ&period=60"},
                                   {"item_field_uid", 4}},
                       QJsonObject{{"type", "url"}, {"value", "enc:https://shop.example.org"}, {"item_field_uid", 5}}});
        // The answer is a list of paths, each itself a list of tags from the outermost inward.
        // This single path of two tags is shown as "Work:Shop".
        core.replies["get_folder_names"] = QJsonObject{
            {"success", true},
            {"foldernames",
             QJsonArray{QJsonArray{CoreFolder::tag({{"title", "Work"}}), CoreFolder::tag({{"title", "Shop"}})}}}};
        core.replies["generate_totp"] = QJsonObject{{"success", true}, {"value", "123456"}};
        detail.handleItemSelected({{"uuid", "i1"}, {"vault_uuid", "v1"}}, "c1");
        QCOMPARE(detail.itemTitle(), QString("Shop"));
        QVERIFY(detail.usernameExists() && detail.totpExists() && detail.urlExists());
        // Its only password field is deleted.
        QVERIFY(!detail.passwordExists());
        // The flag was false before the item loaded and stays false, so no change may be
        // announced.
        QCOMPARE(password.count(), 0);
        QCOMPARE(detail.getTags(), QVariantList{"Work:Shop"});

        detail.copyUsername();
        detail.copyFirstFieldOfType("totp");
        // Copying the user name yields the email field, and copying the one-time password yields
        // the code the core generated, not the stored key.
        QCOMPARE(copied, (QStringList{"bob@example.org", "123456"}));
        // The key goes to the core whole, with its period.
        const QJsonObject totp = core.commands("generate_totp").back();
        QCOMPARE(totp.value("data").toObject().value("key").toString(),
                 QString("otpauth://totp/x?secret=GEZDGNBVGY3TQOJQ&period=60"));

        detail.addCurrentItemToRecent();
        detail.addCurrentItemToRecent();
        // The second call for the same item sends nothing more to the core.
        QCOMPARE(core.commands("add_recent").size(), size_t(1));

        QSignalSpy open(&detail, &Helperdetailmodel::openUrlRequested);
        // The model does not open the address itself. It emits the URL field together with the
        // client id given to handleItemSelected(), so the receiver knows which browser asked.
        detail.launchURL();
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.at(0).at(0).toMap().value("item_field_uid").toInt(), 5);
        QCOMPARE(open.at(0).at(1).toString(), QString("c1"));

        // Locked and opened again: the same item shows without a new choice.
        publishAsTheCore(detail, "app_locked", "master");
        // Locking must leave no item data on the page, so the title and the field flags are
        // cleared.
        QVERIFY(detail.itemTitle().isEmpty());
        QVERIFY(!detail.usernameExists());
        publishAsTheCore(detail, "opened", "master", {{"context", 1}});
        QCOMPARE(detail.itemTitle(), QString("Shop"));
        QCOMPARE(detail.getLastModifiedString(), QString("0"));

        // A refused refresh must empty the page rather than leave the earlier rows standing.
        core.replies["get_item"] = coreRefusal();
        detail.refreshCurrentItem();
        QCOMPARE(detail.fieldsModel()->rowCount(), 0);
    }

    void editorHoldsBackHiddenAndWebFields()
    {
        CoreFixture core;
        HelperEditModel::Services services;
        services.bridge = &core.bridge;
        services.activeVault = [] { return QStringLiteral("v1"); };
        HelperEditModel edit(services);
        // Every field the core gives has a label, which it needs back on an update.
        const auto labelled = [](const char* type, int uid, const char* label) {
            // No "orde" key is set here, so a field built this way reaches the editor without a
            // stored position.
            return QJsonObject{{"type", type}, {"item_field_uid", uid}, {"label", label}};
        };
        const auto ordered = [&](const char* type, int uid, const char* label, int order) {
            QJsonObject field = labelled(type, uid, label);
            field["orde"] = order;
            return field;
        };
        QJsonObject deleted = labelled("text", 12, "Gone");
        deleted["deleted"] = 1;
        // The uids probe both ends of the held-back range: 4000 and 4999 are hidden, while their
        // neighbours 3999 and 5000 are shown. ".x" is held back too, ".desktop" is shown, and the
        // deleted field is dropped, which leaves three visible rows.
        core.replies["get_item"] = itemReply({ordered("text", 3999, "Before", 9), ordered("text", 4000, "Hidden", 7),
                                              ordered("text", 4999, "Kept", 8), ordered("text", 5000, "First", 1),
                                              ordered(".x", 10, "Web", 2), labelled(".desktop", 11, "App"), deleted});
        // An empty uuid still puts the page into update mode, but no item is requested from the
        // core.
        edit.showEditPageWithUUID("", "v1");
        QVERIFY(edit.isUpdate());
        QCOMPARE(core.commands("get_item").size(), size_t(0));
        edit.showEditPageWithUUID("i1", "v1");
        QCOMPARE(edit.fieldsModel()->rowCount(), 3);
        QCOMPARE(edit.itemVaultUUID(), QString("v1"));

        // A refused save returns false, sets an error text and does not emit saved. The page keeps
        // its contents, so the same edit can be saved again once the core accepts it.
        core.replies["update"] = coreRefusal();
        QSignalSpy saved(&edit, &HelperEditModel::saved);
        QVERIFY(!edit.saveAction());
        QVERIFY(!edit.errorText().isEmpty());
        QCOMPARE(saved.count(), 0);
        core.replies["update"] = QJsonObject{{"success", true}};
        QVERIFY(edit.saveAction());
        QCOMPARE(saved.count(), 1);

        // back() picks the latest update command, the one belonging to the accepted save.
        const QJsonArray sent =
            core.commands("update").back().value("data").toObject().value("item").toObject().value("fields").toArray();
        QStringList uids;
        for (const QJsonValue& f : sent)
            uids << QString("%1:%2")
                        .arg(f.toObject().value("item_field_uid").toInt())
                        .arg(f.toObject().value("orde").toInt());
        // Shown fields numbered 1.., the held-back ones after them unchanged; the deleted one is gone.
        QCOMPARE(uids, (QStringList{"3999:1", "5000:2", "11:3", "4000:7", "4999:8", "10:2"}));
    }

    void editorFromATemplateWithATag()
    {
        CoreFixture core;
        HelperEditModel::Services services;
        services.bridge = &core.bridge;
        services.activeVault = [] { return QStringLiteral("v1"); };
        HelperEditModel edit(services);
        // The new item comes from the core, and the "note.default" template in this answer matches
        // the note type expected below.
        core.replies["create_item"] =
            QJsonObject{{"success", true},
                        {"item", QJsonObject{{"uuid", "n1"}, {"template", "note.default"}, {"fields", QJsonArray()}}}};
        // The page is given only the tag's uuid, "t1", so its readable path has to come from the
        // core.
        core.replies["get_full_name_for_tag"] = QJsonObject{{"success", true}, {"name", "Work"}};
        edit.showEditPageWithTemplate("note.default", "v2", "t1", "v2");
        QVERIFY(!edit.isUpdate());
        QVERIFY(edit.isItemOfNoteType());
        // A note has no fields: its text is the note itself.
        QCOMPARE(edit.fieldsModel()->rowCount(), 0);
        QCOMPARE(edit.tagsModel()->tagPathLists().size(), 1);
        // A new item counts as changed straight away, without the core being asked to compare it
        // with a stored one.
        QVERIFY(edit.checkIfAnyUpdate());
        QCOMPARE(core.commands("check_update").size(), size_t(0));
        edit.setItemTitle("T");
        QCOMPARE(edit.item().value("title").toString(), QString("T"));
    }

    void changePasswordModel()
    {
        ChangePasswordPage fixture;
        ChangePwdHandler& page = *fixture.page;
        HelperFixture& helper = fixture.helper;
        // The same three logins are returned for whichever vault is asked, each stamped with that
        // vault's id.
        fixture.core.core->listReply = [](const std::string&, const std::string&, const std::string& vault) {
            Kelvra::NativeListResult result;
            for (const char* uuid : {"a", "b", "c"}) {
                Kelvra::NativeListRow row;
                row.uuid = uuid;
                row.vault_uuid = vault;
                row.title = std::string("Login ") + uuid;
                result.rows.push_back(row);
            }
            return result;
        };
        // Both testers check the model rules of Qt after every change, on the page and on its
        // proxy, so a wrong row or reset signal fails the test even where no comparison looks at
        // it.
        QAbstractItemModelTester tester(&page, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester proxyTester(page.proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        helper.deliver("show_change_password",
                       "{\"url\":\"https://www.shop.example.org/c\",\"domain\":\"shop.example.org\"}", "c1");
        QCOMPARE(page.domain(), QString("example.org"));
        QCOMPARE(page.rowCount(), 3);
        QCOMPARE(page.headerText(), QString("3 items found for example.org"));

        // Nothing is chosen yet, and an empty password never goes out.
        QVERIFY(!page.handleFillPassword("N3w!"));
        page.handleItemSelctedAtIndex(1);
        QVERIFY(!page.handleFillPassword(""));
        QVERIFY(page.handleFillPassword("N3w!"));
        // One message in all shows that the two refused calls sent nothing. It goes to client
        // "c1", whose request opened the page, and carries "b", the login at index 1.
        QCOMPARE(helper.sent.size(), 1);
        QCOMPARE(helper.sent[0].name, QString("generated_password_result"));
        QCOMPARE(helper.sent[0].client, QString("c1"));
        QVERIFY(QString::fromStdString(helper.sent[0].data).contains("\"uuid\":\"b\""));

        // Choosing "primary" at this point must not cost another query, so the number of recorded
        // requests stays the same.
        const size_t queries = fixture.core.core->requests().size();
        page.setSelectedVaultUUID("primary");
        QCOMPARE(fixture.core.core->requests().size(), queries);
        page.setSelectedVaultUUID("v9");
        // Rows carry the vault they were asked for, so all three also belong to "v9".
        QCOMPARE(page.rowCount(), 3);
    }

    // The header counts the rows the site's query gave, also those the vault filter leaves out.
    void changePasswordHeaderCountsTheQueryRows()
    {
        ChangePasswordPage fixture;
        ChangePwdHandler& page = *fixture.page;
        HelperFixture& helper = fixture.helper;
        fixture.core.core->listReply = [](const std::string&, const std::string& data, const std::string&) {
            Kelvra::NativeListResult result;
            // As the real core, the logins of no site are none.
            if (QJsonDocument::fromJson(QByteArray::fromStdString(data))
                    .object()
                    .value("match_url")
                    .toString()
                    .isEmpty())
                return result;
            // Two of the three rows lie in "v1" and one in "v2", so the filtered rows and the
            // query's total differ.
            for (const char* vault : {"v1", "v2", "v1"}) {
                Kelvra::NativeListRow row;
                row.uuid = std::string("in-") + vault;
                row.vault_uuid = vault;
                row.title = "Login";
                result.rows.push_back(row);
            }
            return result;
        };
        page.setSelectedVaultUUID("v1");
        helper.deliver("show_change_password", "{\"url\":\"https://www.shop.example.org/c\"}", "c1");
        // The filter for "v1" leaves two rows while the header still says three.
        QCOMPARE(page.rowCount(), 2);
        QCOMPARE(page.headerText(), QString("3 items found for example.org"));
    }

    void changePasswordRoles_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        // Must equal the instant FixedClock returns, as the ages below are counted back from it.
        const qint64 now = 10'000'000;
        QTest::newRow("never used") << QVariantMap{{"last_used", 0}} << int(ItemListModel::RecencyRole) << QVariant(0);
        // 2,592,000 seconds are exactly 30 days, and that age still gives 1. One second less,
        // 2,591,999, gives 2, so the boundary belongs to the older group. A login never used gives
        // 0.
        QTest::newRow("30 days") << QVariantMap{{"last_used", now - 2592000}} << int(ItemListModel::RecencyRole)
                                 << QVariant(1);
        QTest::newRow("a second later") << QVariantMap{{"last_used", now - 2591999}} << int(ItemListModel::RecencyRole)
                                        << QVariant(2);
        // The missing key reaches the row as 0, which is shown as text instead of as a date in
        // 1970.
        QTest::newRow("no creation time")
            << QVariantMap{} << int(ItemListModel::CreatedAtRole) << QVariant(QString("Not Available"));
        // The row has a site address as well, yet its own image wins and no favicon address is
        // given.
        QTest::newRow("custom image") << QVariantMap{{"icon", QVariantMap{{"type", 2}, {"uuid", "x"}}},
                                                     {"fav_url", "shop.example.org"}}
                                      << int(ItemListModel::FaviconUrlRole) << QVariant(QString());
    }
    void changePasswordRoles()
    {
        QFETCH(QVariantMap, row);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        CoreFixture core;
        FixedClock clock;
        HelperFixture helper;
        // Turns the test row into a core row. Keys the row lacks become 0 or an empty string, so
        // each case names only what it is about.
        core.core->listReply = [&row](const std::string&, const std::string&, const std::string&) {
            Kelvra::NativeListResult result;
            Kelvra::NativeListRow r;
            r.uuid = "a";
            r.vault_uuid = "primary";
            r.title = "A";
            r.created_at = row.value("created_at").toLongLong();
            r.last_used = row.value("last_used").toLongLong();
            r.fav_url = row.value("fav_url").toString().toStdString();
            // The icon travels as compact JSON text, and is left unset unless the case provides
            // one.
            if (row.contains("icon"))
                r.icon = QJsonDocument(QJsonObject::fromVariantMap(row.value("icon").toMap()))
                             .toJson(QJsonDocument::Compact)
                             .toStdString();
            result.rows.push_back(r);
            return result;
        };
        // Only the bridge and the clock are supplied; the page has to list its rows without
        // preferences, host matching or a cursor position.
        ChangePwdHandler::Services services;
        services.bridge = &core.bridge;
        services.clock = &clock;
        ChangePwdHandler page(helper.messaging.get(), services);
        helper.deliver("show_change_password", "{\"url\":\"https://shop.example.org\"}", "c1");
        // Checked first because index(0) is valid only when the row exists.
        QCOMPARE(page.rowCount(), 1);
        QCOMPARE(page.data(page.index(0), role), value);
    }
};

// Runs each private slot as a test, calling a slot with the "_data" suffix first to supply its
// rows. The moc include has to follow because the Q_OBJECT class is defined in this source file,
// not in a header.
QTEST_MAIN(ItemPagesTests)
#include "tst_ItemPages.moc"
