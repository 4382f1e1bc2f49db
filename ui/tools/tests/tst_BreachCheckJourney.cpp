// The built program under X checks passwords against a breach range service that this test
// serves on 127.0.0.1: one password from its field's menu on the item page, then the whole
// vault from that check's "Check All" page. The vault is then read through the core: the
// breached field is marked, and every password has been checked.
#include "ScreenText.h"
#include "ToolsJourney.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

const char kPassword[] = "Harbor-Lantern-Quiet-52";
const QString kBreached = QStringLiteral("sunshine \u20ac\u00fc 1");
const QString kSafe = QStringLiteral(" \"Unheard\"\tof-8841 ");

QByteArray sha1(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
}

// The range service: for any prefix, the suffix of the breached password with its count,
// among padding lines of count 0 as the public service sends them.
class FakeRangeService : public QObject {
public:
    bool listen()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return server_.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QString("http://127.0.0.1:%1").arg(server_.serverPort()); }
    const QStringList& prefixes() const { return prefixes_; }

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QByteArray path = request.split(' ').value(1);
        pending_.remove(socket);
        QByteArray body;
        if (path.startsWith("/range/")) {
            const QByteArray prefix = path.mid(7);
            prefixes_ << QString::fromLatin1(prefix);
            body = "0018A45C4D1DEF81644B54AB7F969B88D65:0\r\n";
            if (sha1(kBreached).startsWith(prefix.toUpper()))
                body += sha1(kBreached).mid(5) + ":42\r\n";
            body += "00D4F6E8FA6EECAD2A3AA415EEC418D38EC:0";
        }
        socket->write(QByteArray(body.isEmpty() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                      "Content-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QStringList prefixes_;
};

// Two logins, one with a breached password.
int seed(const QString& data)
{
    return ToolsJourney::seedVault(data, kPassword, [](const CommandProcessorUI& bridge) {
        return QList<QJsonObject>{
            ToolsJourney::loginRecord(bridge, "7d3c5a90-1b2e-4f6a-9c8d-0e1f2a3b4c5d", "Breached login", "ann",
                                      kBreached),
            ToolsJourney::loginRecord(bridge, "8e4d6ba1-2c3f-4a7b-8d9e-1f2a3b4c5d6e", "Safe login", "bob", kSafe)};
    });
}

} // namespace

class BreachCheckJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    FakeRangeService service;
    ToolsJourney::Shots shots{"breach"};
    static constexpr int kButtonThreshold = 150;

    void screenshot(const QString& name, int waitMs = 1200) { QVERIFY(shots.take(name, waitMs)); }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    void click(const QPoint& point) { QVERIFY(program.clickAt(point)); }

    // Where the phrase stands in the window (within the area, when one is given), read as a
    // person reads it; waits a while, as a menu or page shows after a moment. Every other try
    // reads a black and white picture: type on the buttons' grey is misread otherwise.
    QRect seek(const QString& phrase, const QRect& area = {})
    {
        QString read;
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QImage window = program.windowShot();
            const QRect within = area.isEmpty() ? window.rect() : area & window.rect();
            const ScreenText text(window.copy(within), program.path(""), attempt % 2 ? kButtonThreshold : 0);
            const QRect found = text.find(phrase);
            if (!found.isEmpty())
                return found.translated(within.topLeft());
            read = text.text();
            QTest::qWait(300);
        }
        qWarning().noquote() << "no" << phrase << "in:" << read;
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(service.listen());
        // The program's breach checks go to this test's service.
        qputenv("KELVRA_LOOPBACK_RANGE_SERVICE", service.base().toLatin1());
        const QString failed = JourneyStart::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        screenshot("unlocked", 1500);
    }

    // The password's menu on the item page offers the check; it asks the service for the
    // hash's first five characters alone and tells what it found.
    void onePasswordFromItsMenu()
    {
        QVERIFY(program.focus());
        const QRect row = seek("Breached login");
        QVERIFY2(!row.isEmpty(), "no list row for the breached login");
        click(row.center());
        screenshot("found", 1500);
        // Alert boxes over the title move the values down, and the list has a Password
        // category: the field is found below the user name, in the page's value column.
        const QRect userName = seek("Username");
        QVERIFY2(!userName.isEmpty(), "the item page shows no user name");
        const QImage page = program.windowShot();
        const QRect values(userName.left() - 4, userName.top() - 4, page.width() - userName.left() + 4,
                           page.height() - userName.top() + 4);
        const QRect userValue = seek("ann", values);
        QVERIFY2(!userValue.isEmpty(), "the item page shows no user name value");
        const QRect password = seek("Password", values.adjusted(0, userName.height() + 8, 0, 0));
        QVERIFY2(!password.isEmpty(), "the item page shows no password");
        QVERIFY(program.rightClickAt(QPoint(userValue.left() + 8, password.center().y())));
        screenshot("password-menu", 600);
        const QRect entry = seek("Check If Compromised");
        QVERIFY2(!entry.isEmpty(), "the password's menu offers no check");
        click(entry.center());
        screenshot("check-opened", 1200);
        const QRect proceed = seek("Continue");
        QVERIFY2(!proceed.isEmpty(), "the check offers no Continue");
        click(proceed.center());
        screenshot("checking", 300);
        QTRY_COMPARE_WITH_TIMEOUT(service.prefixes().size(), 1, 20000);
        QCOMPARE(service.prefixes().first(), QString::fromLatin1(sha1(kBreached).left(5).toLower()));
        screenshot("one-found", 1500);
        QVERIFY2(!seek("found 42 times").isEmpty(), "the check does not tell how often the password was found");
        // Only those five characters left the program.
        QCOMPARE(service.prefixes().first().size(), 5);
    }

    // "Check All" goes on to the vault's page, which counts the password checked a moment ago;
    // its Continue checks the other one, and Done ends on the list of compromised items.
    void theVaultFromCheckAll()
    {
        const QRect checkAll = seek("Check All");
        QVERIFY2(!checkAll.isEmpty(), "the result offers no Check All");
        click(checkAll.center());
        // The vault's page is told from the one-password page by its own button.
        QVERIFY2(!seek("Scan All Passwords").isEmpty(), "Check All did not open the vault's check");
        screenshot("check-all", 1500);
        const QRect proceed = seek("Continue");
        QVERIFY2(!proceed.isEmpty(), "the vault's check offers no Continue");
        click(proceed.center());
        QTRY_COMPARE_WITH_TIMEOUT(service.prefixes().size(), 2, 3000);
        QCOMPARE(service.prefixes().last(), QString::fromLatin1(sha1(kSafe).left(5).toLower()));
        screenshot("all-checked", 1500);
        const QRect done = seek("Done");
        QVERIFY2(!done.isEmpty(), "the vault's check offers no Done");
        click(done.center());
        screenshot("compromised-list", 1500);
    }

    void theVaultHoldsTheResults()
    {
        program.stop();
        ToolsJourney::VaultReader vault;
        QVERIFY(vault.open(program, kPassword));
        const QHash<QString, QString> items = vault.items();
        QCOMPARE(items.size(), 2);
        const QJsonObject breached = vault.command(
            "audit", "get_audit_status", {{"uuid", items.value("Breached login")}, {"vault_uuid", "primary"}});
        QVERIFY2(breached.value("isPwned").toBool(), qPrintable(QJsonDocument(breached).toJson()));
        const QJsonObject safe = vault.command("audit", "get_audit_status",
                                               {{"uuid", items.value("Safe login")}, {"vault_uuid", "primary"}});
        QVERIFY2(!safe.value("isPwned").toBool(), qPrintable(QJsonDocument(safe).toJson()));
        const QJsonObject status = vault.command("audit", "get_pwned_status", {{"vault_uuid", "primary"}});
        QVERIFY2(status.value("isCheckedOnce").toBool(), qPrintable(QJsonDocument(status).toJson()));
        QCOMPARE(status.value("totalCount").toInt(), 2);
        QCOMPARE(status.value("toCheckCount").toInt(), 0);
        QCOMPARE(status.value("pwnedCount").toInt(), 1);
        // The stored passwords are as they were.
        for (const QString& title : {QString("Breached login"), QString("Safe login")}) {
            const QJsonArray fields = vault.item(items.value(title)).value("fields").toArray();
            QString password;
            for (const QJsonValue& field : fields)
                if (field.toObject().value("type").toString() == "password")
                    password = vault.plain(field.toObject().value("value"));
            QCOMPARE(password, title.startsWith("Breached") ? kBreached : kSafe);
        }
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv) { return JourneyMain::run<BreachCheckJourneyTest>(argc, argv, seed); }

#include "tst_BreachCheckJourney.moc"
