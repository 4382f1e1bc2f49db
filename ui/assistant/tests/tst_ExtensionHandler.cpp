#include "assistant/extension/ExtensionHandler.h"
#include "shell/prefs/Preferences.h"

#include "extension/ExtensionServer.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The first port of the channel's range that takes a connection on 127.0.0.1; 0 for none.
int listeningPort()
{
    for (int port = ExtensionHandler::kFirstPort; port <= ExtensionHandler::kLastPort; ++port) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(500))
            return port;
    }
    return 0;
}

} // namespace

class ExtensionHandlerTest : public QObject {
    Q_OBJECT
private slots:
    // The preference starts and stops the channel on the loopback address, again and again.
    void preferenceSwitchesTheServer()
    {
        QTemporaryDir folder;
        Preferences preferences(folder.path());
        preferences.setEnableBrowserExtension(false);
        ExtensionHandler handler(&preferences);
        QCOMPARE(listeningPort(), 0);
        for (int round = 0; round < 2; ++round) {
            preferences.setEnableBrowserExtension(true);
            QTRY_VERIFY_WITH_TIMEOUT(listeningPort() != 0, 10000);
            // The loopback address alone: not the IPv6 one, nor any other of the machine.
            QTcpSocket v6;
            v6.connectToHost(QHostAddress::LocalHostIPv6, quint16(listeningPort()));
            QVERIFY(!v6.waitForConnected(500));
            preferences.setEnableBrowserExtension(false);
            QTRY_COMPARE_WITH_TIMEOUT(listeningPort(), 0, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(Kelvra::ExtensionServer::getInstance().listenerCount(), size_t(0), 10000);
        }
    }

    void startAddressWhileSwitchedOff_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reported");
        QTest::newRow("off") << false << "kelvrastart://open" << true;
        QTest::newRow("on") << true << "kelvrastart://open" << false;
        QTest::newRow("capitals") << false << "KELVRASTART://open" << false;
        QTest::newRow("other") << false << "showassistant" << false;
    }

    void startAddressWhileSwitchedOff()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, message);
        QFETCH(bool, reported);
        QTemporaryDir folder;
        Preferences preferences(folder.path());
        preferences.setEnableBrowserExtension(enabled);
        ExtensionHandler withPreferences(&preferences);
        QSignalSpy knocked(&withPreferences, &ExtensionHandler::browserConnectingOnDisabledExtention);
        QSignalSpy changed(&withPreferences, &ExtensionHandler::openFromExtentionChanged);
        withPreferences.handleMessageReceivedFromURIScheme(message);
        QCOMPARE(knocked.count(), reported ? 1 : 0);
        QCOMPARE(withPreferences.openFromExtention(), reported);
        QCOMPARE(changed.count(), 0);
        if (enabled)
            withPreferences.handleExtensionEnabledChanged(false);
    }

    void unknownClientHasNoDescription()
    {
        ExtensionHandler handler(nullptr);
        QVERIFY(handler.getClientInfo("no-such-connection").isEmpty());
        QVERIFY(handler.getClientInfo(QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ExtensionHandlerTest)
#include "tst_ExtensionHandler.moc"
