#include "HelperFixture.h"

#include "assistant/pages/AntivirusHandler.h"
#include "assistant/pages/AuthorizeHandler.h"
#include "assistant/pages/PairHandler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

class PageHandlersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<SecureJson>(); }

    // The PIN goes out before the window hides, so the hidden window finds no one waiting.
    void confirmedPinThenHide()
    {
        HelperFixture f;
        PairHandler pair(f.messaging.get());
        connect(&pair, &PairHandler::hideWindow, f.messaging.get(),
                [&] { f.messaging->handleHelperWindowVisibleChanged(false); });
        f.deliver("ask_pin_user", "{}", "c1");
        QCOMPARE(pair.browserName(), QString("browser-c1"));
        pair.handlePairCode("4711");
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].name, QString("pin_entered"));
        QCOMPARE(f.sent[0].data, std::string(R"({"pin":"4711"})"));
        QCOMPARE(f.sent[0].client, QString("c1"));
    }

    // Cancelling hides first: the hidden window answers the pairing as cancelled,
    // once. Where no hidden-window answer went out, the empty PIN cancels it.
    void cancelledPairing()
    {
        HelperFixture f;
        PairHandler pair(f.messaging.get());
        QMetaObject::Connection hiding = connect(&pair, &PairHandler::hideWindow, f.messaging.get(),
                                                 [&] { f.messaging->handleHelperWindowVisibleChanged(false); });
        f.deliver("ask_pin_user", "{}", "c1");
        pair.handlePairUserCancelled();
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].name, QString("pin_cancelled"));
        QCOMPARE(f.sent[0].client, QString("c1"));

        disconnect(hiding);
        f.sent.clear();
        f.deliver("ask_pin_user", "{}", "c2");
        pair.handlePairUserCancelled();
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].name, QString("pin_entered"));
        QCOMPARE(f.sent[0].data, std::string("null"));
        QCOMPARE(f.sent[0].client, QString("c2"));
    }

    // Cancelled while the vault is locked (the login page covers the PIN page):
    // the browser hears that the unlock and its PIN request were both refused.
    void cancelledPairingWhileLocked()
    {
        HelperFixture f;
        f.vaultState = KelvraEnum::VaultState_Locked;
        PairHandler pair(f.messaging.get());
        connect(&pair, &PairHandler::hideWindow, f.messaging.get(),
                [&] { f.messaging->handleHelperWindowVisibleChanged(false); });
        f.deliver("ask_pin_user", "{}", "c1");
        pair.handlePairUserCancelled();
        QStringList sent;
        for (const SentAnswer& answer : f.sent) {
            sent << answer.name;
            QCOMPARE(answer.client, QString("c1"));
        }
        QCOMPARE(sent, (QStringList{"handle_unlock", "pin_cancelled"}));
    }

    // A PIN typed for one browser never reaches another that asked later for a
    // page of another kind; the first browser's request has ended, so nobody hears it.
    void pinStaysWithItsBrowser()
    {
        HelperFixture f;
        PairHandler pair(f.messaging.get());
        f.deliver("ask_pin_user", "{}", "c1");
        f.deliver("show_logins", "{}", "c2");
        pair.handlePairCode("4711");
        QVERIFY(f.sent.isEmpty());
    }

    void repeatedNameEmitsNoChange()
    {
        HelperFixture f;
        PairHandler pair(f.messaging.get());
        QSignalSpy names(&pair, &PairHandler::browserNameChanged);
        f.deliver("ask_pin_user", "{}", "c1");
        f.deliver("ask_pin_user", "{}", "c1");
        QCOMPARE(names.count(), 1);
    }

    // A second request replaces the first: the decision goes to the second browser only, with its own data.
    void authorisationAnswersTheShownRequest()
    {
        HelperFixture f;
        AuthorizeHandler authorize(f.messaging.get());
        QSignalSpy hidden(&authorize, &AuthorizeHandler::hideWindow);
        f.deliver("ask_browser_verification", R"({"code":7,"path":"/usr/bin/one"})", "c1");
        f.deliver("ask_browser_verification",
                  R"({"code":7,"path":"/opt/two","certificates":[{"issuedBy":"x","issuedTo":"/opt/two"}]})", "c2");
        QCOMPARE(authorize.browserName(), QString("browser-c2"));
        QCOMPARE(authorize.browserPath(), QString("/opt/two"));
        QVERIFY(authorize.codeSignatureKnown());
        authorize.handleAuthResponse(false);
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent[0].name, QString("browser_verification_response"));
        QCOMPARE(f.sent[0].client, QString("c2"));
        // The request as the core gave it, answered.
        QJsonObject answered =
            CoreNote::data("ask_browser_verification",
                           {{"code", 7},
                            {"path", "/opt/two"},
                            {"certificates", QJsonArray{QJsonObject{{"issuedBy", "x"}, {"issuedTo", "/opt/two"}}}}});
        answered.insert("allowed", false);
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(f.sent[0].data)).object(), answered);
        QCOMPARE(hidden.count(), 1);
        QVERIFY(f.messaging->pendingClientUuid().isEmpty());
    }

    void antivirusPageOnlyCloses()
    {
        HelperFixture f;
        AntivirusHandler antivirus(f.messaging.get());
        QSignalSpy hidden(&antivirus, &AntivirusHandler::hideWindow);
        QSignalSpy names(&antivirus, &AntivirusHandler::antivirusExecNameChanged);
        f.deliver("extension_blocker_process", R"({"process_name":"blocker.exe"})", "c1");
        f.deliver("extension_blocker_process", R"({"process_name":"blocker.exe"})", "c1");
        QCOMPARE(antivirus.antivirusExecName(), QString("blocker.exe"));
        QCOMPARE(names.count(), 1);
        antivirus.authorize(true);
        antivirus.authorize(false);
        QCOMPARE(hidden.count(), 2);
        QVERIFY(f.sent.isEmpty());
    }
};

QTEST_GUILESS_MAIN(PageHandlersTest)
#include "tst_PageHandlers.moc"
