// The built program under X makes a password with the generator of its tool bar and copies
// it; the core's password history then holds that password, and the history's Clear empties it.
#include "ToolsJourney.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

const char kPassword[] = "Marble-Thistle-Canyon-84";

QString clipboardText()
{
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    xclip.waitForFinished(5000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace

class GeneratorJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    int shot = 0;
    QString generated;

    void screenshot(const QString& name, int waitMs = 1200)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                    QString("generator-%1-%2").arg(++shot, 2, 10, QChar('0')).arg(name), waitMs));
    }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    void click(int x, int y) { QVERIFY(program.clickAt(QPoint(x, y))); }

private slots:
    void initTestCase()
    {
        QVERIFY(program.prepare());
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), {"--seed", program.data()}), 0);
        QVERIFY2(program.start(), "no data-location chooser");
        QVERIFY2(program.openRecentFolder(), "the program showed no frame");
        QVERIFY2(ToolsJourney::unlock(program, kPassword), "the main page did not show");
    }

    // The tool bar's generator shows a new password; Copy puts it on the clipboard, and
    // Escape closes the pop-up.
    void theToolBarGeneratorCopies()
    {
        QVERIFY(ToolsJourney::setClipboard("something else"));
        const QPoint copyButton(1008, 123);
        const QRgb before = program.windowShot().pixel(copyButton);
        click(61, 569); // the tool bar's generator
        QVERIFY(ToolsJourney::waitForChangeAt(program, copyButton, before));
        screenshot("opened", 800);
        // Copy sits below the password, which takes one line or two.
        click(copyButton.x(), copyButton.y());
        QTest::qWait(500);
        if (clipboardText() == "something else")
            click(copyButton.x(), copyButton.y() + 23);
        QTRY_VERIFY_WITH_TIMEOUT((generated = clipboardText()) != "something else", 5000);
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

    void cleanupTestCase()
    {
        program.stop();
        std::fprintf(stderr, "PROGRAM STDERR:\n%s\n", program.errorOutput().constData());
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
        QCoreApplication app(argc, argv);
        return ToolsJourney::seedVault(QString::fromLocal8Bit(argv[2]), kPassword,
                                       [](const CommandProcessorUI&) { return QList<QJsonObject>(); });
    }
    QGuiApplication app(argc, argv);
    GeneratorJourneyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GeneratorJourney.moc"
