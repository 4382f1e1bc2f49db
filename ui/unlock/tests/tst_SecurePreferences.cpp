/*
 * Exercises SecurePreferences against a fake core: a test scripts the core's replies, then checks
 * the values, the signals and the log of commands sent. init() builds a new fake and a new
 * SecurePreferences each time, so every test starts from the defaults with an empty log. The tests
 * cover loading and its clamping rules, setters that store only changes, refused stores, reloads
 * after core events and what QML may see. One test turns to Preferences instead and checks how it
 * reports a settings file that cannot be written.
 */
#include "CoreRefusal.h"
#include "FakeBridge.h"

#include "shell/prefs/Preferences.h"

#include "unlock/prefs/SecurePreferences.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds the reply to a settings fetch. A key left out counts as not stored, which is how the
// tests bring a setting back to its default.
FakeCore::Reply stored(const QJsonObject& values) { return storedSettings(values); }

} // namespace

class SecurePreferencesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBridge> fake;
    // Holds a pointer to the fake's bridge, so it must be destroyed before the fake; cleanup()
    // keeps that order.
    std::unique_ptr<SecurePreferences> prefs;

    // Every store succeeds unless a test says otherwise.
    void storesSucceed() { fake->core->reply("settings/set_string_for_key", QJsonObject{{"success", true}}); }

private slots:
    void init()
    {
        fake = std::make_unique<FakeBridge>();
        storesSucceed();
        prefs = std::make_unique<SecurePreferences>(&fake->bridge);
        // Core events reach the preferences only through this connection; the reload test depends
        // on it.
        connect(&fake->events, &NotificationManagerUI::notification, prefs.get(),
                &SecurePreferences::handleNotification);
    }
    void cleanup()
    {
        prefs.reset();
        fake.reset();
    }

    // The getters must answer before anything has been fetched, and neither construction nor
    // reading may send a command.
    void defaultsBeforeTheFirstUnlock()
    {
        QVERIFY(prefs->autolockOnInactivity());
        QCOMPARE(prefs->inactivityInterval(), 1);
        QCOMPARE(prefs->clearClipboardInterval(), 30);
        QVERIFY(prefs->hideSensitive());
        QVERIFY(!prefs->quickPinEnable());
        QCOMPARE(prefs->askMasterPasswordIndex(), 1);
        QCOMPARE(prefs->autosaveExclusionList(), QString());
        QVERIFY(fake->core->commands().isEmpty());
    }

    // The stored texts and what each becomes.
    void loadRule_data()
    {
        // Each row stores one value under a key, reloads, and reads one property. The core stores
        // its settings as strings, so numbers and switches arrive as text.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("bool 1") << "SP_QUICK_PIN_ENABLED" << QJsonValue("1") << "quickPinEnable" << QVariant(true);
        QTest::newRow("bool 0") << "SP_HIDE_SENSITIVE" << QJsonValue("0") << "hideSensitive" << QVariant(false);
        // Only "1" means true. The word "true" gives false, not the default.
        QTest::newRow("bool text true") << "SP_HIDE_SENSITIVE" << QJsonValue("true") << "hideSensitive"
                                        << QVariant(false);
        // The reply holds some other key, so hideSensitive finds nothing stored and must come out
        // as its default, true.
        QTest::newRow("missing gives default") << "SP_OTHER" << QJsonValue("1") << "hideSensitive" << QVariant(true);
        QTest::newRow("empty gives default")
            << "SP_HIDE_SENSITIVE" << QJsonValue("") << "hideSensitive" << QVariant(true);
        // A JSON number is not accepted even though 45 would be a valid interval; the default of
        // 30 applies.
        QTest::newRow("non-string gives default")
            << "SP_CLEAR_CLIPBOARD_INTERVAL" << QJsonValue(45) << "clearClipboardInterval" << QVariant(30);
        QTest::newRow("int") << "SP_CLEAR_CLIPBOARD_INTERVAL" << QJsonValue("45") << "clearClipboardInterval"
                             << QVariant(45);
        QTest::newRow("interval 0 is 1") << "SP_AUTO_LOCK_INTERVAL" << QJsonValue("0") << "autolockInterval"
                                         << QVariant(1);
        // Text that is not a number ends at the lowest interval, 1, just as "0" does.
        QTest::newRow("interval text is 1")
            << "SP_IN_ACTIVITY_INTERVAL" << QJsonValue("abc") << "inactivityInterval" << QVariant(1);
        // The lock intervals run from 1 to 9999, so 123456 is cut to 9999.
        QTest::newRow("interval too long")
            << "SP_AUTO_LOCK_INTERVAL" << QJsonValue("123456") << "autolockInterval" << QVariant(9999);
        QTest::newRow("interval kept") << "SP_AUTO_LOCK_INTERVAL" << QJsonValue("15") << "autolockInterval"
                                       << QVariant(15);
        // For the clipboard 0 is a value of its own, meaning that it is not cleared. It must not
        // be raised to 1 as the lock intervals are.
        QTest::newRow("clipboard 0 keeps the clipboard")
            << "SP_CLEAR_CLIPBOARD_INTERVAL" << QJsonValue("0") << "clearClipboardInterval" << QVariant(0);
        QTest::newRow("clipboard 999 kept")
            << "SP_CLEAR_CLIPBOARD_INTERVAL" << QJsonValue("999") << "clearClipboardInterval" << QVariant(999);
        // The clipboard interval has a lower top than the lock intervals: 999 is kept and 1000 is
        // cut to 999.
        QTest::newRow("clipboard too long")
            << "SP_CLEAR_CLIPBOARD_INTERVAL" << QJsonValue("1000") << "clearClipboardInterval" << QVariant(999);
        // 2147484 times 1000 is 2147484000, just above the largest 32-bit int, 2147483647. An
        // interval of that many seconds would not fit an int of milliseconds, so the cut has to
        // come before any such conversion.
        QTest::newRow("clipboard past the timer's range")
            << "SP_CLEAR_CLIPBOARD_INTERVAL" << QJsonValue("2147484") << "clearClipboardInterval" << QVariant(999);
        QTest::newRow("clipboard largest int")
            << "SP_CLEAR_CLIPBOARD_INTERVAL" << QJsonValue("2147483647") << "clearClipboardInterval" << QVariant(999);
        // A negative number goes to 1 and not to 0, since 0 would switch clearing off.
        QTest::newRow("clipboard negative")
            << "SP_CLEAR_CLIPBOARD_INTERVAL" << QJsonValue("-5") << "clearClipboardInterval" << QVariant(1);
        QTest::newRow("clipboard smallest int")
            << "SP_CLEAR_CLIPBOARD_INTERVAL" << QJsonValue("-2147483648") << "clearClipboardInterval" << QVariant(1);
        // The key's spelling is part of the stored data. With any other spelling, lists saved
        // earlier would no longer be found.
        QTest::newRow("list") << "SP_BROWSER_KEY_AUTOSAVE_EXCLUTION_LIST" << QJsonValue("a.com,b.com")
                              << "autosaveExclusionList" << QVariant("a.com,b.com");
        QTest::newRow("proxy user") << "SP_Network_proxyUsername" << QJsonValue("bob") << "proxyUsername"
                                    << QVariant("bob");
    }
    void loadRule()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        fake->core->reply("settings/get_security_settings", stored({{key, value}}));
        // The property is read straight after this call, so refresh() must have applied the reply
        // by the time it returns.
        prefs->refresh();
        // The property is looked up by name at run time. A name that does not exist gives an
        // invalid QVariant, so a misspelt row fails here rather than at compile time.
        QCOMPARE(prefs->property(property.toUtf8()), expected);
    }

    void loadAsksForEveryKeyOfThePrimaryVault()
    {
        prefs->refresh();
        const auto fetch = fake->core->commands("settings/get_security_settings");
        // All keys travel in one request, not one request for each setting.
        QCOMPARE(fetch.size(), 1);
        QCOMPARE(fetch[0].command.value("vault_uuid").toString(), QString("primary"));
        const QJsonArray keys = fetch[0].command.value("data").toObject().value("key").toArray();
        // Ties the request to the list of settings: one that is added but not asked for makes the
        // sizes differ.
        QCOMPARE(keys.size(), int(SecurePreferences::SettingCount));
        QVERIFY(keys.contains("SP_BROWSER_KEY_AUTOSAVE_EXCLUTION_LIST"));
        QVERIFY(keys.contains("SP_Network_proxyPassword"));
    }

    void reloadsOnUnlockAndPrimaryRestoreOnly()
    {
        QSignalSpy reloaded(prefs.get(), &SecurePreferences::reloadedAfterEvent);
        // The unlock and the restore of the primary vault each cause a fetch. The restore of
        // another vault and the lock do not, which leaves two of four events.
        fake->inject("opened", "master", {{"context", 1}});
        fake->inject("vault_restored", "vault", {}, "primary");
        fake->inject("vault_restored", "vault", {}, "0d3c2c3e-1111-4c4c-9d9d-000000000001");
        fake->inject("app_locked", "master");
        QCOMPARE(fake->core->commands("settings/get_security_settings").size(), 2);
        QCOMPARE(reloaded.count(), 2);
    }

    void listenersHearAChangeBackToTheDefault()
    {
        fake->core->reply("settings/get_security_settings", stored({{"SP_AUTO_LOCK_SYSTEM_SLEEP", "0"}}));
        prefs->refresh();
        QVERIFY(!prefs->autoLockSystemSleep());
        QSignalSpy sleep(prefs.get(), &SecurePreferences::autoLockSystemSleepChanged);
        // The key is now missing from the reply, so the value goes from a stored false to the
        // default true. Listeners must hear of that like any other change.
        fake->core->reply("settings/get_security_settings", stored({}));
        prefs->refresh();
        QVERIFY(prefs->autoLockSystemSleep());
        QCOMPARE(sleep.count(), 1);
        // The same stored values again announce nothing.
        prefs->refresh();
        QCOMPARE(sleep.count(), 1);
    }

    void failedFetchGivesDefaults()
    {
        // The refusal carries a value that would turn hideSensitive off. The success flag has to
        // be checked first, so that nothing from a failed reply is applied.
        fake->core->reply("settings/get_security_settings",
                          QJsonObject{{"error", "Security settings is not opened. Open or Create vault first."},
                                      {"error_code", -1},
                                      {"success", false},
                                      {"value", QJsonObject{{"SP_HIDE_SENSITIVE", "0"}}}});
        prefs->refresh();
        QVERIFY(prefs->hideSensitive());
    }

    void biometricValueLoadedComesLastAndOnce()
    {
        QStringList order;
        connect(prefs.get(), &SecurePreferences::biometricEnableChanged, this, [&] { order << "changed"; });
        connect(prefs.get(), &SecurePreferences::biometricValueLoaded, this, [&] { order << "loaded"; });
        fake->core->reply("settings/get_security_settings", stored({{"SP_TOUCH_ID_ENABLED", "1"}}));
        prefs->refresh();
        // biometricValueLoaded tells listeners that the value is final, so it must follow the
        // change signal and come once for a load.
        QCOMPARE(order, QStringList({"changed", "loaded"}));
    }

    void setterStoresOnlyAChange()
    {
        QSignalSpy changed(prefs.get(), &SecurePreferences::autoClearClipboardChanged);
        // True is already the default, so this is no change and nothing may be sent.
        prefs->setAutoClearClipboard(true);
        QVERIFY(fake->core->commands().isEmpty());
        prefs->setAutoClearClipboard(false);
        const auto stores = fake->core->commands("settings/set_string_for_key");
        QCOMPARE(stores.size(), 1);
        // Switches are written as "1" and "0", the same form that loading expects.
        QCOMPARE(stores[0].command.value("data").toObject(),
                 QJsonObject({{"key", "SP_AUTO_CLEAR_CLIPBOARD"}, {"value", "0"}}));
        QCOMPARE(changed.count(), 1);
    }

    // Some settings announce before they are stored, the others after.
    void signalAndStoreOrder()
    {
        // Each slot notes how many commands had been sent when its signal came, which shows
        // whether the store happened before or after. -1 would mean that the signal never came.
        int commandsAtHide = -1;
        int commandsAtPin = -1;
        connect(prefs.get(), &SecurePreferences::hideSensitiveChanged, this,
                [&] { commandsAtHide = fake->core->commands().size(); });
        connect(prefs.get(), &SecurePreferences::quickPinEnableChanged, this,
                [&] { commandsAtPin = fake->core->commands().size(); });
        prefs->setHideSensitive(false);
        // 0 commands: hideSensitive announces first and stores afterwards.
        QCOMPARE(commandsAtHide, 0);
        prefs->setQuickPinEnable(true);
        // 2 commands: the store of hideSensitive, and the PIN setting's own store, already sent
        // when its signal comes.
        QCOMPARE(commandsAtPin, 2);
    }

    void failedStoreIsUndone()
    {
        fake->core->reply("settings/set_string_for_key", coreRefusal());
        QSignalSpy changed(prefs.get(), &SecurePreferences::quickPinEnableChanged);
        prefs->setQuickPinEnable(true);
        QVERIFY(!prefs->quickPinEnable());
        // Two signals in all, the last one carrying false, so a listener that followed the first
        // is brought back to the value the core still holds.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().at(0).toBool(), false);
    }

    // A refused store of the proxy's user name or password keeps the old value
    // and is announced, like the other settings.
    void refusedProxyCredentialsStayAsTheyWere_data()
    {
        QTest::addColumn<bool>("password");
        QTest::newRow("user name") << false;
        QTest::newRow("password") << true;
    }
    void refusedProxyCredentialsStayAsTheyWere()
    {
        QFETCH(bool, password);
        // Lets one test body serve both credentials; the data row decides which setter and getter
        // are used.
        const auto set = [&](const QString& value) {
            password ? prefs->setProxyPassword(value) : prefs->setProxyUsername(value);
        };
        const auto current = [&] { return password ? prefs->proxyPassword() : prefs->proxyUsername(); };
        set("before");
        // The refusal is scripted only after "before" has been stored, so there is a known old
        // value to fall back to.
        fake->core->reply("settings/set_string_for_key", coreRefusal());
        QSignalSpy failed(prefs.get(), &SecurePreferences::storeFailed);
        set("after");
        QCOMPARE(current(), QString("before"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(),
                 QString(password ? "SP_Network_proxyPassword" : "SP_Network_proxyUsername"));
        // The same text is tried again once stores succeed. Had the refused value been kept in
        // memory, the setter would see no change and send nothing.
        storesSucceed();
        set("after");
        QCOMPARE(current(), QString("after"));
        QCOMPARE(failed.count(), 1);
    }

    // The settings file cannot be written (here a folder stands in its place):
    // the change holds for this run and the failure is announced.
    void aPreferenceTheFileCannotKeepIsAnnounced()
    {
        QTemporaryDir folder;
        Preferences preferences(folder.path());
        QSignalSpy failed(&preferences, &Preferences::storeFailed);
        // This first change makes Preferences write its file, which has to exist for the removal
        // below to succeed.
        preferences.setSearchDefaultToAll(!preferences.searchDefaultToAll());
        QCOMPARE(failed.count(), 0);
        QVERIFY(QFile::remove(folder.filePath("kelvra.conf")));
        // A folder under the file's name cannot be opened for writing as a file, so every later
        // write fails without any change to access rights.
        QVERIFY(QDir(folder.path()).mkdir("kelvra.conf"));
        // Takes the opposite of the current value, because only a real change leads to a write.
        const bool wanted = !preferences.searchDefaultToAll();
        preferences.setSearchDefaultToAll(wanted);
        QCOMPARE(preferences.searchDefaultToAll(), wanted);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QString("General/searchDefaultToAll"));
        preferences.setProxyServerAddress("127.0.0.1:3128");
        // The failure is reported for each change that could not be kept, not just for the first.
        QCOMPARE(failed.count(), 2);
    }

    void intervalsAreClampedOnWrite()
    {
        // The value is clamped before it is compared: 0 becomes 1, which is already the current
        // interval, so no command is sent.
        prefs->setAutolockInterval(0);
        QCOMPARE(prefs->autolockInterval(), 1);
        QVERIFY(fake->core->commands().isEmpty());
        prefs->setInactivityInterval(20000);
        QCOMPARE(prefs->inactivityInterval(), 9999);
        // What goes to the core is the clamped 9999, not the 20000 that was asked for.
        QCOMPARE(
            fake->core->commands("settings/set_string_for_key").last().command.value("data").toObject().value("value"),
            QJsonValue("9999"));
    }

    void exclusionListEdits()
    {
        prefs->addDomaintoAutoSaveExclusionList("a.com");
        prefs->addDomaintoAutoSaveExclusionList("a.com");
        // Each addition appends a comma and the domain without looking for duplicates, so the list
        // starts with a comma and holds the domain twice.
        QCOMPARE(prefs->autosaveExclusionList(), QString(",a.com,a.com"));
        // Takes out one entry together with its comma; the second copy stays.
        prefs->removeDomainAutoSaveExclusionList("a.com");
        QCOMPARE(prefs->autosaveExclusionList(), QString(",a.com"));
        const int stores = fake->core->commands().size();
        // A domain that is not in the list changes nothing, so no store may follow.
        prefs->removeDomainAutoSaveExclusionList("b.com");
        QCOMPARE(fake->core->commands().size(), stores);
    }

    void alwaysAskingForAuthorisationForgetsPairedBrowsers()
    {
        // Switching the setting on makes the core forget the paired browsers. Switching it off
        // must not do so again, so the count stays at 1.
        prefs->setAskForAuthorizationAlways(true);
        QCOMPARE(fake->core->commands("settings/delete_all_paired_browser").size(), 1);
        prefs->setAskForAuthorizationAlways(false);
        QCOMPARE(fake->core->commands("settings/delete_all_paired_browser").size(), 1);
    }

    void siteIconsAreClearedOnlyWhenSwitchedOff()
    {
        int cleared = 0;
        // The cleaner is passed in as a function, and here it merely counts its calls.
        prefs->setSiteIconsCleaner([&] { ++cleared; });
        prefs->setUseFavIcon(false);
        // Setting false at the start clears nothing. It takes the step from on to off, made by the
        // two calls below, to run the cleaner once.
        QCOMPARE(cleared, 0);
        prefs->setUseFavIcon(true);
        prefs->setUseFavIcon(false);
        QCOMPARE(cleared, 1);
    }

    void saveBiometricEnableAlwaysStoresAndAnnounces()
    {
        QSignalSpy changed(prefs.get(), &SecurePreferences::biometricEnableChanged);
        // Stores and signals although the value is already false. setBiometricEnable(false)
        // further down sees no change and stays silent.
        prefs->saveBiometricEnable(false);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(fake->core->commands("settings/set_string_for_key").size(), 1);
        prefs->setBiometricEnable(false);
        QCOMPARE(changed.count(), 1);
    }

    void proxyPasswordWithoutSaveIsNotStored()
    {
        QSignalSpy changed(prefs.get(), &SecurePreferences::proxyPasswordChanged);
        // With false as the second argument the password is held in memory and announced, but the
        // core is not told.
        prefs->setProxyPassword("pw", false);
        QCOMPARE(prefs->proxyPassword(), QString("pw"));
        QVERIFY(fake->core->commands().isEmpty());
        QCOMPARE(changed.count(), 1);
        prefs->setProxyPassword("", true);
    }

    // A screen writes the proxy password but reads back neither it nor its change signal's text.
    void proxyPasswordIsWrittenButNotReadFromQml()
    {
        // The engine holds only a plain pointer to the preferences. As a local it is destroyed
        // when the test returns, before cleanup() deletes them.
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("cSecurePreferences", prefs.get());
        QQmlComponent component(&engine);
        // The item tries each way a screen could get at the password: `seen` reads the property
        // and `heard` records how many arguments the change signal brings. `kept` may only say
        // whether there is one.
        component.setData("import QtQuick 2.15\n"
                          "QtObject {\n"
                          "  property string seen: cSecurePreferences.proxyPassword\n"
                          "  property bool kept: cSecurePreferences.hasProxyPassword\n"
                          "  property var heard: []\n"
                          "  property var c: Connections { target: cSecurePreferences;\n"
                          "    function onProxyPasswordChanged() { heard.push(arguments.length) } }\n"
                          "  function store(text) { cSecurePreferences.proxyPassword = text }\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        // Writes from the QML side, as a screen would. Parameters of a QML function without a
        // declared type are passed as QVariant, hence the double wrapping.
        QMetaObject::invokeMethod(item.get(), "store", Q_ARG(QVariant, QVariant("hunter2")));
        QCOMPARE(prefs->proxyPassword(), QString("hunter2"));
        const auto sent = fake->core->commands("settings/set_string_for_key");
        // The write from QML must reach the core like one from C++, even though reading it back
        // gives nothing.
        QCOMPARE(sent.last().command.value("data").toObject().value("key").toString(),
                 QString("SP_Network_proxyPassword"));
        QCOMPARE(item->property("seen").toString(), QString());
        QVERIFY(item->property("kept").toBool());
        // One entry with the value 0: the signal came once and carried no argument that could hold
        // the text.
        QCOMPARE(item->property("heard").toList(), QVariantList{0});
        prefs->setProxyPassword("", true);
        // Follows only if clearing the password also notifies hasProxyPassword, since the binding
        // is evaluated again on that signal.
        QVERIFY(!item->property("kept").toBool());
    }
};

QTEST_MAIN(SecurePreferencesTest)
#include "tst_SecurePreferences.moc"
