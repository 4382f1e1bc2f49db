#include "assistant/extension/ExtensionHandler.h"
#include "shell/prefs/Preferences.h"

#include "extension/ExtensionServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

bool inRange(int port) { return port >= ExtensionHandler::kFirstPort && port <= ExtensionHandler::kLastPort; }

// The inode numbers of this process's open sockets ("socket:[inode]" links in /proc/self/fd).
std::set<std::string> ownSocketInodes()
{
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (!ec && target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// A listening socket of this process in the channel's range: its port, and its local address as
// the kernel's table writes it (hex; "0100007F" is 127.0.0.1).
struct Listening {
    int port = 0;
    std::string address;
};

// This process's listening sockets in the channel's range, from the kernel's tables of TCP
// sockets over IPv4 and IPv6: another program on the machine may hold a port of the range, so the
// channel's own port is not simply the first one that answers.
QList<Listening> ownListeningSockets()
{
    const std::set<std::string> inodes = ownSocketInodes();
    QList<Listening> found;
    for (const char* path : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        std::ifstream table(path);
        std::string line;
        std::getline(table, line); // the column names
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const size_t colon = local.find(':');
            const int port = QString::fromStdString(local.substr(colon + 1)).toInt(nullptr, 16);
            if (state == "0A" && inRange(port) && inodes.count(inode) > 0)
                found << Listening{port, local.substr(0, colon)};
        }
    }
    return found;
}

// The ports of the range that no other program holds now.
QList<int> freePorts()
{
    QList<int> free;
    for (int port = ExtensionHandler::kFirstPort; port <= ExtensionHandler::kLastPort; ++port) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port)))
            free << port;
    }
    return free;
}

bool answers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(2000);
}

} // namespace

class ExtensionHandlerTest : public QObject {
    Q_OBJECT
private slots:
    // The preference starts and stops the channel on the loopback address only, again and again,
    // on a port of its range that no other program holds.
    void preferenceSwitchesTheServer()
    {
        QTemporaryDir folder;
        Preferences preferences(folder.path());
        preferences.setEnableBrowserExtension(false);
        ExtensionHandler handler(&preferences);
        QVERIFY(ownListeningSockets().isEmpty());
        const QList<int> free = freePorts();
        if (free.isEmpty())
            QSKIP("every port from 10391 to 10395 is held by another program on this machine");
        if (free.first() != ExtensionHandler::kFirstPort)
            qInfo("ports from %d are held by another program; the channel should listen on %d",
                  ExtensionHandler::kFirstPort, free.first());
        for (int round = 0; round < 2; ++round) {
            preferences.setEnableBrowserExtension(true);
            QTRY_COMPARE_WITH_TIMEOUT(ownListeningSockets().size(), 1, 10000);
            const Listening socket = ownListeningSockets().first();
            // The port is one of the range; other tests' programs may take and give back ports of it
            // meanwhile, so which one was free when asked above does not bind the channel's choice.
            QVERIFY2(socket.port >= ExtensionHandler::kFirstPort && socket.port <= ExtensionHandler::kLastPort,
                     qPrintable(QString("listens on %1, outside its range").arg(socket.port)));
            QCOMPARE(QString::fromStdString(socket.address), QString("0100007F"));
            QVERIFY(answers(socket.port));
            // Not the IPv6 loopback address either.
            QTcpSocket v6;
            v6.connectToHost(QHostAddress::LocalHostIPv6, quint16(socket.port));
            QVERIFY(!v6.waitForConnected(500));
            preferences.setEnableBrowserExtension(false);
            QTRY_VERIFY_WITH_TIMEOUT(ownListeningSockets().isEmpty(), 10000);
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
