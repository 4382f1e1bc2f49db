// The built program under X shows an alert that its own core raised: the
// primary vault syncs to a folder that cannot be written, so the first sync
// after the typed unlock fails and the main window shows the sync error in its
// alert pop-up. The screenshot is kept for review.
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/portable/PortableSettings.h"

#include "settings/SecureSettings.h"
#include "utils/SecureString.h"
#include "vault/Vault.h"
#include "vault/VaultManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char kPassword[] = "Amber-Quarry-Violet-38";

bool xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }

QString xdotoolOutput(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(15000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Run in a child process, so that every file of the core is closed before the
// program opens the folder: a primary vault whose sync goes to a folder below
// a plain file, which no sync can create.
int seedDataFolder(const QString& data, const QString& blocked)
{
    CommandProcessorUI bridge;
    const QString root = data + "/";
    const QJsonObject config{{"root_path", root},
                             {"asset_path", root + "assets/"},
                             {"temp_path", root + "temp/"},
                             {"device_name", "Test device"},
                             {"template_path", root + "templates.json"},
                             {"logintemplate_path", root + "logintemplates.json"},
                             {"legacyicon_path", root + "legacy.json"},
                             {"net_config", QJsonObject()},
                             {"update_and_analytics_config", QJsonObject()}};
    if (!bridge.sendCommand({{"type", "master"}, {"action", "config"}, {"data", config}}).value("success").toBool())
        return 3;
    CommandProcessorUI::Secret password = Kelvra::makeSecureString(kPassword);
    const QJsonObject created = bridge.sendCommandWithSecret({{"type", "master"},
                                                              {"action", "create"},
                                                              {"vault_uuid", "primary"},
                                                              {"data", QJsonObject{{"vault_name", "Main"}}}},
                                                             password);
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
    QTemporaryDir root;
    std::unique_ptr<QProcess> program;
    QString window;

    QString appFolder() const { return root.filePath("Kelvra/App"); }
    QString data() const { return root.filePath("Data"); }

    QImage windowShot() const
    {
        const QString geometry = xdotoolOutput({"getwindowgeometry", "--shell", window});
        const auto value = [&geometry](const QString& key) {
            const int at = geometry.indexOf(key + "=");
            return at < 0 ? 0 : geometry.mid(at + key.size() + 1).section('\n', 0, 0).toInt();
        };
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, value("X"), value("Y"), value("WIDTH"), value("HEIGHT"))
            .toImage();
    }

    bool copyProgram()
    {
        QDir().mkpath(appFolder());
        for (const QFileInfo& file : QDir(QStringLiteral(KELVRA_PROGRAM_DIR)).entryInfoList(QDir::Files)) {
            const QString target = appFolder() + "/" + file.fileName();
            if (!QFile::copy(file.filePath(), target))
                return false;
            QFile::setPermissions(target, file.permissions());
        }
        return QFileInfo(appFolder() + "/KelvraPortable").isExecutable();
    }

    bool waitForFirstFrame()
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        while (clock.elapsed() < 60000 && program->state() != QProcess::NotRunning) {
            program->waitForReadyRead(200);
            out += program->readAllStandardOutput();
            if (out.contains("first-frame"))
                return true;
        }
        return false;
    }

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
        QVERIFY(root.isValid());
        QVERIFY(copyProgram());
        QVERIFY(QDir().mkpath(data()));
        QFile blocker(root.filePath("remote"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const int seeded = QProcess::execute(QCoreApplication::applicationFilePath(),
                                             {"--seed", data(), root.filePath("remote") + "/sync"});
        QCOMPARE(seeded, 0);
        QVERIFY(QFileInfo(data() + "/Vaults/primary/vault.kelvradb").size() > 0);
        PortableSettings used(appFolder());
        used.addRecentPath(data());

        QVERIFY(QDir().mkpath(root.filePath("run")));
        QFile::setPermissions(root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
        environment.insert("KELVRA_REPORT_FIRST_FRAME", "1");
        program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::SeparateChannels);
        program->start(appFolder() + "/KelvraPortable", QStringList());
        // Start-up asks for the data location; a double click on the recent folder opens it.
        const QString chooser =
            xdotoolOutput({"search", "--sync", "--onlyvisible", "--name", "^KelvraPortable$"}).section('\n', 0, 0);
        QVERIFY2(!chooser.isEmpty(), "no data-location chooser");
        QVERIFY(xdotool({"mousemove", "--window", chooser, "120", "94", "click", "--repeat", "2", "1"}));
        QVERIFY2(waitForFirstFrame(), "the program showed no frame");
        window = xdotoolOutput({"search", "--sync", "--onlyvisible", "--name", "^Kelvra$"}).section('\n', 0, 0);
        QVERIFY2(!window.isEmpty(), "no visible window named Kelvra");
        QVERIFY(xdotool({"windowfocus", "--sync", window}));
    }

    void theFailedSyncShowsAsAnAlert()
    {
        QTest::qWait(2000);
        const QImage locked = windowShot();
        // The password field sits in the middle of the lock page.
        QVERIFY(xdotool({"mousemove", "--window", window, QString::number(locked.width() / 2),
                         QString::number(locked.height() * 45 / 100), "click", "1"}));
        QVERIFY(xdotool({"windowfocus", "--sync", window}));
        xdotool({"type", "--delay", "40", kPassword});
        xdotool({"key", "Return"});
        // The lock page fills the window with one colour; the main page has a side bar of another.
        const QPoint probe(20, 80);
        QTRY_VERIFY_WITH_TIMEOUT(windowShot().pixel(probe) != locked.pixel(probe), 60000);
        QTest::qWait(2000);
        const QImage unlocked = windowShot();
        // The sync starts seconds after the unlock and fails at once.
        QImage alerted;
        QTRY_VERIFY_WITH_TIMEOUT((alerted = windowShot(), cornerChange(unlocked, alerted) > 0.02), 40000);
        QTest::qWait(1500);
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral(SCREENSHOT_DIR "/program-alert-sync-error.png")));
        QCOMPARE(program->state(), QProcess::Running);
    }

    void cleanupTestCase()
    {
        if (program && program->state() != QProcess::NotRunning) {
            program->terminate();
            if (!program->waitForFinished(15000)) {
                program->kill();
                program->waitForFinished(5000);
            }
        }
        if (program)
            std::fprintf(stderr, "PROGRAM STDERR:\n%s\n", program->readAllStandardError().constData());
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
