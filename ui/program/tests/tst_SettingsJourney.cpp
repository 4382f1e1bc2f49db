// The built program under X as a person changes the master password through
// Settings: the old password is refused and the new one unlocks; then a key file
// is generated on the same page, and the vault opens only with it. At the end the
// vault is opened through the core with what the window was given. Controls are
// found by the text the window shows.
#include "CoreConfigCommand.h"
#include "ProgramUnderX.h"
#include "ScreenText.h"
#include "WindowDriver.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/portable/PortableSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstring>

// Fails the test function with what the window showed instead.
#define EXPECT_TEXT(text)                                                                                              \
    do {                                                                                                               \
        QString seen;                                                                                                  \
        QVERIFY2(shows(text, seen), qPrintable(QString(text) + " not in: " + seen));                                   \
    } while (false)

namespace {

const char kFirstPassword[] = "Copper-Meadow-Lantern-71";
const char kSecondPassword[] = "Quartz Harbour 5 Violet";
const char kThirdPassword[] = "Ember-Thistle-Orchard-28";
const char kItemUuid[] = "3d8e61f2-9a4c-4b07-8e15-c2f7a09b6d53";
const char kItemTitle[] = "Harbour Gate";

int seedDataFolder(const QString& data)
{
    return seedPrimaryVaultWithLogin(data, kFirstPassword, kItemUuid, QString::fromUtf8(kItemTitle));
}

} // namespace

class SettingsJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    QString shots() const { return QStringLiteral(SCREENSHOT_DIR); }
    QString keyfile() const { return program.path("keys/vault.kelvrakey"); }
    QString wrongKeyfile() const { return program.path("keys/other.kelvrakey"); }

    // Waits until the window shows the phrase; seen is what it showed last, where its place.
    // Pale type (a placeholder) is read from a black and white picture as well, which takes
    // twice as long: an error that shows for a second could be missed.
    bool shows(const QString& phrase, QString& seen, int timeoutMs = 20000, QRect* where = nullptr,
               bool pale = false) const
    {
        QElapsedTimer clock;
        clock.start();
        seen.clear();
        do {
            const QImage picture = program.windowShot();
            for (const int threshold : {0, 200}) {
                if (threshold > 0 && !pale)
                    break;
                const ScreenText text(picture, program.path(""), threshold);
                if (threshold == 0 && !seen.endsWith(text.text()))
                    seen += " | " + text.text();
                const QRect box = text.find(phrase);
                if (!box.isEmpty()) {
                    if (where)
                        *where = box;
                    return true;
                }
            }
            QTest::qWait(200);
        } while (clock.elapsed() < timeoutMs);
        return false;
    }

    // Clicks the middle of the phrase once the window shows it, as a person clicks a label or button.
    bool clickOn(const QString& phrase, int settleMs = 700)
    {
        QString seen;
        QRect box;
        if (!shows(phrase, seen, 20000, &box)) {
            qWarning("%s not in: %s", qPrintable(phrase), qPrintable(seen));
            return false;
        }
        const bool clicked = program.clickAt(box.center());
        QTest::qWait(settleMs);
        return clicked;
    }

    bool typeLine(const char* text) { return program.type(QString::fromUtf8(text), 8) && program.key("Return"); }

    // The password field sits in the middle of the lock page (screenshot settings-03-old-refused), and
    // higher up when the key file's field is below it (settings-06-password-alone).
    bool typeIntoLockPage(const char* secret, int heightPercent = 45)
    {
        const QImage locked = program.windowShot();
        return program.clickAt(QPoint(locked.width() / 2, locked.height() * heightPercent / 100)) && program.focus() &&
               program.key("ctrl+a") && typeLine(secret);
    }

    // The key file's field, below the password's (screenshot settings-06-password-alone).
    bool clickKeyfileField()
    {
        const QImage locked = program.windowShot();
        const bool clicked = program.clickAt(QPoint(locked.width() / 2, locked.height() * 45 / 100));
        QTest::qWait(300);
        return clicked;
    }

    bool lock()
    {
        QString seen;
        return program.clickAt(kLockButton) && shows("ready to start with last accessed", seen);
    }

    // Settings, Security, Change Master Password, authorised with the current password.
    bool openChangePassword(const char* current)
    {
        QString seen;
        if (!program.clickAt(kSettingsButton))
            return false;
        QTest::qWait(800);
        // The tabs' pale type is not read reliably: the tab is found by its place.
        if (!program.clickAt(kSecurityTab))
            return false;
        QTest::qWait(800);
        return clickOn("Change Master Password") && shows("Enter the Master Password to authorize yourself.", seen) &&
               program.focus() && typeLine(current) && shows("Enter New Password", seen);
    }

    // The page's own result, then back to the security settings and out of them.
    bool finishChange(const QString& name)
    {
        QString seen;
        if (!shows("Password Changed Successfully.", seen)) {
            qWarning("no success in: %s", qPrintable(seen));
            return false;
        }
        return ProgramUnderX::keep(shots(), name, 300) && clickOn("Done") && shows("Change Master Password", seen) &&
               program.clickAt(kCloseSettings) && shows("No item selected", seen);
    }

    // The file dialog the program opened takes a path typed into its name field.
    bool answerFileDialog(const QString& path)
    {
        QProcess search;
        search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Select File$"});
        if (!search.waitForFinished(20000)) {
            search.kill();
            search.waitForFinished(2000);
            qWarning("no file dialog");
            return false;
        }
        const QString dialog = QString::fromLocal8Bit(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
        QTest::qWait(500);
        const bool typed = !dialog.isEmpty() && WindowDriver::xdotool({"windowfocus", "--sync", dialog}) &&
                           program.key("ctrl+a") && program.type(path, 8) &&
                           ProgramUnderX::keep(shots(), "settings-file-dialog", 300) && program.key("Return");
        QTest::qWait(800);
        return typed && program.focus();
    }

    // Opens a copy of the vault through the core with a password and, when given, a key file.
    QJsonObject openCopy(const char* password, const QString& keyfilePath = QString())
    {
        static int copies = 0;
        const QString folder = program.path(QString("check-%1/").arg(++copies));
        QDir().mkpath(folder + "temp");
        QDir().mkpath(folder + "Vaults/primary");
        for (const char* name : {"vault.kelvradb", "vault.json"})
            QFile::copy(program.data() + "/Vaults/primary/" + name, folder + "Vaults/primary/" + name);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--open", folder, password, keyfilePath});
        child.waitForFinished(60000);
        return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    }

    static constexpr int kAboveKeyfile = 37;
    static const QPoint kLockButton;
    static const QPoint kSettingsButton;
    static const QPoint kSecurityTab;
    static const QPoint kCloseSettings;

private slots:
    void initTestCase()
    {
        QVERIFY(program.prepare());
        QVERIFY(QDir().mkpath(program.path("keys")));
        QFile other(wrongKeyfile());
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(QByteArray(256, '\x5a'));
        other.close();
        const int seeded = QProcess::execute(QCoreApplication::applicationFilePath(), {"--seed", program.data()});
        QCOMPARE(seeded, 0);
        PortableSettings(program.appFolder()).setLastAccessedPath(program.data());
        QVERIFY2(program.launch(), "the program showed no frame");
        QVERIFY2(program.findMainWindow(), "no visible window named Kelvra");
        QTest::qWait(700);
        QVERIFY(typeIntoLockPage(kFirstPassword));
        EXPECT_TEXT("No item selected");
    }

    void theMasterPasswordChangesThroughSettings()
    {
        QVERIFY(openChangePassword(kFirstPassword));
        QVERIFY(ProgramUnderX::keep(shots(), "settings-01-change-password", 300));
        QVERIFY(typeLine(kSecondPassword));
        QVERIFY(typeLine(kSecondPassword));
        QVERIFY(finishChange("settings-02-password-changed"));
        QVERIFY(lock());
        QVERIFY(typeIntoLockPage(kFirstPassword));
        EXPECT_TEXT("Incorrect Master Password.");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-03-old-refused", 300));
        QTest::qWait(1500);
        QVERIFY(typeIntoLockPage(kSecondPassword));
        EXPECT_TEXT("No item selected");
    }

    void aGeneratedKeyFileIsNeededToUnlock()
    {
        QVERIFY(openChangePassword(kSecondPassword));
        QVERIFY(typeLine(kThirdPassword));
        QVERIFY(program.type(QString::fromUtf8(kThirdPassword), 8));
        QVERIFY(clickOn("Advanced"));
        QVERIFY(clickOn("Generate Keyfile", 300));
        QVERIFY(answerFileDialog(keyfile()));
        EXPECT_TEXT("A Keyfile acts in addition to the Master Password");
        QVERIFY(QFile::exists(keyfile()));
        QVERIFY(ProgramUnderX::keep(shots(), "settings-04-keyfile-generated", 300));
        QVERIFY(clickOn("Done"));
        QVERIFY(finishChange("settings-05-keyfile-set"));

        QVERIFY(lock());
        QString seen;
        QVERIFY2(shows("Choose Keyfile", seen, 20000, nullptr, true), qPrintable(seen));
        // Without a key file the password alone starts nothing.
        QVERIFY(typeIntoLockPage(kThirdPassword, kAboveKeyfile));
        QTest::qWait(2000);
        EXPECT_TEXT("ready to start with last accessed");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-06-password-alone", 300));

        QVERIFY(clickKeyfileField());
        QVERIFY(answerFileDialog(wrongKeyfile()));
        QVERIFY(typeIntoLockPage(kThirdPassword, kAboveKeyfile));
        // The core names a key file it cannot take; a file it takes that opens nothing is refused
        // with the password.
        EXPECT_TEXT("Invalid");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-07-wrong-keyfile", 300));
        QTest::qWait(1500);

        EXPECT_TEXT("in Use");
        QVERIFY(clickKeyfileField());
        QVERIFY(answerFileDialog(keyfile()));
        QVERIFY(typeIntoLockPage(kThirdPassword, kAboveKeyfile));
        EXPECT_TEXT("No item selected");
        QVERIFY(ProgramUnderX::keep(shots(), "settings-08-unlocked-with-keyfile", 300));
    }

    // What the window was given opens the vault through the core, and nothing else does.
    void theCoreOpensTheVaultOnlyWithTheNewCredentials()
    {
        program.stop();
        QVERIFY(!openCopy(kFirstPassword).value("success").toBool());
        QVERIFY(!openCopy(kSecondPassword).value("success").toBool());
        QVERIFY(!openCopy(kThirdPassword).value("success").toBool());
        QVERIFY(!openCopy(kThirdPassword, wrongKeyfile()).value("success").toBool());
        const QJsonObject read = openCopy(kThirdPassword, keyfile());
        QVERIFY2(read.value("success").toBool(), qPrintable(QJsonDocument(read).toJson()));
        QCOMPARE(read.value("item").toObject().value("title").toString().toUtf8(), QByteArray(kItemTitle));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            ProgramUnderX::keep(shots(), QString("settings-failed-%1").arg(QTest::currentTestFunction()), 300);
    }

    void cleanupTestCase()
    {
        program.stop();
        std::fprintf(stderr, "PROGRAM STDERR:\n%s\n", program.errorOutput().constData());
    }
};

// Measured on the 1280x800 screen of the test (screenshot unlock-2-unlocked of the unlock
// journey): the buttons of the side bar's foot, and the settings' close icon.
const QPoint SettingsJourneyTest::kLockButton(38, 569);
const QPoint SettingsJourneyTest::kSettingsButton(84, 569);
const QPoint SettingsJourneyTest::kSecurityTab(300, 27);
const QPoint SettingsJourneyTest::kCloseSettings(28, 77);

namespace {

// In a child process, so that the core's state of one opening never reaches the next: opens the
// vault in `folder` and prints the saved item, or the refusal.
int openAndRead(const QString& folder, const QByteArray& password, const QString& keyfilePath)
{
    CommandProcessorUI bridge;
    if (!configureCore(bridge, folder).value("success").toBool())
        return 3;
    QJsonObject data;
    if (!keyfilePath.isEmpty())
        data.insert("keyfile", keyfilePath);
    CommandProcessorUI::Secret secret = Kelvra::makeSecureString(password.constData());
    QJsonObject reply = bridge.sendCommandWithSecret({{"action", "open"}, {"type", "master"}, {"data", data}}, secret);
    if (reply.value("success").toBool()) {
        reply = bridge.sendCommand({{"type", "item"},
                                    {"action", "get_item"},
                                    {"vault_uuid", "primary"},
                                    {"data", QJsonObject{{"uuid", kItemUuid}, {"vault_uuid", "primary"}}}});
    }
    std::fputs(QJsonDocument(reply).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return seedDataFolder(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 5 && std::strcmp(argv[1], "--open") == 0) {
        QCoreApplication app(argc, argv);
        return openAndRead(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    QGuiApplication app(argc, argv);
    SettingsJourneyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsJourney.moc"
