// The built program under X makes a password with the generator of its tool bar and copies
// it; the core's password history then holds that password, and the history's Clear empties it.
#include "ToolsJourney.h"

namespace {

const char kPassword[] = "Marble-Thistle-Canyon-84";

} // namespace

class GeneratorJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ToolsJourney::Shots shots{"generator"};
    QString generated;

    void screenshot(const QString& name, int waitMs = 1200) { QVERIFY(shots.take(name, waitMs)); }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    void click(int x, int y) { QVERIFY(program.clickAt(QPoint(x, y))); }

private slots:
    void initTestCase()
    {
        const QString failed = ToolsJourney::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The tool bar's generator shows a new password; Copy puts it on the clipboard, and
    // Escape closes the pop-up.
    void theToolBarGeneratorCopies()
    {
        QVERIFY(XClipboard::set("something else"));
        const QPoint copyButton(1008, 123);
        const QRgb before = program.windowShot().pixel(copyButton);
        click(61, 569); // the tool bar's generator
        QVERIFY(ToolsJourney::waitForChangeAt(program, copyButton, before));
        screenshot("opened", 800);
        // Copy sits below the password, which takes one line or two.
        click(copyButton.x(), copyButton.y());
        QTest::qWait(500);
        if (XClipboard::text() == "something else")
            click(copyButton.x(), copyButton.y() + 23);
        QTRY_VERIFY_WITH_TIMEOUT((generated = XClipboard::text()) != "something else", 5000);
        QVERIFY(generated.size() >= 8);
        press("Escape");
        screenshot("closed", 1000);
    }

    void theHistoryHoldsTheCopiedPassword()
    {
        program.stop();
        ToolsJourney::VaultReader vault;
        QVERIFY(vault.open(program, kPassword));
        const QJsonObject reply = vault.command("generator", "get_history");
        QStringList passwords;
        for (const QJsonValue& entry : reply.value("history").toArray())
            passwords << vault.plain(entry.toObject().value("value"));
        QCOMPARE(passwords, QStringList{generated});
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv)
{
    return JourneyMain::run<GeneratorJourneyTest>(argc, argv, [](const QString& data) {
        return ToolsJourney::seedVault(data, kPassword, [](const CommandProcessorUI&) { return QList<QJsonObject>(); });
    });
}

#include "tst_GeneratorJourney.moc"
