/*
 * Drives Hostbridge against fake libraries, one folder for each behaviour, and checks
 * parseHelloReply against a table of reply texts. A request such as authenticate or getHelloKey
 * tells by its return value whether it started; the outcome comes later as a windowsHelloResult
 * signal, so the tests spy on signals and let the event loop run until the answer or the timeout
 * arrives. Variables exported by the fake show what the bridge did with the library. The hello key
 * source is static rather than held by one bridge, so the test that sets it clears it again.
 */
#include "shell/platform/HelloReply.h"
#include "shell/platform/Hostbridge.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QString fake(const char* kind) { return QStringLiteral(KELVRA_FAKE_BRIDGES "/") + kind; }

// Opens the same library file the bridge under test loads. A file already loaded in the process is
// not loaded a second time, so this reads the very counter the bridge changes. The symbol is a
// variable, not a function, so its address is read as an int pointer.
int releasedTexts()
{
    QLibrary library(fake("full") + "/libHostbridge.so");
    return *reinterpret_cast<int*>(library.resolve("fake_released_count"));
}

int lastDarkFlag()
{
    QLibrary library(fake("full") + "/libHostbridge.so");
    return *reinterpret_cast<int*>(library.resolve("fake_last_dark"));
}

} // namespace

// Needed for the enum to travel through a QVariant, which is how addColumn and QFETCH hold it; the
// macro has to stand outside the namespace above.
Q_DECLARE_METATYPE(HelloReply::Action)

class HostbridgeTest : public QObject {
    Q_OBJECT
private slots:
    void theProgramsBridgeIsUsableThoughItsInitialiseAnswersZero()
    {
        Hostbridge bridge(KELVRA_BRIDGE_DIR);
        QVERIFY(bridge.isInitialized());
    }

    void unusableWithoutTheFileOrAnExport()
    {
        for (const QString& folder : {fake("missing"), fake("none")}) {
            Hostbridge bridge(folder);
            QVERIFY(!bridge.isInitialized());
            QVERIFY(!bridge.isWindowsHelloSupported());
            QVERIFY(!bridge.authenticate(false));
            QVERIFY(!bridge.getHelloKey("pem", false));
            QVERIFY(!bridge.windowsHelloActive());
        }
    }

    void consentPromptAnswersOnTheApplicationThread()
    {
        Hostbridge bridge(fake("full"));
        QVERIFY(bridge.isInitialized());
        // The counter runs on for as long as the library stays loaded, so the difference is what
        // counts: one text released for the one answer.
        const int released = releasedTexts();
        QSignalSpy active(&bridge, &Hostbridge::windowsHelloActiveChanged);
        QSignalSpy results(&bridge, &Hostbridge::windowsHelloResult);
        QVERIFY(bridge.authenticate(false));
        QCOMPARE(active.count(), 1);
        QTRY_COMPARE(results.count(), 1);
        QCOMPARE(results.at(0), (QVariantList{"Result_Unlocked", QString()}));
        QCOMPARE(releasedTexts(), released + 1);

        // With a protected secret the hello key is asked for instead.
        QVERIFY(bridge.getHelloKey("pem", true));
        QTRY_COMPARE(results.count(), 2);
        QCOMPARE(results.at(1), (QVariantList{"Result_Unlocked", "abc"}));
        // The flag stays set after a result, so the second request changes nothing and emits
        // nothing; it takes setWindowsHelloActive(false) to emit the second change.
        QCOMPARE(active.count(), 1);
        bridge.setWindowsHelloActive(false);
        QCOMPARE(active.count(), 2);
    }

    void aProtectedSecretAsksWithTheChannelsKeyAndTheTheme()
    {
        Hostbridge bridge(fake("full"));
        QSignalSpy results(&bridge, &Hostbridge::windowsHelloResult);
        // Without a source there is no key to ask with, so a protected secret is refused at once
        // and the active flag stays off.
        Hostbridge::setHelloKeyRequestSource(nullptr);
        QVERIFY(!bridge.authenticate(true));
        QVERIFY(!bridge.windowsHelloActive());
        // The source supplies both the key and the theme: its true comes out as 1 in lastDarkFlag.
        Hostbridge::setHelloKeyRequestSource([] { return Hostbridge::HelloKeyRequest{"pem", true}; });
        QVERIFY(bridge.authenticate(true));
        QVERIFY(bridge.windowsHelloActive());
        QTRY_COMPARE(results.count(), 1);
        QCOMPARE(results.at(0), (QVariantList{"Result_Unlocked", "abc"}));
        QCOMPARE(lastDarkFlag(), 1);
        Hostbridge::setHelloKeyRequestSource(nullptr);
    }

    void aHangingCallTimesOut()
    {
        Hostbridge bridge(fake("hang"));
        QVERIFY(bridge.isInitialized());
        bridge.setTimeouts(200ms, 1s);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!bridge.isWindowsHelloSupported());
        QVERIFY(!bridge.authenticate(false));
        // Both calls together must fit, so each has to give up by itself instead of waiting for
        // the library.
        QVERIFY(clock.elapsed() < 2000);
    }

    // A helper that sends its peer key and then nothing still ends in a failed prompt.
    void aSilenceAfterThePeerKeyTimesOut()
    {
        Hostbridge bridge(fake("full"));
        bridge.setTimeouts(1s, 300ms);
        QSignalSpy peer(&bridge, &Hostbridge::helloPeerKeyReceived);
        QSignalSpy results(&bridge, &Hostbridge::windowsHelloResult);
        QVERIFY(bridge.getHelloKey("mute", false));
        QTRY_COMPARE(peer.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 5000);
        QCOMPARE(results.at(0).at(0).toString(), QString("Result_Error"));
    }

    void helloReplies_data()
    {
        using A = HelloReply::Action;
        QTest::addColumn<QString>("reply");
        QTest::addColumn<A>("action");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("code");
        QTest::newRow("unlocked") << "102:abc" << A::Result << "Result_Unlocked"
                                  << "abc" << 0;
        QTest::newRow("unlocked, empty") << "102:" << A::Result << "Result_Unlocked"
                                         << "" << 0;
        // The colon decides: "102:" is a success with empty data, while a bare 102 is ignored. 402
        // below follows the same rule.
        QTest::newRow("102 alone") << "102" << A::None << ""
                                   << "" << 0;
        QTest::newRow("cancelled") << "101:UserCanceled" << A::Result << "Result_Cancelled"
                                   << "" << 0;
        // The match is case sensitive, so this counts as an error rather than a cancellation.
        QTest::newRow("cancelled, lower case") << "101:usercanceled" << A::Result << "Result_Error"
                                               << "" << 0;
        QTest::newRow("100 alone") << "100" << A::Result << "Result_Error"
                                   << "" << 0;
        QTest::newRow("secret") << "202:s3" << A::StoreSecret << ""
                                << "s3" << 202;
        QTest::newRow("signed") << "203:Signing_Success" << A::EnableBiometric << ""
                                << "" << 203;
        QTest::newRow("signing failed") << "203:Nope" << A::EnableFailed << ""
                                        << "" << 203;
        QTest::newRow("forget") << "300" << A::ForgetSecret << ""
                                << "" << 300;
        QTest::newRow("peer key") << "402:k" << A::PeerKey << ""
                                  << "k" << 402;
        QTest::newRow("402 alone") << "402" << A::None << ""
                                   << "" << 0;
        QTest::newRow("no number") << "abc" << A::None << ""
                                   << "" << 0;
        QTest::newRow("connection failed") << "_uwp_conn_failed" << A::Result << "Result_Error"
                                           << "" << 0;
        QTest::newRow("empty") << "" << A::None << ""
                               << "" << 0;
        QTest::newRow("out of range") << "512:x" << A::None << ""
                                      << "" << 0;
    }

    void helloReplies()
    {
        QFETCH(QString, reply);
        QFETCH(HelloReply::Action, action);
        QFETCH(QString, result);
        QFETCH(QString, data);
        QFETCH(int, code);
        const HelloReply parsed = parseHelloReply(reply);
        QCOMPARE(parsed.action, action);
        QCOMPARE(parsed.result, result);
        QCOMPARE(parsed.data, data);
        QCOMPARE(parsed.code, code);
    }

    void failedEnablingNamesTheCode()
    {
        Hostbridge bridge(fake("none"));
        QSignalSpy errors(&bridge, &Hostbridge::errorEnablingBiometric);
        // The bridge from "none" is not initialized, so handling a reply needs no usable library.
        // A bare 250 is enough to report a failure, with the number put into the message.
        bridge.handleHelloKeyResult("250");
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(),
                 QString("Something went wrong while enabling Windows Hello. Error code: 250"));
    }
};

QTEST_MAIN(HostbridgeTest)
#include "tst_Hostbridge.moc"
