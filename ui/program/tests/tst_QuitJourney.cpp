// The built program under X is started, unlocked and quit again and again, the
// ways a person quits it: Ctrl+Q, the menu's Exit, the window's close button (with
// the tray setting off) and a stop request (SIGTERM, SIGHUP, as at logout). Every run must
// end with code 0 and leave no crash report, and the item saved in the vault before
// is read back through the core afterwards.
#include "CoreConfigCommand.h"
#include "JourneyMain.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"

#include "shell/bridge/CommandProcessorUI.h"

#include "utils/SecureString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <functional>

namespace {

const char kPassword[] = "Copper-Meadow-Lantern-71";
const char kItemUuid[] = "5a1e0c3b-7d2f-4e8a-9b61-0c4d2e7f9a13";
const char kItemTitle[] = "Harbour Ledger \xC3\xA9\xE2\x82\xAC";

// The primary vault with one saved item, made in a child process.
int seedDataFolder(const QString& data)
{
    return seedPrimaryVaultWithLogin(data, kPassword, kItemUuid, QString::fromUtf8(kItemTitle));
}

} // namespace

class QuitJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    QString shots() const { return QStringLiteral(SCREENSHOT_DIR); }
    QString crashFolder() const { return program.path(".cache/Crashes"); }
    QStringList crashReports() const { return QDir(crashFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    // Starts the program on the seeded folder and unlocks it with the typed password.
    void startAndUnlock(const QString& shot)
    {
        JourneyStart::LockPage page;
        page.settleMs = 700;
        page.typeDelayMs = 8;
        // The main page slides in; a press during that lands elsewhere.
        page.settleAfterMs = 1000;
        const QString failed = JourneyStart::openUnlocked(program, kPassword, false, page);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        if (!shot.isEmpty())
            QVERIFY(ProgramUnderX::keep(shots(), shot));
    }

    // Exit is the last entry of the menu that the side bar's menu button opens.
    void exitFromTheMenu(bool keepShots)
    {
        const QRgb closed = program.windowShot().pixel(kExitEntry);
        QVERIFY(program.clickAt(kMenuButton));
        QTRY_VERIFY_WITH_TIMEOUT(program.windowShot().pixel(kExitEntry) != closed, 10000);
        QTest::qWait(300);
        if (keepShots)
            QVERIFY(ProgramUnderX::keep(shots(), "quit-menu-open", 300));
        QVERIFY(program.clickAt(kExitEntry));
    }

    void expectCleanExit(const QByteArray& how, int cycle)
    {
        const int code = program.exitCode(20000);
        if (code == ProgramUnderX::kStillRunning)
            ProgramUnderX::keep(shots(), "quit-still-running", 0);
        const QByteArray what = how + ", run " + QByteArray::number(cycle) + ": exit " + QByteArray::number(code) +
                                ", reports " + crashReports().join(' ').toUtf8() + "\n" + program.errorOutput();
        QVERIFY2(code == 0, what.constData());
        QVERIFY2(crashReports().isEmpty(), what.constData());
    }

    static const QPoint kMenuButton;
    static const QPoint kExitEntry;

private slots:
    void initTestCase()
    {
        const QString failed = JourneyStart::prepare(program, JourneyStart::onLastFolder(true));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void everyQuitEndsWithCodeZeroAndNoCrashReport()
    {
        struct Way {
            const char* name;
            std::function<void()> quit;
        };
        const std::vector<Way> ways{
            {"Ctrl+Q", [this] { QVERIFY(program.key("ctrl+q")); }},
            {"menu Exit", [this] { exitFromTheMenu(false); }},
            {"close button", [this] { QVERIFY(program.closeWindow()); }},
        };
        for (int cycle = 0; cycle < 20; ++cycle) {
            const Way& way = ways[cycle % ways.size()];
            startAndUnlock(cycle < 3 ? QString("quit-%1-unlocked").arg(cycle) : QString());
            if (QTest::currentTestFailed())
                return;
            if (cycle == 1) {
                exitFromTheMenu(true);
            } else {
                way.quit();
            }
            if (QTest::currentTestFailed())
                return;
            expectCleanExit(way.name, cycle);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A service's stop or a logout (SIGTERM), the end of the starting session (SIGHUP):
    // on the lock page right after the start, and unlocked.
    void aStopRequestEndsWithCodeZero()
    {
        for (const int signalNumber : {SIGTERM, SIGHUP}) {
            const QByteArray name = signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP";
            QVERIFY2(program.launch(), "the program showed no frame");
            QVERIFY(program.sendSignal(signalNumber));
            expectCleanExit(name + " on the lock page", 0);
            startAndUnlock(QString());
            QVERIFY(program.sendSignal(signalNumber));
            expectCleanExit(name + " unlocked", 1);
        }
    }

    void theSavedItemIsStillThere()
    {
        program.stop();
        const QString folder = program.path("check/");
        QVERIFY(QDir().mkpath(folder + "temp"));
        QVERIFY(QDir().mkpath(folder + "Vaults/primary"));
        QVERIFY(
            QFile::copy(program.data() + "/Vaults/primary/vault.kelvradb", folder + "Vaults/primary/vault.kelvradb"));
        QFile::copy(program.data() + "/Vaults/primary/vault.json", folder + "Vaults/primary/vault.json");
        CommandProcessorUI bridge;
        const QJsonObject configured = configureCore(bridge, folder);
        QVERIFY2(configured.value("success").toBool(), qPrintable(QJsonDocument(configured).toJson()));
        const QJsonObject opened = unlockPrimaryVault(bridge, kPassword);
        QVERIFY2(opened.value("success").toBool(), qPrintable(QJsonDocument(opened).toJson()));
        const QJsonObject read =
            bridge.sendCommand({{"type", "item"},
                                {"action", "get_item"},
                                {"vault_uuid", "primary"},
                                {"data", QJsonObject{{"uuid", kItemUuid}, {"vault_uuid", "primary"}}}});
        QVERIFY2(read.value("success").toBool(), qPrintable(QJsonDocument(read).toJson()));
        QCOMPARE(read.value("item").toObject().value("title").toString().toUtf8(), QByteArray(kItemTitle));
    }

    // A failed step leaves the program running; the next test starts it afresh.
    void cleanup() { program.stop(); }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

// Measured on the 1280x800 screen of the test (screenshot quit-menu-open): the menu
// button at the right of the side bar's foot and the Exit entry of the menu it opens.
const QPoint QuitJourneyTest::kMenuButton(317, 569);
const QPoint QuitJourneyTest::kExitEntry(340, 570);

int main(int argc, char** argv) { return JourneyMain::run<QuitJourneyTest>(argc, argv, seedDataFolder); }

#include "tst_QuitJourney.moc"
