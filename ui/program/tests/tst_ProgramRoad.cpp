// The built program under X as a person meets it: the first start on a chosen data folder,
// the first vault made with the keyboard, locking and unlocking with the typed password.
// The vault it made is then opened by the core with that password, and each step's
// screenshot is kept for review.
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/portable/PortableSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const char kPassword[] = "Quiet-Lantern-Orbit-52";

bool xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }

// Output of one xdotool call, for the commands that answer with a window.
QString xdotoolOutput(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(15000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void typeText(const QString& text) { xdotool({"type", "--delay", "40", text}); }
void press(const QString& key) { xdotool({"key", key}); }

} // namespace

class ProgramRoadTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root;
    std::unique_ptr<QProcess> program;
    QString window;

    QString appFolder() const { return root.filePath("Kelvra/App"); }
    QString data() const { return root.filePath("Data"); }
    QString vaultFile() const { return data() + "/Vaults/primary/vault.kelvradb"; }

    // The lock page fills the window with one colour; the main page has a
    // side bar of another.
    QRgb windowCornerColour() const
    {
        const QString geometry = xdotoolOutput({"getwindowgeometry", "--shell", window});
        const auto value = [&geometry](const QString& key) {
            const int at = geometry.indexOf(key + "=");
            return at < 0 ? 0 : geometry.mid(at + key.size() + 1).section('\n', 0, 0).toInt();
        };
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return shot.pixel(value("X") + 20, value("Y") + 80);
    }

    // The wait lets animations and asynchronous loaders settle.
    void screenshot(const QString& name, int waitMs = 1500)
    {
        QTest::qWait(waitMs);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name)));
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

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY(copyProgram());
        QVERIFY(QDir().mkpath(data()));
        QVERIFY(QDir().mkpath(root.filePath("run")));
        QFile::setPermissions(root.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A folder used before but holding no vault yet: start-up asks for the data location.
        PortableSettings used(appFolder());
        used.addRecentPath(data());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
        environment.insert("KELVRA_REPORT_FIRST_FRAME", "1");
        program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::SeparateChannels);
        program->start(appFolder() + "/KelvraPortable", QStringList());
        const QString chooser =
            xdotoolOutput({"search", "--sync", "--onlyvisible", "--name", "^KelvraPortable$"}).section('\n', 0, 0);
        QVERIFY2(!chooser.isEmpty(), "no data-location chooser");
        screenshot("road-0-data-location");
        // A double click on the recent folder's row opens it.
        QVERIFY(xdotool({"mousemove", "--window", chooser, "120", "94", "click", "--repeat", "2", "1"}));
        QVERIFY2(waitForFirstFrame(), "the program showed no frame");
        window = xdotoolOutput({"search", "--sync", "--onlyvisible", "--name", "^Kelvra$"}).section('\n', 0, 0);
        QVERIFY2(!window.isEmpty(), "no visible window named Kelvra");
        QVERIFY(xdotool({"windowfocus", "--sync", window}));
    }

    void theFirstVaultIsMadeWithTheKeyboard()
    {
        screenshot("road-1-welcome");
        press("Return"); // "I am a New User" holds the focus
        QTest::qWait(1500);
        typeText(kPassword);
        screenshot("road-2-master-password");
        press("Return");
        QTest::qWait(1500);
        typeText(kPassword);
        screenshot("road-3-verify");
        press("Return");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(vaultFile()).size() > 0, 30000);
        screenshot("road-4-vault-made");
    }

    void lockingAndUnlockingWithTheTypedPassword()
    {
        QVERIFY(xdotool({"windowfocus", "--sync", window}));
        press("ctrl+l");
        screenshot("road-5-locked");
        const QRgb lockScreen = windowCornerColour();
        typeText("not the password");
        screenshot("road-6a-wrong-typed");
        press("Return");
        // The refusal shows for a second only.
        screenshot("road-6-wrong-password", 700);
        QCOMPARE(windowCornerColour(), lockScreen);
        // Keys typed while the refusal shows go nowhere.
        QTest::qWait(1500);
        // The field keeps the wrong text selected or clears it; either way it is replaced.
        press("ctrl+a");
        press("BackSpace");
        typeText(kPassword);
        screenshot("road-6b-right-typed");
        press("Return");
        // The key derivation is slow on a loaded machine: wait for the lock page to leave.
        QTRY_VERIFY_WITH_TIMEOUT(windowCornerColour() != lockScreen, 60000);
        screenshot("road-7-unlocked");
        QCOMPARE(program->state(), QProcess::Running);
    }

    // Ctrl+G opens the password generator over the main page with a first passphrase.
    void theGeneratorOpensFromTheMainWindow()
    {
        QVERIFY(xdotool({"windowfocus", "--sync", window}));
        press("ctrl+g");
        screenshot("road-8-generator", 2500);
        press("Escape");
        QCOMPARE(program->state(), QProcess::Running);
    }

    void theCoreOpensTheVaultWithThatPassword()
    {
        program->terminate();
        if (!program->waitForFinished(15000)) {
            program->kill();
            program->waitForFinished(5000);
        }
        const QString folder = root.filePath("check/");
        QVERIFY(QDir().mkpath(folder + "temp"));
        QVERIFY(QDir().mkpath(folder + "Vaults/primary"));
        QVERIFY(QFile::copy(vaultFile(), folder + "Vaults/primary/vault.kelvradb"));
        QFile::copy(data() + "/Vaults/primary/vault.json", folder + "Vaults/primary/vault.json");
        CommandProcessorUI bridge;
        const QJsonObject config{{"root_path", folder},
                                 {"asset_path", folder + "assets/"},
                                 {"temp_path", folder + "temp/"},
                                 {"device_name", "Test device"},
                                 {"template_path", folder + "templates.json"},
                                 {"logintemplate_path", folder + "logintemplates.json"},
                                 {"legacyicon_path", folder + "legacy.json"},
                                 {"net_config", QJsonObject()},
                                 {"update_and_analytics_config", QJsonObject()}};
        const QJsonObject configured = bridge.sendCommand({{"type", "master"}, {"action", "config"}, {"data", config}});
        QVERIFY2(configured.value("success").toBool(), qPrintable(QJsonDocument(configured).toJson()));
        const auto unlock = [&bridge](const char* password) {
            CommandProcessorUI::Secret secret = Kelvra::makeSecureString(password);
            return bridge.sendCommandWithSecret(
                {{"type", "master"}, {"action", "unlock_password"}, {"data", QJsonObject()}}, secret);
        };
        QVERIFY(!unlock("not the password").value("success").toBool());
        const QJsonObject opened = unlock(kPassword);
        QVERIFY2(opened.value("success").toBool(), qPrintable(QJsonDocument(opened).toJson()));
    }

    void cleanupTestCase()
    {
        if (program)
            fprintf(stderr, "PROGRAM STDERR:\n%s\n", program->readAllStandardError().constData());
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(5000);
        }
    }
};

QTEST_MAIN(ProgramRoadTest)
#include "tst_ProgramRoad.moc"
