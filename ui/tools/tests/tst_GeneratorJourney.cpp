// The built program under X makes a password with the generator of its tool bar and copies it,
// and fills another into a login from the item editor's generator; the generator's History page
// lists both, and its Clear empties it. The login and the history are then read through the core.
#include "ToolsJourney.h"

namespace {

const char kPassword[] = "Marble-Thistle-Canyon-84";
const QString kUuid = QStringLiteral("4d3c2b1a-0f9e-4d8c-b7a6-958473625140");
const QString kTitle = QString::fromUtf8("Generated \"Caf\u00e9\" \u20ac");
const QString kUser = QString::fromUtf8(" \u00fcser ");
const QString kOldPassword = QString::fromUtf8(" old\t\u20ac ");
const int kHistoryRowHeight = 68;
const QPoint kContinue(770, 337);

} // namespace

class GeneratorJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ToolsJourney::Shots shots{"generator"};
    QString generated;
    QString filled;

    void screenshot(const QString& name, int waitMs = 1200) { QVERIFY(shots.take(name, waitMs)); }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    void click(int x, int y) { QVERIFY(program.clickAt(QPoint(x, y))); }

private slots:
    void initTestCase()
    {
        const QString failed = JourneyStart::startUnlocked(program, kPassword);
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

    // The item editor's generator fills the password field ("Fill and Copy" copies it too), and
    // Save keeps it in the login.
    void theEditorsGeneratorFills()
    {
        QVERIFY(program.focus());
        click(444, 145); // the login, the list's one row
        QTest::qWait(800);
        const QPoint generate(968, 210); // beside the password field
        const QRgb page = program.windowShot().pixel(generate);
        press("ctrl+e");
        QVERIFY(ToolsJourney::waitForChangeAt(program, generate, page));
        screenshot("editor", 800);
        const QPoint menu(1052, 24);
        const QRgb editor = program.windowShot().pixel(menu);
        click(generate.x(), generate.y());
        QVERIFY(ToolsJourney::waitForChangeAt(program, menu, editor));
        screenshot("editor-generator", 800);
        click(menu.x(), menu.y());
        QTest::qWait(800);
        QVERIFY(XClipboard::set("something else"));
        click(920, 108); // Fill and Copy
        QTRY_VERIFY_WITH_TIMEOUT((filled = XClipboard::text()) != "something else", 5000);
        QVERIFY(filled.size() >= 8 && filled != generated);
        screenshot("editor-filled", 1000);
        click(752, 495); // Save
        screenshot("saved", 1500);
    }

    // The generator's History lists both passwords, the copied and the filled one; each row's
    // Copy gives its password back. Clear, once agreed to, empties it.
    void theHistoryPageListsAndClears()
    {
        const QPoint menu(1052, 24);
        const QRgb closed = program.windowShot().pixel(menu);
        click(61, 569); // the tool bar's generator
        QVERIFY(ToolsJourney::waitForChangeAt(program, menu, closed));
        click(menu.x(), menu.y());
        QTest::qWait(800);
        const QPoint clear(1020, 33);
        const QRgb generator = program.windowShot().pixel(clear);
        click(900, 20); // History
        QVERIFY(ToolsJourney::waitForChangeAt(program, clear, generator));
        screenshot("history", 1000);
        QStringList listed;
        for (const int rowY : {88, 88 + kHistoryRowHeight}) {
            QVERIFY(XClipboard::set("something else"));
            click(1009, rowY); // the row's Copy
            QString copied;
            QTRY_VERIFY_WITH_TIMEOUT((copied = XClipboard::text()) != "something else", 5000);
            listed << copied;
            screenshot("history-copied", 600);
        }
        listed.sort();
        QStringList expected{generated, filled};
        expected.sort();
        QCOMPARE(listed, expected);
        click(clear.x(), clear.y());
        screenshot("clear-asked", 1200);
        click(kContinue.x(), kContinue.y());
        screenshot("cleared", 1200);
        // Back to the list: the generator closes with nothing left to record.
        click(47, 24); // Back
        screenshot("generator-closed", 1200);
    }

    // The login keeps the filled password; the history the page cleared is empty in the core.
    void theCoreHoldsTheFilledPasswordAndNoHistory()
    {
        program.stop();
        ToolsJourney::VaultReader vault;
        QVERIFY(vault.open(program, kPassword));
        QHash<QString, QString> values;
        for (const QJsonValue& field : vault.item(kUuid).value("fields").toArray())
            values.insert(field.toObject().value("type").toString(), vault.plain(field.toObject().value("value")));
        QCOMPARE(values.value("password"), filled);
        QCOMPARE(values.value("username"), kUser);
        const QJsonObject reply = vault.command("generator", "get_history");
        QVERIFY2(reply.value("success").toBool(), qPrintable(QJsonDocument(reply).toJson()));
        QCOMPARE(reply.value("history").toArray().size(), 0);
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv)
{
    return JourneyMain::run<GeneratorJourneyTest>(argc, argv, [](const QString& data) {
        return ToolsJourney::seedVault(data, kPassword, [](const CommandProcessorUI& bridge) {
            return QList<QJsonObject>{ToolsJourney::loginRecord(bridge, kUuid, kTitle, kUser, kOldPassword)};
        });
    });
}

#include "tst_GeneratorJourney.moc"
