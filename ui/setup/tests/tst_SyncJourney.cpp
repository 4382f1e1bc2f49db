// The built program under X as a person sets up sync: the primary vault's own page, "Set up
// Sync", "Folder Sync" and a folder typed into the folder dialog. The vault file appears in that
// folder, and the vault it holds is read through the core and compared byte for byte. Each
// step's screenshot is kept for review.
#include "CoreConfigCommand.h"
#include "ProgramUnderX.h"
#include "WindowDriver.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/portable/PortableSettings.h"
#include "utils/SecureString.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

const char kPassword[] = "Harbor-Quilt-Violet-38";
const char kItemUuid[] = "4e8d2c17-9a3b-4f60-b1d5-7c2e9f0a6b83";
const char kItemTitle[] = "Tidewater \u00dcbersicht \"Sync\"";

// For a child process, so that this process's core stays on its own folder: the vault of a data
// folder whose program has ended, opened by the core in a copy at `check`; its items' uuids and
// titles written to `out` as JSON. 0 when done, else the step that failed.
int writeTitles(const QString& data, const QString& check, const QString& out)
{
    QDir().mkpath(check + "temp");
    QDir().mkpath(check + "Vaults/primary");
    for (const char* name : {"vault.kelvradb", "vault.json"})
        QFile::copy(data + "/Vaults/primary/" + name, check + "Vaults/primary/" + name);
    CommandProcessorUI bridge;
    if (!configureCore(bridge, check).value("success").toBool())
        return 3;
    if (!unlockPrimaryVault(bridge, kPassword).value("success").toBool())
        return 4;
    QJsonObject titles;
    const QJsonObject listed = bridge.sendCommand({{"type", "item"}, {"action", "list"}, {"data", QJsonObject()}});
    for (const QJsonValue& item : listed.value("items").toArray())
        titles.insert(item.toObject().value("uuid").toString(), item.toObject().value("title"));
    QFile file(out);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(titles).toJson()) > 0 ? 0 : 5;
}

} // namespace

class SyncJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ProgramUnderX second{QStringLiteral(KELVRA_PROGRAM_DIR)};
    int shot = 0;

    QString remote() const { return program.path("remote"); }
    QString remoteFile() const { return remote() + "/Kelvra/vault.kelvradbsync"; }

    void screenshot(const QString& name, int waitMs = 1200)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                    QString("sync-%1-%2").arg(++shot, 2, 10, QChar('0')).arg(name), waitMs));
    }
    void click(const QPoint& point, int settleMs = 900, ProgramUnderX* on = nullptr)
    {
        QVERIFY((on ? on : &program)->clickAt(point));
        QTest::qWait(settleMs);
    }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }

    // Settings, Vaults, the primary vault, "Set up Sync", "Folder Sync" and the shared folder typed
    // into the folder dialog (screenshots sync-02 to sync-06).
    void setUpFolderSync(ProgramUnderX& on, const QString& prefix)
    {
        QVERIFY(on.focus());
        press("ctrl+comma");
        screenshot(prefix + "settings");
        click(QPoint(180, 27), 900, &on); // the Vaults tab
        screenshot(prefix + "vaults");
        click(QPoint(99, 130), 900, &on); // the primary vault's row
        screenshot(prefix + "vault-page");
        click(QPoint(75, 394), 900, &on); // "Set up Sync"
        screenshot(prefix + "set-up-sync");
        click(QPoint(111, 420), 2000, &on); // "Folder Sync": the folder dialog opens with the focus
        QVERIFY(on.type(remote(), 20));
        screenshot(prefix + "folder-typed", 500);
        press("Return");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(program.prepare());
        const int seeded = QProcess::execute(QCoreApplication::applicationFilePath(), {"--seed", program.data()});
        QCOMPARE(seeded, 0);
        QVERIFY(QDir().mkpath(remote()));
        PortableSettings(program.appFolder()).setLastAccessedPath(program.data());
        QVERIFY2(program.launch(), "the program showed no frame");
        QVERIFY2(program.findMainWindow(), "no visible window named Kelvra");
        QTest::qWait(700);
        const QImage locked = program.windowShot();
        click(QPoint(locked.width() / 2, locked.height() * 45 / 100), 300);
        QVERIFY(program.focus());
        QVERIFY(program.type(QString::fromLatin1(kPassword), 8));
        press("Return");
        QTest::qWait(2500);
        screenshot("unlocked");
    }

    void thePrimaryVaultSyncsToAFolderFromItsPage()
    {
        setUpFolderSync(program, "");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(remoteFile()).size() > 0, 30000);
        screenshot("folder-synced", 2500);
    }

    // What went to the folder is this vault: restored from it by the core into a folder of its
    // own, it opens with the master password and holds the login, its title byte for byte.
    void theFolderHoldsTheVault()
    {
        program.stop();
        const QString folder = program.path("check/");
        QVERIFY(QDir().mkpath(folder + "temp"));
        CommandProcessorUI bridge;
        QVERIFY(configureCore(bridge, folder).value("success").toBool());
        const QString restorePath = folder + "temp/restore/";
        const QJsonObject account{{"auth_result_url", remote() + "/"}};
        const QJsonObject asked = bridge.sendCloudCommand(
            {{"type", "restore"},
             {"action", "check_vault"},
             {"data", QJsonObject{{"cloud_id", 8}, {"userinfo", account}, {"restore_path", restorePath}}}});
        QVERIFY2(asked.value("success").toBool(), qPrintable(QJsonDocument(asked).toJson()));
        const auto restore = [&] {
            CommandProcessorUI::Secret secret = Kelvra::makeSecureString(kPassword);
            return bridge.sendCommandWithSecret(
                {{"type", "master"},
                 {"action", "validate_restore_vault"},
                 {"data", QJsonObject{{"path", restorePath}, {"vault_name", ""}, {"save_mp_as_item", false}}}},
                secret);
        };
        // The download runs on the core's own thread; the vault's files come last.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(restorePath + "vault.json").size() > 0, 30000);
        const QJsonObject restored = restore();
        QVERIFY2(restored.value("success").toBool(), qPrintable(QJsonDocument(restored).toJson()));
        const QJsonObject listed = bridge.sendCommand({{"type", "item"}, {"action", "list"}, {"data", QJsonObject()}});
        const QJsonArray items = listed.value("items").toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).toObject().value("uuid").toString(), QString(kItemUuid));
        QCOMPARE(items.at(0).toObject().value("title").toString().toUtf8(), QByteArray(kItemTitle));
    }

    // A second data folder: a new user there makes a vault with the same master password, closes
    // the quick set-up and syncs with the same folder. The first device's login arrives.
    void aSecondDataFolderTakesTheVaultFromTheFolder()
    {
        QVERIFY(second.prepare());
        QVERIFY2(second.start(), "no data-location chooser");
        QVERIFY2(second.openRecentFolder(), "the program showed no frame");
        QVERIFY2(second.findMainWindow(), "no visible window named Kelvra");
        screenshot("second-welcome");
        press("Return"); // "I am a New User" holds the focus
        QTest::qWait(1500);
        QVERIFY(second.type(QString::fromLatin1(kPassword), 8));
        press("Return");
        QTest::qWait(1500);
        QVERIFY(second.type(QString::fromLatin1(kPassword), 8));
        press("Return");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(second.data() + "/Vaults/primary/vault.kelvradb").size() > 0, 30000);
        screenshot("second-quick-setup", 2500);
        press("Escape");
        setUpFolderSync(second, "second-");
        QTest::qWait(5000);
        screenshot("second-synced", 1000);
        second.stop();
        const QString listing = second.path("titles.json");
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {"--titles", second.data(), second.path("check/"), listing}),
                 0);
        QFile file(listing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject titles = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(titles.value(kItemUuid).toString().toUtf8(), QByteArray(kItemTitle));
    }

    void cleanupTestCase()
    {
        program.stop();
        second.stop();
        std::fprintf(stderr, "PROGRAM STDERR:\n%s\n%s\n", program.errorOutput().constData(),
                     second.errorOutput().constData());
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seedPrimaryVaultWithLogin(QString::fromLocal8Bit(argv[2]), kPassword, kItemUuid,
                                         QString::fromUtf8(kItemTitle));
    }
    if (argc == 5 && std::strcmp(argv[1], "--titles") == 0) {
        QCoreApplication app(argc, argv);
        return writeTitles(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    }
    QGuiApplication app(argc, argv);
    SyncJourneyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SyncJourney.moc"
