// The built program under X is locked and unlocked the ways a person does it: a
// wrong master password, the right one, the tool bar's lock button, a PIN set up
// in the settings and failed until the master password is asked again, the idle
// auto-lock, a copied password that leaves the clipboard after the set
// seconds and a second start that hands over to the first. What the window shows
// is read from its picture, the clipboard through xclip.
#include "CoreConfigCommand.h"
#include "JourneyChecks.h"
#include "JourneyMain.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"
#include "WindowDriver.h"

#include "shell/bridge/CommandProcessorUI.h"

#include "utils/MemoryCipher.h"
#include "utils/SecureString.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QTest>

namespace {

const char kPassword[] = "Copper-Meadow-Lantern-71";
const char kItemUuid[] = "8c2f4a61-3b7e-4d90-a15c-6e0b9d3f7a24";
const char kItemTitle[] = "Tidewater Access";
// The login's password: symbols and a character outside ASCII, so that the copy is checked byte for byte.
const char kItemPassword[] = "Sl\u00f8pe \"Quay\" 4<&>%$!";

QByteArray plainOf(const QString& protectedText)
{
    const auto secret = Kelvra::MemoryCipher::instance().decrypt(protectedText.toStdString());
    return QByteArray(secret->data(), static_cast<int>(secret->size()));
}

// The primary vault with one saved login and its password, made in a child process.
int seedDataFolder(const QString& data)
{
    const QJsonObject password{
        {"item_field_uid", 11},
        {"label", "Password"},
        {"type", "password"},
        {"orde", 2},
        {"sensitive", true},
        {"value", QString::fromStdString(Kelvra::MemoryCipher::instance().encrypt(kItemPassword))}};
    return seedPrimaryVaultWithLogin(data, kPassword, kItemUuid, QString::fromUtf8(kItemTitle), QJsonArray{password});
}

// The system clipboard's text as another program reads it.
QByteArray clipboardBytes()
{
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    if (!xclip.waitForFinished(5000))
        return "(xclip ran on)";
    return xclip.readAllStandardOutput();
}

// The text of a picture, as tesseract reads it (scaled up, for the small type of the window).
QString readText(const QImage& picture, const QString& folder)
{
    const QString file = folder + "/ocr.png";
    if (!picture.convertToFormat(QImage::Format_Grayscale8).save(file))
        return QStringLiteral("(no picture)");
    QProcess tesseract;
    // Its worker threads spin on a loaded machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    tesseract.setProcessEnvironment(environment);
    tesseract.start("tesseract", {file, "stdout"});
    if (!tesseract.waitForFinished(60000))
        return QStringLiteral("(tesseract ran on)");
    const QString text = QString::fromUtf8(tesseract.readAllStandardOutput()).simplified();
    return text.isEmpty() ? QString::fromLocal8Bit(tesseract.readAllStandardError()) : text;
}

// A window of one dark colour over the whole screen, as another program's.
class CoverWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(40, 40, 40)); }
};

} // namespace

class UnlockJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    QString shots() const { return QStringLiteral(SCREENSHOT_DIR); }
    QString screenText() const { return readText(program.windowShot(), program.path("")); }

    // Waits until the window shows the text; seen is what it showed last.
    bool shows(const QString& text, QString& seen, int timeoutMs = 20000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (!(seen = screenText()).contains(text) && clock.elapsed() < timeoutMs)
            QTest::qWait(200);
        return seen.contains(text);
    }

    // Whether a message that shows for a second came up within the watch; seen is the last text read.
    bool flashes(const QString& text, QString& seen, int watchMs = 6000) const
    {
        for (const QImage& frame : program.watch(watchMs)) {
            seen = readText(frame, program.path(""));
            if (seen.contains(text))
                return true;
        }
        return false;
    }

    // The password field sits in the middle of the lock page, the PIN field above it
    // (screenshot unlock-6-pin-asked).
    void typeIntoLockPage(const char* secret, int heightPercent = 45)
    {
        JourneyStart::LockPage page;
        page.fieldHeightPercent = heightPercent;
        page.typeDelayMs = 8;
        QVERIFY(JourneyStart::enterSecret(program, QString::fromUtf8(secret), page));
    }

    void click(const QPoint& point, int settleMs = 800)
    {
        QVERIFY(program.clickAt(point));
        QTest::qWait(settleMs);
    }

    void openSecuritySettings()
    {
        click(kSettingsButton);
        click(kSecurityTab);
        EXPECT_TEXT("Change Master Password");
    }

    // The page's lower half, where quick unlock and the clipboard are.
    void scrollSecuritySettings()
    {
        QVERIFY(program.clickAt(QPoint(600, 300)));
        for (int step = 0; step < 10; ++step)
            QVERIFY(program.key("Down") && WindowDriver::xdotool({"click", "5"}));
        QTest::qWait(600);
    }

    static constexpr const char* kPin = "4826";
    static constexpr int kPinHeight = 38;
    static const QPoint kLockButton;
    static const QPoint kSettingsButton;
    static const QPoint kSecurityTab;
    static const QPoint kCloseSettings;
    static const QPoint kPinBox;
    static const QPoint kIdleRow;
    static const QPoint kClipboardSeconds;
    static const QPoint kItemRow;
    static constexpr int kClipboardDelaySeconds = 5;

private slots:
    void initTestCase()
    {
        // The unlock is this journey's first step.
        const QString failed = JourneyStart::startLocked(program, JourneyStart::onLastFolder());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QTest::qWait(700);
    }

    void aWrongPasswordIsRefusedAndTheRightOneUnlocks()
    {
        typeIntoLockPage("Copper-Meadow-Lantern-17");
        EXPECT_FLASH("Incorrect Master Password.");
        // A refused password opens nothing and draws no list.
        QVERIFY(program.waitForLine("unlock-ready", 0).isEmpty());
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-1-wrong-password"));
        typeIntoLockPage(kPassword);
        // The unlock measurements' marks (KELVRA_REPORT_FIRST_FRAME), in their order.
        QVERIFY(!program.waitForLine("unlock-ready", 20000).isEmpty());
        QVERIFY(!program.waitForLine("list-asked", 20000).isEmpty());
        QVERIFY(!program.waitForLine("list-rows", 20000).isEmpty());
        QVERIFY(!program.waitForLine("first-list-frame", 20000).isEmpty());
        EXPECT_TEXT("No item selected");
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-2-unlocked"));
    }

    void theToolBarLocks()
    {
        click(kLockButton);
        EXPECT_TEXT("ready to start with last accessed");
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-3-locked-from-tool-bar"));
        typeIntoLockPage(kPassword);
        // Every unlock is marked again.
        QVERIFY(!program.waitForLine("first-list-frame", 20000).isEmpty());
        EXPECT_TEXT("No item selected");
    }

    void aPinSetUpInTheSettingsUnlocks()
    {
        openSecuritySettings();
        scrollSecuritySettings();
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-4-security-lower-half"));
        click(kPinBox);
        EXPECT_TEXT("PIN Setup");
        QVERIFY(program.type(kPin, 30));
        QVERIFY(program.key("Return"));
        QVERIFY(program.type(kPin, 30));
        QVERIFY(program.key("Return"));
        QTest::qWait(800);
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-5-pin-set-up"));
        EXPECT_TEXT("Change PIN");
        click(kCloseSettings);
        click(kLockButton);
        EXPECT_TEXT("PIN");
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-6-pin-asked"));
        typeIntoLockPage(kPin, kPinHeight);
        EXPECT_TEXT("No item selected");
    }

    void wrongPinsFallBackToTheMasterPassword()
    {
        click(kLockButton);
        EXPECT_TEXT("PIN");
        for (int attempt = 0; attempt < 3; ++attempt) {
            typeIntoLockPage("9153", kPinHeight);
            QTest::qWait(1500);
        }
        // The master password page that follows has its field where the PIN's was
        // (screenshot unlock-7-pin-failed-master-password-asked).
        EXPECT_TEXT("ready to start with last accessed");
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-7-pin-failed-master-password-asked"));
        typeIntoLockPage(kPin, kPinHeight);
        EXPECT_FLASH("Incorrect Master Password.");
        QTest::qWait(3000);
        typeIntoLockPage(kPassword, kPinHeight);
        EXPECT_TEXT("No item selected");
    }

    // A second start finds the first running, asks it to show its window and ends.
    void aSecondStartHandsOverToTheFirst()
    {
        CoverWindow cover;
        cover.setGeometry(0, 0, 1280, 800);
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        cover.requestActivate();
        QTest::qWait(500);
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-8-covered", 300));
        QProcess second;
        QProcessEnvironment environment = program.environment();
        second.setProcessEnvironment(environment);
        second.start(program.appFolder() + "/KelvraPortable", QStringList());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(program.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(program.windowShot().pixel(600, 300) != qRgb(40, 40, 40), 10000);
        EXPECT_TEXT("No item selected");
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-9-handed-over"));
    }

    // The smallest idle time the page offers is one minute; the wait is bounded past it.
    void theIdleProgramLocksItself()
    {
        openSecuritySettings();
        scrollSecuritySettings();
        click(kIdleRow);
        EXPECT_TEXT("Minute");
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-10-idle-lock-set", 300));
        click(kCloseSettings);
        EXPECT_TEXT("No item selected");
        QElapsedTimer idle;
        idle.start();
        QString seen;
        QVERIFY2(shows("ready to start with last accessed", seen, 100000), qPrintable(seen));
        QVERIFY2(idle.elapsed() > 40000, "locked before the idle minute was over");
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-11-locked-when-idle", 300));
        typeIntoLockPage(kPassword);
        EXPECT_TEXT("No item selected");
    }

    // The smallest delay the page's field takes in a few seconds of test; the clearing is
    // timed from the moment the copy is seen, so it comes at most the set seconds later.
    void aCopiedPasswordLeavesTheClipboardAfterTheSetSeconds()
    {
        openSecuritySettings();
        scrollSecuritySettings();
        click(kClipboardSeconds);
        QVERIFY(program.key("ctrl+a"));
        QVERIFY(program.type(QString::number(kClipboardDelaySeconds), 40));
        // The field keeps its number when it loses the focus.
        QVERIFY(program.key("Tab"));
        QTest::qWait(600);
        EXPECT_TEXT("Clear Content After");
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-12-clipboard-seconds-set", 300));
        click(kCloseSettings);
        click(kItemRow);
        QTRY_VERIFY_WITH_TIMEOUT(!screenText().contains("No item selected"), 20000);
        QVERIFY(program.key("shift+ctrl+p"));
        QElapsedTimer sinceCopy;
        QTRY_COMPARE_WITH_TIMEOUT(clipboardBytes(), QByteArray(kItemPassword), 5000);
        sinceCopy.start();
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-13-password-copied", 300));
        QTest::qWait(2000);
        QCOMPARE(clipboardBytes(), QByteArray(kItemPassword));
        QTRY_COMPARE_WITH_TIMEOUT(clipboardBytes(), QByteArray(), 20000);
        const qint64 held = sinceCopy.elapsed();
        QVERIFY2(held > (kClipboardDelaySeconds - 1) * 1000, qPrintable(QString("cleared after %1 ms").arg(held)));
        QVERIFY2(held < (kClipboardDelaySeconds + 4) * 1000, qPrintable(QString("cleared after %1 ms").arg(held)));
        QVERIFY(ProgramUnderX::keep(shots(), "unlock-14-clipboard-cleared", 300));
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
        // The secure settings, the clipboard's delay among them, are kept beside the vaults.
        QVERIFY(QDir().mkpath(folder + ".settings"));
        const QDir settingsFolder(program.data() + "/.settings");
        for (const QString& name : settingsFolder.entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::copy(settingsFolder.filePath(name), folder + ".settings/" + name));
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
        const QJsonObject item = read.value("item").toObject();
        QCOMPARE(item.value("title").toString().toUtf8(), QByteArray(kItemTitle));
        QByteArray password;
        for (const QJsonValue& field : item.value("fields").toArray())
            if (field.toObject().value("type").toString() == "password")
                password = plainOf(field.toObject().value("value").toString());
        QCOMPARE(password, QByteArray(kItemPassword));
        const QJsonObject settings =
            bridge.sendCommand({{"type", "settings"},
                                {"action", "get_security_settings"},
                                {"vault_uuid", "primary"},
                                {"data", QJsonObject{{"key", QJsonArray{"SP_CLEAR_CLIPBOARD_INTERVAL"}}}}});
        QVERIFY2(settings.value("success").toBool(), qPrintable(QJsonDocument(settings).toJson()));
        QCOMPARE(settings.value("value").toObject().value("SP_CLEAR_CLIPBOARD_INTERVAL").toString(),
                 QString::number(kClipboardDelaySeconds));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            ProgramUnderX::keep(shots(), QString("unlock-failed-%1").arg(QTest::currentTestFunction()), 300);
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

// Measured on the 1280x800 screen of the test (screenshot unlock-2-unlocked): the
// buttons of the side bar's foot.
const QPoint UnlockJourneyTest::kLockButton(38, 569);
const QPoint UnlockJourneyTest::kSettingsButton(84, 569);
// The settings' tab row, and the Security page scrolled down (screenshots unlock-4-settings,
// unlock-4-security-lower-half; the idle row as it stands with the PIN on, unlock-10-idle-lock-set).
const QPoint UnlockJourneyTest::kSecurityTab(300, 27);
const QPoint UnlockJourneyTest::kCloseSettings(28, 77);
const QPoint UnlockJourneyTest::kPinBox(31, 349);
const QPoint UnlockJourneyTest::kIdleRow(27, 179);
const QPoint UnlockJourneyTest::kClipboardSeconds(260, 458);
// The seeded login in the list (unlock-2-unlocked).
const QPoint UnlockJourneyTest::kItemRow(447, 145);

int main(int argc, char** argv) { return JourneyMain::run<UnlockJourneyTest>(argc, argv, seedDataFolder); }

#include "tst_UnlockJourney.moc"
