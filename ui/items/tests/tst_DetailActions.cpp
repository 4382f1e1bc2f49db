/*
 * Shows one scripted item in the page model and checks what each action copies, opens or sends,
 * and how the audit findings are read. Most tests start with show(), which scripts the item,
 * selects it and then clears the recorded commands, so that later counts cover just the action
 * under test. Core, preferences and model are rebuilt before each test, while the URL handlers are
 * installed once and feed a single recorder that init() empties. A test that needs another service
 * builds its own model from a changed copy of `services`.
 */
#include "CoreRefusal.h"
#include "items/page/DetailModel.h"
#include "items/page/ItemAudit.h"

#include "unlock/vault/PrimaryVault.h"

#include "shell/prefs/Preferences.h"

#include "CoreItem.h"
#include "FakeBridge.h"

#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The form in which the scripted core hands out secret values: a prefix and the hex digits of the
// UTF-8 text, so hex("p") is "enc:70".
QString hex(const QString& plain) { return "enc:" + QString::fromLatin1(plain.toUtf8().toHex()); }

// A field as the core sends it, with its type also used as label. An empty text stays an empty
// string instead of a bare "enc:", so the model sees a field without a value.
QJsonObject field(const QString& type, const QString& plain, int uid = 1, int deleted = 0)
{
    return {{"label", type},
            {"type", type},
            {"value", plain.isEmpty() ? QString() : hex(plain)},
            {"item_field_uid", uid},
            {"deleted", deleted}};
}

// The get_item reply for item i1 in vault v2, with both flags off. The flags are the numbers 0 and
// 1, as the core sends them, not JSON booleans.
QJsonObject itemReply(const QJsonArray& fields, const QJsonObject& audit = {})
{
    return {{"success", true},
            {"item", CoreItem::item({{"uuid", "i1"},
                                     {"vault_uuid", "v2"},
                                     {"title", "Bank"},
                                     {"favorite", 0},
                                     {"auto_submit", 0},
                                     {"fields", fields},
                                     {"audit", audit}})}};
}

} // namespace

// Records the addresses handed to the desktop instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    // This has to be a slot, because QDesktopServices calls the handler by its name. The full
    // encoding makes a space compare as %20.
    void open(const QUrl& url) { opened.append(url.toString(QUrl::FullyEncoded)); }
};

// The item page's actions and audit findings over the scripted core.
class DetailActionsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    UrlRecorder recorder;
    std::unique_ptr<FakeBridge> fake;
    std::unique_ptr<Preferences> preferences;
    // Declared after the core and the preferences it points to, so it is destroyed before them.
    std::unique_ptr<DetailModel> model;
    QVector<QVariantMap> autofills;
    ItemServices services;

    // Clearing comes last because selecting the item sends commands of its own. It drops the
    // record but keeps the scripted replies, so those set in init() still answer afterwards.
    void show(const QJsonArray& fields, const QJsonObject& audit = {})
    {
        fake->core->reply("item/get_item", itemReply(fields, audit));
        model->handleItemSelected(QVariantMap{{"uuid", "i1"}, {"vault_uuid", "v2"}});
        QVERIFY(model->showingItem());
        fake->core->clear();
    }

    // The data of the latest command of that name, or an empty object when none was sent, so a
    // missing command shows up as a failed comparison.
    QJsonObject lastData(const QString& key) const
    {
        const auto sent = fake->core->commands(key);
        return sent.isEmpty() ? QJsonObject() : sent.last().command.value("data").toObject();
    }

private slots:
    void initTestCase()
    {
        // The schemes that must be refused are caught as well: if one were opened by mistake, the
        // recorder would show it and no real program would start.
        for (const char* scheme : {"http", "https", "mailto", "file", "smb", "javascript"})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }

    void init()
    {
        recorder.opened.clear();
        autofills.clear();
        fake = std::make_unique<FakeBridge>();
        preferences = std::make_unique<Preferences>(dir.path());
        // With the extension off, addresses go to the desktop and so to the recorder; tests of the
        // other way turn it on.
        preferences->setEnableBrowserExtension(false);
        services = ItemServices();
        services.bridge = &fake->bridge;
        services.events = &fake->events;
        services.preferences = preferences.get();
        // Collects what would be handed to the extension; autofills is emptied above for each
        // test.
        services.openForAutofill = [this](const QVariantMap& meta) { autofills.append(meta); };
        model = std::make_unique<DetailModel>(services);
        fake->core->reply("utils/generate_totp", QJsonObject{{"success", true}, {"value", "123456"}});
        fake->core->reply("item/add_recent", QJsonObject{{"success", true}});
    }

    void copyingTakesTheFirstLiveFieldOfItsType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("copied");
        QTest::newRow("password") << "password"
                                  << "secret";
        QTest::newRow("one-time code") << "totp"
                                       << "123456";
        // Types are compared with their case: "totp" copies a generated code, while "TOTP" is an
        // ordinary field whose stored text is copied.
        QTest::newRow("other case is the plain secret") << "TOTP"
                                                        << "JBSW";
        // "*user" is a mark of this test, not a field type; it selects copyUsername() below.
        QTest::newRow("username or e-mail, whichever first") << "*user"
                                                             << "me@example.com";
        QTest::newRow("no such field copies nothing") << "pin"
                                                      << "";
    }

    void copyingTakesTheFirstLiveFieldOfItsType()
    {
        QFETCH(QString, type);
        QFETCH(QString, copied);
        // The first password is deleted and the second is empty, so the third is the one to copy.
        // The e-mail stands before the user name and therefore wins.
        show({field("password", "old", 2, 1), field("password", "", 3), field("password", "secret", 4),
              field("email", "me@example.com", 5), field("username", "me", 6), field("totp", "JBSWY3DP", 7),
              field("TOTP", "JBSW", 8)});
        QGuiApplication::clipboard()->setText("before");
        if (type == "*user")
            model->copyUsername();
        else
            model->copyFirstFieldOfType(type);
        // The clipboard held "before", so the empty text expected for "pin" means that a missing
        // field replaces the old content with nothing.
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        const auto codes = fake->core->commands("utils/generate_totp");
        // A code is asked for just when a "totp" field is copied, with that field's secret as the
        // key.
        QCOMPARE(codes.size(), type == "totp" ? 1 : 0);
        if (!codes.isEmpty())
            QCOMPARE(codes.last().command.value("data").toObject().value("key").toString(), QString("JBSWY3DP"));
        QVERIFY(model->isTOTPExists());
    }

    // The program's clipboard manager clears what it copied; the plain copy is
    // only for a model without one.
    void copiesGoThroughTheClipboardManagerWhenThereIsOne()
    {
        QStringList managed;
        ItemServices withManager = services;
        // Set before the model is built, since the model gets its services in the constructor.
        withManager.copyText = [&managed](const QString& text) { managed.append(text); };
        model = std::make_unique<DetailModel>(withManager);
        show({field("password", "secret", 4), field("totp", "JBSWY3DP", 7)});
        QGuiApplication::clipboard()->setText("before");
        model->copyFirstFieldOfType("password");
        model->copyFirstFieldOfType("totp");
        // The manager gets the finished code, not the secret behind it.
        QCOMPARE(managed, QStringList({"secret", "123456"}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    }

    void addressesOpenOnlyOnTheWeb_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://bank.example.com/login"
                               << "https://bank.example.com/login";
        // The scheme is recognised in upper case and written back in lower case; http is not
        // turned into https.
        QTest::newRow("http") << "HTTP://bank.example.com"
                              << "http://bank.example.com";
        QTest::newRow("bare host") << "bank.example.com/a"
                                   << "https://bank.example.com/a";
        QTest::newRow("host with port") << "bank.example.com:8443"
                                        << "https://bank.example.com:8443";
        // In this and the next three rows, the empty second column means that nothing is opened.
        QTest::newRow("local file") << "file:///etc/passwd"
                                    << "";
        QTest::newRow("share") << "smb://server/share"
                               << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "";
        QTest::newRow("mail") << "mailto:a@example.com"
                              << "";
    }

    void addressesOpenOnlyOnTheWeb()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        show({field("url", address, 9)});
        model->launchURL();
        QCOMPARE(recorder.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        // An address that was refused does not make the item recent either.
        QCOMPARE(fake->core->commands("item/add_recent").size(), opened.isEmpty() ? 0 : 1);
    }

    void addressesGoToTheExtensionAndCountOnceAsRecent()
    {
        show({field("url", "https://a.example.com", 9)});
        model->handleUrlCicked(9, "https://a.example.com");
        model->launchURL();
        QCOMPARE(recorder.opened.size(), 2);
        const auto recent = fake->core->commands("item/add_recent");
        // Two addresses were opened, but the item is noted as recent just once while it stays
        // selected.
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent.last().command.value("data").toObject().value("vault_uuid").toString(), QString("v2"));

        preferences->setEnableBrowserExtension(true);
        show({field("url", "https://a.example.com", 9)});
        model->launchURL();
        // Still the two from before: with the extension on, the desktop gets nothing and the
        // extension gets the item and the field number.
        QCOMPARE(recorder.opened.size(), 2);
        QCOMPARE(autofills.size(), 1);
        QCOMPARE(autofills.last(), (QVariantMap{{"uuid", "i1"}, {"vault_uuid", "v2"}, {"item_field_uid", 9}}));
        // show() selected the item anew, so its first opening counts as recent again.
        QCOMPARE(fake->core->commands("item/add_recent").size(), 1);

        // A field the core numbers -1 is not opened.
        show({field("url", "https://a.example.com", -1)});
        model->launchURL();
        QCOMPARE(autofills.size(), 1);
    }

    void mailLinksCarryOnlyTheAddress_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("opened");
        QTest::newRow("bare") << "me@example.com"
                              << "mailto:me@example.com";
        // An existing mailto: is not doubled.
        QTest::newRow("already a link") << "mailto:me@example.com"
                                        << "mailto:me@example.com";
        QTest::newRow("space encoded") << "a b@example.com"
                                       << "mailto:a%20b@example.com";
        // A question mark starts the header part of a mail link, which could attach a file or add
        // recipients. The whole address is refused, not cut at the mark.
        QTest::newRow("added headers") << "me@example.com?attach=/etc/passwd"
                                       << "";
        QTest::newRow("second recipient") << "me@example.com&cc=x@example.com"
                                          << "";
        QTest::newRow("empty") << "mailto:"
                               << "";
    }

    void mailLinksCarryOnlyTheAddress()
    {
        QFETCH(QString, email);
        QFETCH(QString, opened);
        // No item is shown here; the address alone is enough for this call.
        model->handleEmailClicked(email);
        QCOMPARE(recorder.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    void flagsChangeOnlyWhenTheCoreAgrees()
    {
        show({field("password", "p", 1)});
        QSignalSpy progress(model.get(), &DetailModel::settingsItemFavourite);
        QSignalSpy favourite(model.get(), &DetailModel::favoriteChanged);
        // Both flags are off already, so no command goes out. The two setters answer differently,
        // though: the favourite one says true, the auto-submit one false.
        QVERIFY(model->setItemFav(false));
        QVERIFY(!model->setItemAutoSubmitLogin(false));
        QVERIFY(fake->core->commands().isEmpty());

        fake->core->reply("item/update_fav", coreRefusal());
        QVERIFY(!model->setItemFav(true));
        QVERIFY(!model->favorite());
        // A refusal also ends the progress signal with false, so the page is not left waiting.
        QCOMPARE(progress.count(), 2);
        QCOMPARE(progress.last().at(0).toBool(), false);

        fake->core->reply("item/update_fav", QJsonObject{{"success", true}});
        QVERIFY(model->setItemFav(true));
        QVERIFY(model->favorite());
        QCOMPARE(favourite.last().at(0).toBool(), true);
        const QJsonObject data = lastData("item/update_fav");
        // The flag must go out as the number 1; a JSON true would fail here.
        QVERIFY(data.value("favorite").isDouble());
        QCOMPARE(data.value("favorite").toInt(), 1);
        QCOMPARE(data.value("vault_uuid").toString(), QString("v2"));
        QCOMPARE(data.value("item_meta_list").toArray().first().toObject().value("uuid").toString(), QString("i1"));
        // One entry after a refused and an accepted change: the refused one did not make the item
        // recent.
        QCOMPARE(fake->core->commands("item/add_recent").size(), 1);

        fake->core->reply("item/update_autosubmit", QJsonObject{{"success", true}});
        QVERIFY(model->setItemAutoSubmitLogin(true));
        QVERIFY(model->autosubmitLogin());
        QCOMPARE(lastData("item/update_autosubmit").value("autosubmit").toInt(), 1);

        fake->core->reply("item/move_trash", coreRefusal("locked"));
        // A refusal comes back as false; the same call succeeds once the core agrees.
        QVERIFY(!model->deleteItem());
        fake->core->reply("item/move_trash", QJsonObject{{"success", true}});
        QVERIFY(model->deleteItem());
        QCOMPARE(fake->core->commands("item/move_trash").last().command.value("vault_uuid").toString(), QString("v2"));
    }

    void historyComesNewestFirst()
    {
        show({field("password", "p", 1)});
        fake->core->reply("item/get_item_field_history", coreRefusal());
        // A refused request gives an empty history.
        QVERIFY(model->getHistoryForFieldUid(1).isEmpty());
        // The core's list is in no order: 100, 300, 200 at places 0, 1 and 2. Sorted newest first
        // this becomes c, b, a.
        fake->core->reply("item/get_item_field_history",
                          QJsonObject{{"success", true},
                                      {"history", QJsonArray{QJsonObject{{"value", hex("a")}, {"updated_at", 100}},
                                                             QJsonObject{{"value", hex("c")}, {"updated_at", 300}},
                                                             QJsonObject{{"value", hex("b")}, {"updated_at", 200}}}}});
        const QVariantList history = model->getHistoryForFieldUid(1);
        QStringList order;
        QList<int> places;
        for (const QVariant& entry : history) {
            order.append(entry.toMap().value("value").toString());
            places.append(entry.toMap().value("history_index", -1).toInt());
        }
        // The values stay in their encoded form in this list.
        QCOMPARE(order, (QStringList{hex("c"), hex("b"), hex("a")}));
        // What a restore must name: each entry's place in the core's own list.
        QCOMPARE(places, (QList<int>{1, 2, 0}));
        const QJsonObject data = lastData("item/get_item_field_history");
        QCOMPARE(data.value("uuid").toString(), QString("i1"));
        QCOMPARE(data.value("item_field_uid").toInt(), 1);

        fake->core->reply("item/restore_history_field", QJsonObject{{"success", true}});
        // Field 1, place 2 in the core's list, which is "b"; the index is passed on unchanged.
        QVERIFY(model->restoreHistoryForField(1, 2));
        QCOMPARE(lastData("item/restore_history_field").value("history_index").toInt(), 2);
    }

    void auditFindingsOfTheShownItem()
    {
        // The page works with the real clock, so the expiry below lies 30 seconds beyond one day.
        // That makes two started days and leaves room for the time the test takes.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        show(
            {field("password", "p", 1)},
            {{"weak", QJsonArray{QJsonObject{{"field_uid", 1}, {"strength", 0}}}},
             {"twoFA",
              QJsonArray{QJsonObject{
                  {"domain", "example.com"}, {"name", QJsonArray{"sms", "totp"}}, {"help_link", "https://h"}}}},
             {"expired", QJsonArray{QJsonObject{{"field_uid", 2}, {"expired_type", "creditcard"}}}},
             {"expiring-soon",
              QJsonArray{QJsonObject{
                  {"field_uid", 1}, {"strength", 0}, {"expiry_date", now + 86400 + 30}, {"expired_type", "password"}}}},
             {"isTwoFAExists", true}});
        // The number stands for the finding to show first: 3 for this mix, 2 for the breached item
        // below, and 8 for an item without findings.
        QCOMPARE(model->showAlertPriority(), 3);
        QVERIFY(model->shouldShowAlertForAuditType("weak"));
        QVERIFY(!model->shouldShowAlertForAuditType("identical"));
        QVERIFY(model->expiredCreditCard());
        QVERIFY(model->isTwoFAExists());
        QVERIFY(!model->isItemBreached());
        // Without a breach the link is still built, with nothing after "uuid=".
        QVERIFY(model->breachLearnMoreLink().endsWith("/learn-more-breach-info?uuid="));
        QVERIFY(model->breachLearnMoreLink().startsWith("https://"));
        QCOMPARE(model->passwordExpiringRemainingDays(), 2);
        QCOMPARE(model->twoFAoptions(), (QStringList{"sms", "totp"}));
        // True because "totp" is among the listed methods.
        QVERIFY(model->supportTotp());
        QCOMPARE(model->twofaHelpLink(), QString("https://h"));

        show({field("password", "p", 1)}, {{"breached", QJsonArray{QJsonObject{{"uuid", "b-7"},
                                                                               {"name", "Shop"},
                                                                               {"title", "Shop"},
                                                                               {"description", ""},
                                                                               {"domain", "example.com"},
                                                                               {"breached_at", 0},
                                                                               {"logo_url", ""}}}}});
        QCOMPARE(model->showAlertPriority(), 2);
        QVERIFY(model->isItemBreached());
        QVERIFY(model->breachLearnMoreLink().endsWith("/learn-more-breach-info?uuid=b-7"));
        // This item has no twoFA finding, so the options are empty, while the help link remains
        // that of the item shown before.
        QVERIFY(model->twoFAoptions().isEmpty());
        QVERIFY(!model->supportTotp());
        QCOMPARE(model->twofaHelpLink(), QString("https://h"));

        show({field("password", "p", 1)});
        QCOMPARE(model->showAlertPriority(), 8);
        QVERIFY(!model->expiredCreditCard());
    }

    void daysLeftCountAStartedDay_data()
    {
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<int>("days");
        QTest::newRow("one second") << qint64(1) << 1;
        // Exactly one day is 1, and one second more begins the second day: the count rounds up.
        QTest::newRow("one day") << qint64(86400) << 1;
        QTest::newRow("a day and a second") << qint64(86401) << 2;
        QTest::newRow("two days") << qint64(172800) << 2;
        // Nearly a whole day in the past still gives 1, not 0 or a negative number.
        QTest::newRow("just passed") << qint64(-86398) << 1;
    }

    void daysLeftCountAStartedDay()
    {
        QFETCH(qint64, ahead);
        QFETCH(int, days);
        // The time is passed in, so the cases do not depend on the clock, and the audit is built
        // straight from a map without a model or core.
        const qint64 now = 1700000000;
        const ItemAudit audit(QVariantMap{{"expiring-soon", QVariantList{QVariantMap{{"expiry_date", now + ahead}}}}});
        QCOMPARE(audit.remainingDays(now), days);
    }
};

// The clipboard and the URL handlers need a GUI application, which this macro creates before the
// tests run.
QTEST_MAIN(DetailActionsTest)
#include "tst_DetailActions.moc"
