// The built program under X as a person meets it: the first start on a chosen data folder,
// the first vault made with the keyboard, locking and unlocking with the typed password; in
// another first start the new vault's empty list.
// The vault it made is then opened by the core with that password, and each step's
// screenshot is kept for review.
#include "CoreConfigCommand.h"
#include "ProgramUnderX.h"
#include "ScreenText.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cstdio>

namespace {

const char kPassword[] = "Quiet-Lantern-Orbit-52";

} // namespace

class ProgramRoadTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};

    QString vaultFile() const { return program.data() + "/Vaults/primary/vault.kelvradb"; }

    // The lock page fills the window with one colour; the main page has a
    // side bar of another.
    QRgb windowCornerColour() const { return program.windowShot().pixel(20, 80); }

    void screenshot(const QString& name, int waitMs = 1500)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR), name, waitMs));
    }

    void typeText(const QString& text) { QVERIFY(program.type(text)); }

    // Waits until that program's window shows the phrase; seen is what it showed last.
    bool showsOn(const ProgramUnderX& shown, const QString& phrase, QString& seen, int timeoutMs = 20000) const
    {
        QElapsedTimer clock;
        clock.start();
        do {
            seen = ScreenText(shown.windowShot(), program.path("")).text();
            if (seen.contains(phrase))
                return true;
            QTest::qWait(300);
        } while (clock.elapsed() < timeoutMs);
        return false;
    }

    void press(const QString& keys) { QVERIFY(program.key(keys)); }

private slots:
    void initTestCase()
    {
        // A folder used before but holding no vault yet: start-up asks for the data location.
        QVERIFY(program.prepare());
        QVERIFY2(program.start(), "no data-location chooser");
        screenshot("road-0-data-location");
        QVERIFY2(program.openRecentFolder(), "the program showed no frame");
        QVERIFY2(program.findMainWindow(), "no visible window named Kelvra");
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

    // The quick set-up shows over the new vault; the user asks for the sample items and is done.
    void theQuickSetupAddsTheSampleItems()
    {
        const QImage shown = program.windowShot();
        const QPoint popup((shown.width() - 480) / 2, (shown.height() - 520) / 2);
        QVERIFY(program.clickAt(popup + QPoint(43, 294))); // "Sample Items"
        screenshot("road-4a-quick-setup-samples", 800);
        QVERIFY(program.clickAt(popup + QPoint(32, 370))); // the done button
        screenshot("road-4b-quick-setup-done");
    }

    void lockingAndUnlockingWithTheTypedPassword()
    {
        QVERIFY(program.focus());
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
        QVERIFY(program.isRunning());
    }

    // Ctrl+G opens the password generator over the main page with a first passphrase.
    void theGeneratorOpensFromTheMainWindow()
    {
        QVERIFY(program.focus());
        press("ctrl+g");
        screenshot("road-8-generator", 2500);
        press("Escape");
        QVERIFY(program.isRunning());
    }

    void theCoreOpensTheVaultWithThatPassword()
    {
        program.stop();
        const QString folder = program.path("check/");
        QVERIFY(QDir().mkpath(folder + "temp"));
        QVERIFY(QDir().mkpath(folder + "Vaults/primary"));
        QVERIFY(QFile::copy(vaultFile(), folder + "Vaults/primary/vault.kelvradb"));
        QFile::copy(program.data() + "/Vaults/primary/vault.json", folder + "Vaults/primary/vault.json");
        CommandProcessorUI bridge;
        const QJsonObject configured = configureCore(bridge, folder);
        QVERIFY2(configured.value("success").toBool(), qPrintable(QJsonDocument(configured).toJson()));
        const auto unlock = [&bridge](const char* password) {
            CommandProcessorUI::Secret secret = Kelvra::makeSecureString(password);
            return bridge.sendCommandWithSecret(
                {{"type", "master"}, {"action", "unlock_password"}, {"data", QJsonObject()}}, secret);
        };
        QVERIFY(!unlock("not the password").value("success").toBool());
        const QJsonObject opened = unlock(kPassword);
        QVERIFY2(opened.value("success").toBool(), qPrintable(QJsonDocument(opened).toJson()));
        const QJsonObject listed = bridge.sendCommand({{"type", "item"}, {"action", "list"}, {"data", QJsonObject()}});
        QVERIFY2(!listed.value("items").toArray().isEmpty(), "the quick set-up's sample items are in the vault");
    }

    // Another first start, where the user leaves the quick set-up without the sample items: the new
    // vault's list is empty and says what will appear there.
    void aFirstVaultWithoutSamplesShowsTheEmptyList()
    {
        ProgramUnderX fresh{QStringLiteral(KELVRA_PROGRAM_DIR)};
        QVERIFY(fresh.prepare());
        QVERIFY2(fresh.start(), "no data-location chooser");
        QVERIFY2(fresh.openRecentFolder(), "the program showed no frame");
        QVERIFY2(fresh.findMainWindow(), "no visible window named Kelvra");
        QString seen;
        // The welcome page; its "I am a New User" holds the focus.
        QVERIFY2(showsOn(fresh, "Restore from Cloud", seen), qPrintable(seen));
        QVERIFY(fresh.key("Return"));
        QVERIFY2(showsOn(fresh, "set a Master Password", seen), qPrintable(seen));
        QVERIFY(fresh.type(kPassword) && fresh.key("Return"));
        QVERIFY2(showsOn(fresh, "Confirm Master Password", seen), qPrintable(seen));
        QVERIFY(fresh.type(kPassword) && fresh.key("Return"));
        QVERIFY2(showsOn(fresh, "Quick Setup", seen, 60000), qPrintable(seen));
        const QImage shown = fresh.windowShot();
        const QPoint popup((shown.width() - 480) / 2, (shown.height() - 520) / 2);
        QVERIFY(fresh.clickAt(popup + QPoint(32, 370))); // the done button, Sample Items left off
        QVERIFY2(showsOn(fresh, "of each category combined", seen), qPrintable("no empty list: " + seen));
        screenshot("road-9-empty-list", 0);
        fresh.stop();
    }

    void cleanupTestCase()
    {
        program.stop();
        std::fprintf(stderr, "PROGRAM STDERR:\n%s\n", program.errorOutput().constData());
    }
};

QTEST_MAIN(ProgramRoadTest)
#include "tst_ProgramRoad.moc"
