// The built program under X shows an alert that its own core raised: the
// primary vault syncs to a folder that cannot be written, so the first sync
// after the typed unlock fails and the main window shows the sync error in its
// alert pop-up. The screenshot is kept for review.
#include "CoreConfigCommand.h"
#include "ProgramUnderX.h"

#include "shell/bridge/CommandProcessorUI.h"

#include "settings/SecureSettings.h"
#include "utils/SecureString.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

const char kPassword[] = "Amber-Quarry-Violet-38";

// Run in a child process, so that every file of the core is closed before the
// program opens the folder: a primary vault whose sync goes to a folder below
// a plain file, which no sync can create.
int seedDataFolder(const QString& data, const QString& blocked)
{
    CommandProcessorUI bridge;
    if (!configureCore(bridge, data + "/").value("success").toBool())
        return 3;
    const QJsonObject created = createPrimaryVault(bridge, kPassword);
    if (!created.value("success").toBool())
        return 4;
    const auto primary = Kelvra::VaultManager::instance().getPrimaryVault();
    if (!primary)
        return 5;
    const std::string account =
        QJsonDocument(QJsonObject{{"auth_result_url", blocked}}).toJson(QJsonDocument::Compact).toStdString();
    auto& settings = Kelvra::SecureSettings::instance();
    // 8 is the folder remote.
    if (!settings.setVaultUserInfo(*Kelvra::makeSecureString(account.c_str()), primary->getUUID()) ||
        !settings.setIntForKey("sync_enabled", 8, primary->getUUID()))
        return 6;
    return 0;
}

} // namespace

class AlertInProgramTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};

    // The share of pixels that differ in the window's bottom right corner,
    // where the main window places a small alert.
    static double cornerChange(const QImage& before, const QImage& after)
    {
        if (before.size() != after.size() || before.isNull())
            return 1.0;
        const int width = before.width() / 2;
        const int height = before.height() / 3;
        int changed = 0;
        for (int y = before.height() - height; y < before.height(); ++y)
            for (int x = before.width() - width; x < before.width(); ++x)
                changed += before.pixel(x, y) != after.pixel(x, y);
        return double(changed) / (width * height);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(program.prepare());
        QFile blocker(program.path("remote"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const int seeded = QProcess::execute(QCoreApplication::applicationFilePath(),
                                             {"--seed", program.data(), program.path("remote") + "/sync"});
        QCOMPARE(seeded, 0);
        QVERIFY(QFileInfo(program.data() + "/Vaults/primary/vault.kelvradb").size() > 0);

        QVERIFY2(program.start(), "no data-location chooser");
        QVERIFY2(program.openRecentFolder(), "the program showed no frame");
        QVERIFY2(program.findMainWindow(), "no visible window named Kelvra");
    }

    void theFailedSyncShowsAsAnAlert()
    {
        QTest::qWait(2000);
        const QImage locked = program.windowShot();
        // The password field sits in the middle of the lock page.
        QVERIFY(program.clickAt(QPoint(locked.width() / 2, locked.height() * 45 / 100)));
        QVERIFY(program.focus());
        program.type(kPassword);
        program.key("Return");
        // The lock page fills the window with one colour; the main page has a side bar of another.
        const QPoint probe(20, 80);
        QTRY_VERIFY_WITH_TIMEOUT(program.windowShot().pixel(probe) != locked.pixel(probe), 60000);
        QTest::qWait(2000);
        const QImage unlocked = program.windowShot();
        // The sync starts seconds after the unlock and fails at once.
        QImage alerted;
        QTRY_VERIFY_WITH_TIMEOUT((alerted = program.windowShot(), cornerChange(unlocked, alerted) > 0.02), 40000);
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR), "program-alert-sync-error"));
        QVERIFY(program.isRunning());
    }

    void cleanupTestCase()
    {
        program.stop();
        std::fprintf(stderr, "PROGRAM STDERR:\n%s\n", program.errorOutput().constData());
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seedDataFolder(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QGuiApplication app(argc, argv);
    AlertInProgramTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AlertInProgram.moc"
