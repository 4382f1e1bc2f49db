/*
 * Feeds notifications to a MessagingHelper and checks what comes out: page signals, UI state,
 * window placement, opened addresses, copied text and answers to browsers. A test that delivers
 * notifications builds its own HelperFixture, so no state passes from one row to the next. Many of
 * the tests turn on the open request, a single connection id read through pendingClientUuid(). A
 * page's notification sets it, an answer, a hidden window or a hotkey can end it, and answers for
 * any other connection are dropped. The last test exercises HelperUiContext alone.
 */
#include "HelperFixture.h"

#include <QSignalSpy>
#include <QtTest>

// QVariant can hold the enum only with this declaration, and QSignalSpy keeps signal arguments as
// QVariants. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(KelvraEnum::HelperState)

namespace {

// Each signal of the dispatcher that feeds a page, by its name in the table below.
const char* const kPageSignals[] = {
    "firstUnlockRequest",
    "gotPairingRequest",
    "gotAuthRequest",
    "showLoginsForAutofill",
    "showDefaultLogins",
    "showCreditCardsForAutofill",
    "showIdentityItemsForAutofill",
    "askForLoginSave",
    "askForLoginSaveUpdate",
    "showChangePasswordPage",
    "showAddUrlToExistingItem",
    "showUpdatePassword",
    "antivirusDetected",
    "showPasswordGeneratorForAutoFill",
    "saveUpdateFailed",
    "openUrl",
};

// Turns a bare signal name into the string that the SIGNAL() macro would produce, so the dispatch
// test can build its spies from a table of names instead of member pointers of differing types.
QByteArray signalSignature(const MessagingHelper& helper, const char* name)
{
    const QMetaObject* meta = helper.metaObject();
    // Starting at methodOffset() skips what is inherited from QObject, such as destroyed. With
    // overloads of one name, the first one found is returned.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // QSignalSpy's string constructor wants the full signature with parameter types, led by
        // the digit 2 that Qt uses to mark signals. Slots and invokable methods of the same name
        // are passed over.
        if (method.methodType() == QMetaMethod::Signal && method.name() == name)
            return "2" + method.methodSignature();
    }
    // An empty result makes an invalid spy that records nothing. A row that expects the signal
    // then fails with a count of 0 instead of 1, so a renamed signal shows up as a failing row.
    return {};
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot named X_data fills the
// table for X, and X then runs once for each row, reading its columns with QFETCH by name and
// exact type.
class MessagingHelperTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. The types must be registered by then, because a spy looks
    // up the meta types of a signal's parameters when it is created.
    void initTestCase()
    {
        qRegisterMetaType<SecureJson>();
        qRegisterMetaType<KelvraEnum::HelperState>();
    }

    // One row for each notification, delivered to a fresh fixture. An empty signal means that no
    // page signal may fire, and an empty window means that the window is neither shown nor hidden.
    void dispatchTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("state"); // -1: unchanged from None
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("window"); // "", "shown", "topright", "hidden"

        QTest::newRow("old extension") << "old_extension_warning"
                                       << "{}" << 10 << ""
                                       << "topright";
        QTest::newRow("blocker") << "extension_blocker_process"
                                 << "{\"process_name\":\"blocker.exe\"}" << 11 << "antivirusDetected"
                                 << "topright";
        // Handing over an address changes no page and leaves the window alone. The window comes
        // into play only when no web browser takes the address, which openUrlOpensWebAddressesOnly
        // covers.
        QTest::newRow("open url") << "open_url"
                                  << "{\"url\":\"https://example.com/\"}" << -1 << "openUrl"
                                  << "";
        QTest::newRow("copy") << "copy_to_clipboard"
                              << "{\"text\":\"abc\"}" << -1 << ""
                              << "";
        QTest::newRow("hide") << "hide_helper"
                              << "{}" << -1 << ""
                              << "hidden";
        QTest::newRow("first unlock") << "request_first_unlock"
                                      << "{}" << 5 << "firstUnlockRequest"
                                      << "shown";
        // The reason moves the window and nothing else in this table: state 5 and the signal are
        // the same as in the row above, but the window goes to the top right.
        QTest::newRow("first unlock for save") << "request_first_unlock"
                                               << "{\"reason\":\"unlock_for_save_update\"}" << 5 << "firstUnlockRequest"
                                               << "topright";
        // A reason the dispatcher does not know still sets state 5, yet it feeds no page and
        // leaves the window where it is.
        QTest::newRow("first unlock other reason") << "request_first_unlock"
                                                   << "{\"reason\":\"something\"}" << 5 << ""
                                                   << "";
        QTest::newRow("pin") << "ask_pin_user"
                             << "{}" << 2 << "gotPairingRequest"
                             << "topright";
        QTest::newRow("verify") << "ask_browser_verification"
                                << "{\"code\":7}" << 1 << "gotAuthRequest"
                                << "topright";
        // State 5 is shared by the first unlock, the logins, the default list, the cards and the
        // identities. Only the signal tells these pages apart, so the state column alone would not
        // catch a mix-up between them.
        QTest::newRow("logins") << "show_logins"
                                << "{\"url\":\"https://a.example/\"}" << 5 << "showLoginsForAutofill"
                                << "shown";
        QTest::newRow("default") << "show_default"
                                 << "{}" << 5 << "showDefaultLogins"
                                 << "shown";
        QTest::newRow("cards") << "show_creditcards"
                               << "{}" << 5 << "showCreditCardsForAutofill"
                               << "shown";
        QTest::newRow("identities") << "show_identities"
                                    << "{}" << 5 << "showIdentityItemsForAutofill"
                                    << "shown";
        QTest::newRow("save") << "save_item"
                              << "{}" << 3 << "askForLoginSave"
                              << "topright";
        QTest::newRow("save update") << "save_update_item"
                                     << "{}" << 4 << "askForLoginSaveUpdate"
                                     << "topright";
        // Updates the list of an open request only; see updateAndHideOnlyForTheOpenRequest.
        QTest::newRow("update logins, no request open") << "update_logins"
                                                        << "{}" << -1 << ""
                                                        << "";
        QTest::newRow("change password") << "show_change_password"
                                         << "{}" << 6 << "showChangePasswordPage"
                                         << "shown";
        QTest::newRow("add url") << "ask_save_url"
                                 << "{}" << 7 << "showAddUrlToExistingItem"
                                 << "shown";
        QTest::newRow("update password") << "update_password"
                                         << "{}" << 8 << "showUpdatePassword"
                                         << "topright";
        QTest::newRow("generator") << "show_password_generator"
                                   << "{}" << 12 << "showPasswordGeneratorForAutoFill"
                                   << "topright";
        // The failure notice brings the window back without touching the state, so the context
        // still says None here although a page signal was sent.
        QTest::newRow("store failed") << "save_update_failed"
                                      << "{\"item_uuid\":\"i1\",\"vault_uuid\":\"v1\"}" << -1 << "saveUpdateFailed"
                                      << "topright";
        QTest::newRow("unknown name") << "show_nothing"
                                      << "{}" << -1 << ""
                                      << "";
        // Names are compared exactly: the capitals turn a known name into an unknown one, which
        // has no effect on state, signals or window.
        QTest::newRow("case counts") << "Show_Logins"
                                     << "{}" << -1 << ""
                                     << "";
    }

    // Every name sets its page, feeds exactly its page's signal and places the window as its row says.
    void dispatchTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, data);
        QFETCH(int, state);
        QFETCH(QString, signal);
        QFETCH(QString, window);

        HelperFixture f;
        // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds
        // pointers to the spies.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // The spies are created in the order of kPageSignals, and the check below relies on that:
        // spies[i] listens to kPageSignals[i]. They must exist before the delivery, since a spy
        // sees only later emissions.
        for (const char* page : kPageSignals)
            spies.push_back(
                std::make_unique<QSignalSpy>(f.messaging.get(), signalSignature(*f.messaging, page).constData()));
        QSignalSpy shown(f.messaging.get(), &MessagingHelper::showHelperWindow);
        QSignalSpy hidden(f.messaging.get(), &MessagingHelper::hideHelperWindow);

        // Names and reasons the core does not send, and the address it sends without a connection.
        const bool unlikeTheCore =
            QStringList{"unknown name", "case counts", "first unlock other reason"}.contains(QTest::currentDataTag());
        f.deliver(name, data.toUtf8().constData(), name == "open_url" ? "" : "c1", unlikeTheCore);

        // The -1 of the table becomes 0, the number of the None state in which a fresh context
        // starts.
        QCOMPARE(int(f.context.state()), state < 0 ? 0 : state);
        // Looks at every page signal and not just the expected one. For show_logins,
        // showLoginsForAutofill must count 1 and the other fifteen 0, so a notification that feeds
        // two pages fails.
        for (size_t i = 0; i < spies.size(); ++i)
            QCOMPARE(spies[i]->count(), signal == kPageSignals[i] ? 1 : 0);
        QCOMPARE(hidden.count(), window == "hidden" ? 1 : 0);
        QCOMPARE(shown.count(), window == "shown" || window == "topright" ? 1 : 0);
        // Guarded because first() on an empty list is invalid. The arguments are the window's
        // position, a JSON object describing the browser, and a flag that is true for the top
        // right corner and false for the usual place.
        if (!shown.isEmpty()) {
            QCOMPARE(shown.first().at(0).toPoint(), QPoint(100, 200));
            QCOMPARE(shown.first().at(1).toJsonObject().value("name").toString(), QString("browser-c1"));
            QCOMPARE(shown.first().at(2).toBool(), window == "topright");
        }
        // Dispatching alone answers no browser. Answers come later, from the page, an unlock or a
        // hidden window.
        QVERIFY(f.sent.isEmpty());
    }

    // Follows single values from the notification's data to the signal argument or fixture
    // callback where they end up, including values that are missing or of the wrong type.
    void dataKeysReachTheirTargets()
    {
        HelperFixture f;
        QSignalSpy blocker(f.messaging.get(), &MessagingHelper::antivirusDetected);
        QSignalSpy pairing(f.messaging.get(), &MessagingHelper::gotPairingRequest);
        f.deliver("extension_blocker_process", "{\"process_name\":\"blocker.exe\"}", "c1");
        // A number where a text belongs does not suppress the signal: the second emission arrives
        // with an empty process name.
        f.deliver("extension_blocker_process", "{\"process_name\":5}", "c1", true);
        f.deliver("open_url", "{\"url\":\"https://example.com/x\"}", "");
        f.deliver("copy_to_clipboard", "{\"text\":\"copied\"}", "c1");
        // A missing text is copied as an empty one, so the copy still happens and the recorded
        // list has two entries.
        f.deliver("copy_to_clipboard", "{}", "c1");
        f.deliver("ask_pin_user", "{}", "gone");
        QCOMPARE(blocker.at(0).at(2).toString(), QString("blocker.exe"));
        QCOMPARE(blocker.at(1).at(2).toString(), QString());
        QCOMPARE(f.opened, QStringList{"https://example.com/x"});
        QCOMPARE(f.copied, (QStringList{"copied", ""}));
        // A connection that has gone gives an empty browser name; the request still names it.
        QCOMPARE(pairing.at(0).at(0).toString(), QString());
        QCOMPARE(pairing.at(0).at(1).toString(), QString("gone"));
        QCOMPARE(pairing.at(0).at(2).toString(), QString());
        // The same request from a live connection, for contrast: the third argument, empty for the
        // connection that has gone, now carries the path of the browser's program.
        f.deliver("ask_pin_user", "{}", "c1");
        QCOMPARE(pairing.at(1).at(2).toString(), QString("/usr/bin/browser-c1"));
    }

    // The opened column says whether the address reaches the web browser, and the browser column
    // whether there is one to take it. Only one row lacks a browser, and its address is valid,
    // which separates a refused address from one that could not be opened.
    void openUrlOpensWebAddressesOnly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("browser");
        QTest::newRow("https") << "https://example.com/x" << true << true;
        QTest::newRow("http") << "http://example.com/" << true << true;
        // The scheme is recognised whatever its case, but the address is passed on as written: the
        // test expects the capitals to survive in f.opened.
        QTest::newRow("scheme in capitals") << "HTTPS://example.com/" << true << true;
        QTest::newRow("https, no web browser") << "https://example.com/x" << false << false;
        QTest::newRow("mail") << "mailto:someone@example.com" << false << true;
        QTest::newRow("file") << "file:///etc/passwd" << false << true;
        QTest::newRow("script") << "javascript:alert(1)" << false << true;
        // The right scheme is not enough. With three slashes the host is empty, and the address is
        // refused like one of a foreign scheme.
        QTest::newRow("no host") << "https:///x" << false << true;
        QTest::newRow("no scheme") << "example.com" << false << true;
        QTest::newRow("empty") << "" << false << true;
    }

    // The browser's open_url starts no handler but the web browser's; a web address that no web
    // browser opens brings the window back to tell it.
    void openUrlOpensWebAddressesOnly()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        QFETCH(bool, browser);
        HelperFixture f;
        f.browserPresent = browser;
        QSignalSpy unopened(f.messaging.get(), &MessagingHelper::urlUnopened);
        QSignalSpy shown(f.messaging.get(), &MessagingHelper::showHelperWindow);
        QSignalSpy signal(f.messaging.get(), &MessagingHelper::openUrl);
        // The object is built by hand instead of parsed from text, so the address goes in byte for
        // byte with no JSON escaping in between.
        SecureJson data = SecureJson::object();
        const QByteArray utf8 = url.toUtf8();
        data["url"] = Kelvra::SecureString(utf8.constData(), size_t(utf8.size()));
        // The core names no connection with it; anything but a web address is no address it sends.
        deliverAsTheChannel(*f.messaging, "open_url", data, "", !opened && browser);
        QCOMPARE(f.opened, opened ? QStringList{url} : QStringList());
        // The signal reports an accepted address, not a successful opening. It counts 1 for https
        // with or without a browser, and 0 for mailto, file and the other refused rows.
        QCOMPARE(signal.count(), opened || !browser ? 1 : 0);
        // Refused addresses are dropped silently: urlUnopened and the window appear only when a
        // valid address found no browser.
        QCOMPARE(unopened.count(), browser ? 0 : 1);
        QCOMPARE(shown.count(), browser ? 0 : 1);
        if (!browser) {
            QCOMPARE(unopened.first().first().toString(), url);
            QCOMPARE(shown.first().at(2).toBool(), true);
        }
    }

    void firstUnlockAnswersOnceOnUnlock()
    {
        HelperFixture f;
        f.deliver("request_first_unlock", "{}", "c1");
        QVERIFY(f.messaging->firstUnlockPending());
        // The state is reported twice on purpose. The first report ends the wait and sends the
        // answer; the second finds nobody waiting, so the count below stays at 1.
        f.messaging->handlePrimaryVaultStateChanged(KelvraEnum::VaultState_Ready);
        f.messaging->handlePrimaryVaultStateChanged(KelvraEnum::VaultState_Ready);
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].name, QString("handle_unlock"));
        QCOMPARE(f.sent[0].data, std::string("{\"unlocked\":true}"));
        QCOMPARE(f.sent[0].client, QString("c1"));
    }

    // A name the dispatcher does not know still ends the wait for the first
    // unlock, but takes over no answers: the waiting page keeps its browser.
    void unknownNameEndsTheUnlockWaitOnly()
    {
        HelperFixture f;
        f.deliver("request_first_unlock", "{}", "c1");
        f.deliver("no_such_notification", "{}", "c2", true);
        QVERIFY(!f.messaging->firstUnlockPending());
        QCOMPARE(f.messaging->pendingClientUuid(), QString("c1"));
        // The unlock would have sent handle_unlock to c1 if the wait were still on. Keeping the
        // pending connection is therefore not enough to get this answer; firstUnlockPending() must
        // hold as well.
        f.messaging->handlePrimaryVaultStateChanged(KelvraEnum::VaultState_Ready);
        QVERIFY(f.sent.isEmpty());
    }

    // The header text and the "not now" choice depend on the reason given with the request as well
    // as on the vault being locked.
    void firstUnlockHeaderAndNotNow()
    {
        HelperFixture f;
        f.vaultState = KelvraEnum::VaultState_Locked;
        f.deliver("request_first_unlock", "{\"reason\":\"unlock_for_save_update\"}", "c1");
        QCOMPARE(f.context.headerText(), QString("Unlock Kelvra to capture the credentials."));
        QVERIFY(f.context.notNowVisibleOnLock());
        // Both requests set state 5, so the second is no change of state. The "not now" choice
        // must still go away, which means it has to follow the reason of the latest request.
        f.deliver("request_first_unlock", "{}", "c1");
        QVERIFY(!f.context.notNowVisibleOnLock());
        // Unlocked: the header no longer asks for it.
        f.vaultState = KelvraEnum::VaultState_Ready;
        // The fixture's vault state is changed before the change is reported, so a lookup made
        // while handling the report agrees with the reported value.
        f.messaging->handlePrimaryVaultStateChanged(KelvraEnum::VaultState_Ready);
        QVERIFY(f.context.headerText().isEmpty());
    }

    // On an open vault no page says "Unlock Kelvra to ...".
    void noUnlockHeaderOnAnOpenVault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        QTest::newRow("pairing") << "ask_pin_user"
                                 << "{}";
        QTest::newRow("authorizing") << "ask_browser_verification"
                                     << "{}";
        QTest::newRow("save") << "save_item"
                              << "{}";
        QTest::newRow("update") << "save_update_item"
                                << "{}";
        QTest::newRow("update password") << "update_password"
                                         << "{}";
        QTest::newRow("unlock for save") << "request_first_unlock"
                                         << "{\"reason\":\"unlock_for_save_update\"}";
    }
    // Each notification is delivered twice, first with the vault open as the fixture starts it and
    // then with it locked. The second half proves that the row is one that would show a header at
    // all.
    void noUnlockHeaderOnAnOpenVault()
    {
        QFETCH(QString, name);
        QFETCH(QString, data);
        HelperFixture f;
        f.deliver(name, data.toUtf8().constData(), "c1");
        QVERIFY(f.context.headerText().isEmpty());
        f.vaultState = KelvraEnum::VaultState_Locked;
        // Back to None, so the second delivery is a real change of state. Requests that repeat the
        // current state have their own test, unlockHeaderOnARepeatedRequest.
        f.context.setState(KelvraEnum::HelperState_None);
        f.deliver(name, data.toUtf8().constData(), "c1");
        QVERIFY(f.context.headerText().startsWith("Unlock Kelvra to "));
    }

    // The vault state travels as an int and is cast back in the test. The answers are written as
    // name, space and data, so one string list checks their number, order and content.
    void hiddenWindowAnswers_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("vault");
        QTest::addColumn<QStringList>("answers"); // name and data of each, in order
        const QString unlockRefused = "handle_unlock {\"unlocked\":false}";
        QTest::newRow("locked") << "request_first_unlock" << int(KelvraEnum::VaultState_Locked)
                                << QStringList{unlockRefused};
        QTest::newRow("pairing") << "ask_pin_user" << int(KelvraEnum::VaultState_Ready)
                                 << QStringList{"pin_cancelled {}"};
        // The browser waits for the PIN, not only for the unlock: both are refused.
        QTest::newRow("pairing while locked")
            << "ask_pin_user" << int(KelvraEnum::VaultState_Locked) << QStringList{unlockRefused, "pin_cancelled {}"};
        // A list has no cancel message, so hiding it sends nothing. The request ends all the same,
        // and the late login in the test is dropped.
        QTest::newRow("other page") << "show_logins" << int(KelvraEnum::VaultState_Ready) << QStringList{};
    }

    // Hiding the window answers a waiting browser once and ends its request:
    // the second hide finds no one, and a late answer of the page is dropped.
    void hiddenWindowAnswers()
    {
        QFETCH(QString, request);
        QFETCH(int, vault);
        QFETCH(QStringList, answers);
        HelperFixture f;
        f.vaultState = KelvraEnum::VaultState(vault);
        f.deliver(request, "{}", "c1");
        // Becoming visible must not answer anyone; only the change to hidden does.
        f.messaging->handleHelperWindowVisibleChanged(true);
        QVERIFY(f.sent.isEmpty());
        f.messaging->handleHelperWindowVisibleChanged(false);
        f.messaging->handleHelperWindowVisibleChanged(false);
        QStringList sent;
        for (const SentAnswer& answer : f.sent) {
            sent << answer.name + " " + QString::fromStdString(answer.data);
            QCOMPARE(answer.client, QString("c1"));
        }
        // The order counts: for a pairing on a locked vault, handle_unlock with false has to go
        // out before pin_cancelled.
        QCOMPARE(sent, answers);
        QVERIFY(f.messaging->pendingClientUuid().isEmpty());
        f.messaging->sendAutofillLogin({{"uuid", "i1"}}, SecureJson(), false, "c1");
        f.messaging->sendPin("4711", "c1");
        // Neither the late login nor the late PIN adds to what was sent. A dropped login is not
        // recorded as recently used either, which the next check shows.
        QCOMPARE(f.sent.size(), answers.size());
        QVERIFY(f.recent.isEmpty());
    }

    void hotkeyForgetsTheWaitingBrowser()
    {
        HelperFixture f;
        f.deliver("ask_pin_user", "{}", "c1");
        // The user opens the window for themselves, which ends the browser's request without a
        // word. Otherwise the hide that follows would send pin_cancelled to c1, as in the pairing
        // row of hiddenWindowAnswers.
        f.messaging->handleHotkey(7);
        f.messaging->handleHelperWindowVisibleChanged(false);
        QVERIFY(f.sent.isEmpty());
    }

    // A notification from a second browser that shows no page does not take
    // over the answers of the page on screen.
    void backgroundNotificationsKeepThePageOwner()
    {
        // Three notifications from c2 arrive while c1 is pairing. The hide at the end shows who
        // owns the page: the vault is open, so exactly one answer, the cancelled PIN, goes out,
        // and it goes to c1.
        HelperFixture f;
        f.deliver("ask_pin_user", "{}", "c1");
        f.deliver("update_logins", "{}", "c2");
        f.deliver("copy_to_clipboard", "{\"text\":\"x\"}", "c2");
        f.deliver("hide_helper", "{}", "c2");
        QCOMPARE(f.messaging->pendingClientUuid(), QString("c1"));
        f.messaging->handleHelperWindowVisibleChanged(false);
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].client, QString("c1"));
    }

    // An update needs an open request from the same browser. A hide is stricter only while a
    // request is open: with none open, any browser may hide the window.
    void updateAndHideOnlyForTheOpenRequest_data()
    {
        QTest::addColumn<QString>("opener"); // the browser whose list is open, or none
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("acted");
        QTest::newRow("update from the list's browser") << "c1"
                                                        << "update_logins"
                                                        << "c1" << true;
        QTest::newRow("update from another browser") << "c1"
                                                     << "update_logins"
                                                     << "c2" << false;
        QTest::newRow("update with no list open") << ""
                                                  << "update_logins"
                                                  << "c1" << false;
        // An empty sender does not match c1, so a notification without a connection cannot act on
        // somebody's request.
        QTest::newRow("update without a connection") << "c1"
                                                     << "update_logins"
                                                     << "" << false;
        QTest::newRow("hide from the list's browser") << "c1"
                                                      << "hide_helper"
                                                      << "c1" << true;
        QTest::newRow("hide from another browser") << "c1"
                                                   << "hide_helper"
                                                   << "c2" << false;
        QTest::newRow("hide with no request open") << ""
                                                   << "hide_helper"
                                                   << "c2" << true;
    }

    // Another browser can neither move the open list to itself nor hide the
    // window, which would cancel the open request (a pairing, say).
    void updateAndHideOnlyForTheOpenRequest()
    {
        QFETCH(QString, opener);
        QFETCH(QString, name);
        QFETCH(QString, sender);
        QFETCH(bool, acted);
        HelperFixture f;
        // A pairing serves as the open request in every row with an opener. The update is judged
        // by its connection and not by the page on screen, and the state stays at Pairing even
        // when the update is accepted.
        if (!opener.isEmpty())
            f.deliver("ask_pin_user", "{}", opener);
        // The spies are created after the opening request, so they count only the notification
        // under test.
        QSignalSpy updated(f.messaging.get(), &MessagingHelper::showLoginsForAutofill);
        QSignalSpy hidden(f.messaging.get(), &MessagingHelper::hideHelperWindow);
        // The core names the connection of every list and hide; a hide carries nothing.
        f.deliver(name, name == "hide_helper" ? "{}" : "{\"url\":\"https://b.example/\"}", sender, sender.isEmpty());
        // A row can raise just one of the two signals, so the sum covers both kinds: 1 if the
        // notification was acted on, 0 if it was ignored.
        QCOMPARE(updated.count() + hidden.count(), acted ? 1 : 0);
        if (!updated.isEmpty())
            QCOMPARE(updated.at(0).at(1).toString(), opener);
        // Even an accepted hide leaves the request open at this point. It ends, and is answered,
        // only when the window reports that it is hidden, which this test does not simulate.
        QCOMPARE(f.messaging->pendingClientUuid(), opener);
        QCOMPARE(int(f.context.state()), opener.isEmpty() ? 0 : int(KelvraEnum::HelperState_Pairing));
        QVERIFY(f.sent.isEmpty());
    }

    // The unlock answer keeps to the open-request rule: it never goes out
    // without a connection, nor after the request ended.
    void unlockAnswerGoesOnlyToTheOpenRequest_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("hotkeyBetween");
        QTest::addColumn<QString>("answered");
        QTest::newRow("waiting browser") << "c1" << false << "c1";
        QTest::newRow("no connection") << "" << false << "";
        QTest::newRow("hotkey ended the request") << "c1" << true << "";
    }
    // The client column is who asks and the answered column who hears back. They differ only in
    // the hotkey row, where the request ends before the unlock arrives.
    void unlockAnswerGoesOnlyToTheOpenRequest()
    {
        QFETCH(QString, client);
        QFETCH(bool, hotkeyBetween);
        QFETCH(QString, answered);
        HelperFixture f;
        // The core always names the connection that asks; none is a request it does not send.
        f.deliver("request_first_unlock", "{}", client, client.isEmpty());
        if (hotkeyBetween)
            f.messaging->handleHotkey(3);
        f.messaging->handlePrimaryVaultStateChanged(KelvraEnum::VaultState_Ready);
        // The wait is over in all three rows, whether or not an answer could be sent, so a later
        // unlock cannot answer an old request.
        QVERIFY(!f.messaging->firstUnlockPending());
        QStringList sent;
        for (const SentAnswer& a : f.sent)
            sent << a.name + " " + a.client;
        QCOMPARE(sent, answered.isEmpty() ? QStringList() : QStringList{"handle_unlock " + answered});
        // The request stays open after its unlock: its page answers next.
        QCOMPARE(f.messaging->pendingClientUuid(), answered);
    }

    // The data column is compared as text, so key order and spacing count. The clears column says
    // whether the answer ends the request.
    void answersGoToTheNamedConnection_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("clears");
        QTest::newRow("login") << "login"
                               << "autofill_login"
                               << "{\"payload\":{\"url\":\"https://a/"
                                  "\"},\"searchActive\":true,\"selectedItem\":{\"uuid\":\"i1\",\"vault_uuid\":\"v1\"}}"
                               << true;
        QTest::newRow("card") << "card"
                              << "autofill_cc"
                              << "{\"selectedItem\":{\"uuid\":\"i1\",\"vault_uuid\":\"v1\"}}" << true;
        QTest::newRow("identity") << "identity"
                                  << "autofill_id"
                                  << "{\"selectedItem\":{\"uuid\":\"i1\",\"vault_uuid\":\"v1\"}}" << true;
        QTest::newRow("pin") << "pin"
                             << "pin_entered"
                             << "{\"pin\":\"4711\"}" << true;
        // An empty PIN is sent as a JSON null and not as an object with an empty pin, yet it still
        // ends the request.
        QTest::newRow("empty pin") << "emptypin"
                                   << "pin_entered"
                                   << "null" << true;
        QTest::newRow("generated") << "generated"
                                   << "generated_password_result"
                                   << "{\"generated_password\":\"Xy9!\"}" << true;
        QTest::newRow("manual") << "manual"
                                << "manual_form_captured"
                                << "{}" << true;
        // The data of the browser's request is handed back with the verdict added: code 7 goes in
        // and returns next to allowed.
        QTest::newRow("verification") << "verify"
                                      << "browser_verification_response"
                                      << "{\"allowed\":true,\"code\":7}" << true;
        // Choosing an item to update is only a step on the way, so this answer and the next leave
        // c1's request open for whatever follows.
        QTest::newRow("save update selected") << "saveupdate"
                                              << "save_update_item_selected"
                                              << "{\"r\":1}" << false;
        QTest::newRow("update selected")
            << "update"
            << "update_item_selected"
            << "{\"payload\":{\"p\":1},\"selectedItem\":{\"uuid\":\"i1\",\"vault_uuid\":\"v1\"}}" << false;
    }

    // Each answer goes to the connection its page names even after another
    // browser spoke, with its data as specified.
    void answersGoToTheNamedConnection()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QFETCH(QString, data);
        QFETCH(bool, clears);
        HelperFixture f;
        // Answers need an open request, so c1 opens one first. A list does for every operation,
        // since an answer is matched by its connection and not by the kind of page that was asked
        // for.
        f.deliver("show_logins", "{}", "c1");
        const QVariantMap item{{"uuid", "i1"}, {"vault_uuid", "v1"}};
        MessagingHelper& m = *f.messaging;
        if (operation == "login")
            m.sendAutofillLogin(item, SecureJsonText::parse("{\"url\":\"https://a/\"}"), true, "c1");
        else if (operation == "card")
            m.sendAutofillCreditCard(item, "c1");
        else if (operation == "identity")
            m.sendAutofillIdentity(item, "c1");
        else if (operation == "pin")
            m.sendPin("4711", "c1");
        else if (operation == "emptypin")
            m.sendPin(QString(), "c1");
        else if (operation == "generated")
            m.sendGeneratedPassword({{"generated_password", "Xy9!"}}, "c1");
        else if (operation == "manual")
            m.sendManualFormCaptured("c1");
        else if (operation == "verify")
            m.sendBrowserVerificationResponse(true, "c1", SecureJsonText::parse("{\"code\":7}"));
        else if (operation == "saveupdate")
            m.sendSaveUpdateItemSelected(SecureJsonText::parse("{\"r\":1}"), "c1");
        else if (operation == "update")
            m.sendUpdateItemSelected(SecureJsonText::parse("{\"p\":1}"), item, "c1");
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].name, name);
        QCOMPARE(QString::fromStdString(f.sent[0].data), data);
        QCOMPARE(f.sent[0].client, QString("c1"));
        QCOMPARE(m.pendingClientUuid().isEmpty(), clears);
    }

    // A page of browser A answered after browser B asked for a page of its own:
    // A's request has ended, so its answer goes nowhere (an item's site that the user
    // opens from it is opened for the user alone); B's request stays open.
    void answerToAnEndedRequestIsDropped_data()
    {
        // Each of these shows a page or starts an unlock and so takes over from c1, unlike the
        // background notifications tested above. The warning page counts too, although it feeds no
        // page signal.
        QTest::addColumn<QString>("newer");
        QTest::newRow("another pairing") << "ask_pin_user";
        QTest::newRow("a list") << "show_logins";
        QTest::newRow("a first unlock") << "request_first_unlock";
        QTest::newRow("a warning page") << "old_extension_warning";
    }
    void answerToAnEndedRequestIsDropped()
    {
        QFETCH(QString, newer);
        HelperFixture f;
        f.deliver("ask_pin_user", "{}", "c1");
        f.deliver(newer, "{}", "c2");
        const QVariantMap item{{"uuid", "i1"}, {"vault_uuid", "v1"}};
        // Five answers are tried in c1's name after c2 took over. Four vanish; launchUrl alone
        // still acts, as launch_login with an empty client, hence the trailing space in the
        // expected text.
        f.messaging->sendPin("1234", "c1");
        f.messaging->sendAutofillLogin(item, SecureJson(), false, "c1");
        f.messaging->sendGeneratedPassword({{"generated_password", "x"}}, "c1");
        f.messaging->launchUrl(item, "c1");
        f.messaging->sendBrowserVerificationResponse(true, "c1", SecureJson::object());
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].name + " " + f.sent[0].client, QString("launch_login "));
        QVERIFY(f.recent.isEmpty());
        QCOMPARE(f.messaging->pendingClientUuid(), QString("c2"));
        // The open request of c2 accepts the login even where c2 asked for a pairing. This answer
        // ends it, which is why the same call fails the second time.
        f.messaging->sendAutofillLogin(item, SecureJson(), false, "c2");
        QCOMPARE(f.sent.size(), 2);
        QCOMPARE(f.sent[1].client, QString("c2"));
        // Answered: a second answer to the same request goes nowhere either.
        f.messaging->sendAutofillLogin(item, SecureJson(), false, "c2");
        QCOMPARE(f.sent.size(), 2);
    }

    // An answer the channel refuses (a text that is not UTF-8) leaves the request open, and nothing is recorded.
    void refusedAnswerKeepsTheRequestOpen()
    {
        HelperFixture f;
        f.deliver("show_logins", "{}", "c1");
        // From here the fixture's channel turns answers down. The request may be closed and the
        // item recorded only after the channel has taken the answer, or the user could not try
        // again.
        f.channelTakes = false;
        f.messaging->sendAutofillLogin({{"uuid", "i1"}, {"vault_uuid", "v1"}}, SecureJson(), false, "c1");
        QVERIFY(f.recent.isEmpty());
        QCOMPARE(f.messaging->pendingClientUuid(), QString("c1"));
        f.channelTakes = true;
        // The identical call now goes through because the request was kept. The item is recorded
        // as its uuid and its vault's uuid, joined by an at sign.
        f.messaging->sendAutofillLogin({{"uuid", "i1"}, {"vault_uuid", "v1"}}, SecureJson(), false, "c1");
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.recent, QStringList{"i1@v1"});
    }

    // Opens one item's site four times under different conditions. Only the third opening has an
    // open request from c9 and becomes an autofill_login for that browser; the others become
    // launch_login with no client.
    void launchUrl()
    {
        HelperFixture f;
        const QVariantMap item{{"uuid", "i1"}, {"vault_uuid", "v1"}, {"title", "Mail"}};
        f.messaging->handleOpenItemUrlForAutofill(item);
        // A page kept past its browser's request answers no browser: the channel opens the site.
        f.messaging->launchUrl(item, "c9");
        f.deliver("show_logins", "{}", "c9");
        // With c9's list open, the browser itself is asked to go to the site and fill in the
        // login, so this counts as an answer to its request.
        f.messaging->launchUrl(item, "c9");
        // Another browser's request ends c9's.
        f.deliver("show_logins", "{}", "c2");
        f.messaging->launchUrl(item, "c9");
        QStringList sent;
        for (const SentAnswer& a : f.sent)
            sent << a.name + " " + a.client;
        QCOMPARE(sent, (QStringList{"launch_login ", "launch_login ", "autofill_login c9", "launch_login "}));
        QCOMPARE(QString::fromStdString(f.sent[2].data),
                 QString("{\"selectedItem\":{\"title\":\"Mail\",\"uuid\":\"i1\",\"vault_uuid\":\"v1\"}}"));
        // Both messages carry the same selected item; only the name and the receiver depend on
        // whether a request is open.
        QCOMPARE(f.sent[1].data, f.sent[2].data);
        // One entry for four openings: the item is recorded when it answers a browser, not when
        // the site is merely launched.
        QCOMPARE(f.recent, QStringList{"i1@v1"});
    }

    // A request of the kind on screen asks for the unlock again, though its
    // state is already set: a hide or an unlock had cleared the header.
    void unlockHeaderOnARepeatedRequest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("header");
        const QString authorize = "Unlock Kelvra to authorize the request.";
        const QString capture = "Unlock Kelvra to capture the credentials.";
        QTest::newRow("pairing") << "ask_pin_user" << authorize;
        QTest::newRow("authorizing") << "ask_browser_verification" << authorize;
        QTest::newRow("save") << "save_item" << capture;
        QTest::newRow("update") << "save_update_item" << capture;
        QTest::newRow("update password") << "update_password" << capture;
    }
    void unlockHeaderOnARepeatedRequest()
    {
        QFETCH(QString, name);
        QFETCH(QString, header);
        HelperFixture f;
        f.vaultState = KelvraEnum::VaultState_Locked;
        f.deliver(name, "{}", "c1");
        QCOMPARE(f.context.headerText(), header);
        // Hiding the window clears the header but leaves the state as it was. The next delivery is
        // then no change of state, so the header has to be set by the request itself.
        f.messaging->handleHelperWindowVisibleChanged(false);
        QVERIFY(f.context.headerText().isEmpty());
        f.deliver(name, "{}", "c1");
        QCOMPARE(f.context.headerText(), header);
        // Asked while open, then again once locked.
        f.vaultState = KelvraEnum::VaultState_Ready;
        f.messaging->handlePrimaryVaultStateChanged(KelvraEnum::VaultState_Ready);
        f.deliver(name, "{}", "c2");
        QVERIFY(f.context.headerText().isEmpty());
        // No change of the vault is reported here. The header must come from looking at the vault
        // when the request arrives, not from an earlier notice.
        f.vaultState = KelvraEnum::VaultState_Locked;
        f.deliver(name, "{}", "c2");
        QCOMPARE(f.context.headerText(), header);
    }

    // The states use the same numbers as in dispatchTable. "Not now" goes with adding and updating
    // only: updating a password, state 8, has the capture header without it.
    void headerTextsFollowTheState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("notNow");
        const QString authorize = "Unlock Kelvra to authorize the request.";
        const QString capture = "Unlock Kelvra to capture the credentials.";
        QTest::newRow("authorizing") << 1 << authorize << false;
        QTest::newRow("pairing") << 2 << authorize << false;
        QTest::newRow("adding") << 3 << capture << true;
        QTest::newRow("updating") << 4 << capture << true;
        QTest::newRow("ready") << 5 << "" << false;
        QTest::newRow("changing password") << 6 << "" << false;
        QTest::newRow("add url") << 7 << "" << false;
        QTest::newRow("updating password") << 8 << capture << false;
        // The warning page leaves the header alone instead of clearing it, so the text set
        // beforehand is still there.
        QTest::newRow("old extension keeps") << 10 << "before" << false;
    }

    void headerTextsFollowTheState()
    {
        QFETCH(int, state);
        QFETCH(QString, header);
        QFETCH(bool, notNow);
        // No vault is involved, and the context sets its unlock texts from the state alone.
        // Dropping them on an open vault is thus left to MessagingHelper, as
        // noUnlockHeaderOnAnOpenVault checks.
        HelperUiContext context;
        // A marker that shows which of three things happened: state 1 replaces it, state 5 empties
        // it and state 10 leaves it in place.
        context.setHeaderText("before");
        QSignalSpy changed(&context, &HelperUiContext::stateChanged);
        context.setState(KelvraEnum::HelperState(state));
        QCOMPARE(context.headerText(), header);
        QCOMPARE(context.notNowVisibleOnLock(), notNow);
        // The same state again changes nothing, the header included.
        context.setHeaderText("kept");
        context.setState(KelvraEnum::HelperState(state));
        // The first call moved the context away from None and is the one change counted. The
        // second returned early, so it could not overwrite the text "kept".
        QCOMPARE(changed.count(), 1);
        QCOMPARE(context.headerText(), QString("kept"));
    }
};

// Creates a QCoreApplication, so the tests run on machines without a display. The moc file has to
// be included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(MessagingHelperTest)
#include "tst_MessagingHelper.moc"
