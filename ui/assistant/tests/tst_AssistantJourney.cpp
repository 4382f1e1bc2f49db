// The built program under X with the repository's extension client as the browser: the user
// lets the unknown browser connect and types the PIN it shows into the assistant, saves the
// login the browser offers from the assistant's Add page, picks it from the assistant's list to
// fill it, and types a note into it in the assistant's editor. The odd characters of the login
// and the note reach the vault, and the login's come back to the browser, unchanged.
#include "ScreenText.h"
#include "ToolsJourney.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

const char kPassword[] = "Lantern-Orchard-Pebble-57";
const char kPin[] = "5820";
// Spaces at both ends, both quotes, a tab, ü and €.
const QString kUser = QString::fromUtf8(" \"J\xC3\xBCrgen\" O'Neil\t\xE2\x82\xAC ");
const QString kSecret = QString::fromUtf8("  pa\"ss\tw\xE2\x82\xACrd '\xC3\xBC' ");
const QString kNote = QString::fromUtf8(" Door \"B\"\tcode 'M\xC3\xBC' 5\xE2\x82\xAC ");

QString xdotoolOutput(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    return tool.waitForFinished(15000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace

class AssistantJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    QProcess browser;
    QByteArray browserOutput;
    QString assistant;
    int shot = 0;

    void screenshot(const QString& name)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                    QString("assistant-%1-%2").arg(++shot, 2, 10, QChar('0')).arg(name), 800));
    }

    // The browser's next step done; false when it failed or never got there.
    bool browserReached(const QByteArray& step, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            browserOutput += browser.readAllStandardOutput();
            const int at = browserOutput.indexOf(step + '\n');
            if (at >= 0) {
                browserOutput.remove(0, at + step.size() + 1);
                return true;
            }
            if (browser.state() == QProcess::NotRunning)
                break;
            browser.waitForReadyRead(100);
        }
        std::fprintf(stderr, "BROWSER STDERR:\n%s\n", browser.readAllStandardError().constData());
        return false;
    }

    // The program's visible window beside its main one: the assistant, wherever it shows.
    QRect assistantArea()
    {
        const QString pid = QString::number(program.processId());
        const QString main = xdotoolOutput({"search", "--onlyvisible", "--all", "--pid", pid, "--name", "^Kelvra$"});
        assistant.clear();
        for (const QString& window : xdotoolOutput({"search", "--onlyvisible", "--pid", pid}).split('\n'))
            if (!window.isEmpty() && window != main)
                assistant = window;
        if (assistant.isEmpty())
            return {};
        const QString geometry = xdotoolOutput({"getwindowgeometry", "--shell", assistant});
        const auto value = [&geometry](const QString& key) {
            const int at = geometry.indexOf(key + "=");
            return at < 0 ? 0 : geometry.mid(at + key.size() + 1).section('\n', 0, 0).toInt();
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }

    // Waits until the assistant shows the phrase (with wholeLine, as the end of a line: a
    // button's label, not a word of a sentence); where it stands on the screen, else empty.
    // A threshold reads light type on a coloured button (see ScreenText).
    QRect waitForPhrase(const QString& phrase, bool wholeLine = false, int threshold = 0, int timeoutMs = 30000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QRect area = assistantArea();
            if (area.width() > 0) {
                const QImage picture = QGuiApplication::primaryScreen()
                                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                           .toImage();
                const QRect found = ScreenText(picture, program.path("ocr"), threshold).find(phrase, wholeLine);
                if (!found.isEmpty())
                    return found.translated(area.topLeft());
            }
            QTest::qWait(500);
        }
        return {};
    }

    bool focusAssistant() const
    {
        return xdotool({"windowraise", assistant}) && xdotool({"windowfocus", "--sync", assistant});
    }

    bool clickOnScreen(const QPoint& point, int clicks = 1)
    {
        return focusAssistant() && xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())}) &&
               xdotool({"click", "--repeat", QString::number(clicks), "--delay", "80", "1"});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(program.prepare());
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(), {"--seed", program.data()}), 0);
        QVERIFY2(program.start(), "no data-location chooser");
        QVERIFY2(program.openRecentFolder(), "the program showed no frame");
        QVERIFY2(ToolsJourney::unlock(program, kPassword), "the main page did not show");
        QDir().mkpath(program.path("ocr"));
        browser.start("/usr/bin/python3",
                      {QStringLiteral(ASSISTANT_BROWSER_SCRIPT), QString::number(program.processId()), kPin,
                       kUser.toUtf8().toHex(), kSecret.toUtf8().toHex()});
        QVERIFY(browser.waitForStarted(10000));
    }

    // The client is no browser the program knows: it asks to connect, then for the PIN.
    void theUserPairsTheBrowser()
    {
        QVERIFY(browserReached("pairing"));
        const QRect allow = waitForPhrase("Allow", true, 60);
        QVERIFY2(!allow.isEmpty(), "no connection request in the assistant");
        screenshot("connection-request");
        QVERIFY(clickOnScreen(allow.center()));
        const QRect pin = waitForPhrase("Authenticate Browser");
        screenshot("pin-page");
        QVERIFY2(!pin.isEmpty(), "no PIN page");
        QVERIFY(focusAssistant());
        QVERIFY(program.type(kPin, 120));
        QVERIFY(browserReached("paired"));
    }

    void theOfferedLoginIsSavedFromTheAssistant()
    {
        QVERIFY(browserReached("offered"));
        QVERIFY2(!waitForPhrase("Add Item").isEmpty(), "no Add page");
        const QRect save = waitForPhrase("Save", true, 60);
        QVERIFY(!save.isEmpty());
        screenshot("add-page");
        QVERIFY(clickOnScreen(save.center()));
        QVERIFY2(browserReached("saved"), "the browser never found the login stored");
    }

    void theLoginIsPickedToFill()
    {
        QVERIFY(browserReached("asked"));
        const QRect row = waitForPhrase("Example");
        QVERIFY2(!row.isEmpty(), "the assistant lists no login of the site");
        screenshot("list");
        // A double click while the list still settles may go unseen: the user tries again while
        // the assistant still shows.
        bool filled = false;
        for (int attempt = 0; attempt < 3 && !filled; ++attempt) {
            if (attempt > 0 && waitForPhrase("Example", false, 100, 1000).isEmpty())
                break;
            QVERIFY(clickOnScreen(row.center(), 2));
            filled = browserReached("filled", 5000);
        }
        QVERIFY2(filled || browserReached("filled"), "the browser was not filled as saved");
        screenshot("filled");
    }

    // The list's row opens the login's page, whose Edit takes a note.
    void aNoteIsTypedInTheAssistantsEditor()
    {
        QVERIFY(browserReached("asked again"));
        // The picked row stays highlighted.
        const QRect row = waitForPhrase("Example", false, 100);
        screenshot("list-again");
        QVERIFY2(!row.isEmpty(), "the second toolbar click showed no list");
        const QRect area = assistantArea();
        QVERIFY(clickOnScreen(QPoint(area.right() - 45, row.bottom())));
        const QRect edit = waitForPhrase("Edit", true);
        screenshot("detail-page");
        QVERIFY2(!edit.isEmpty(), "no Edit on the login's page");
        QVERIFY(clickOnScreen(edit.center()));
        const QRect note = waitForPhrase("Note", false, 170);
        screenshot("edit-page");
        QVERIFY2(!note.isEmpty(), "no note field in the editor");
        QVERIFY(clickOnScreen(note.center()));
        QVERIFY(ToolsJourney::typeText(program, kNote));
        const QRect save = waitForPhrase("Save", false, 60);
        screenshot("note-typed");
        QVERIFY(!save.isEmpty());
        QVERIFY(clickOnScreen(save.center()));
        QVERIFY2(waitForPhrase("Save", false, 60, 5000).isEmpty(), "the editor stayed open");
        screenshot("note-saved");
    }

    void theVaultHoldsTheLoginAsTyped()
    {
        program.stop();
        ToolsJourney::VaultReader vault;
        QVERIFY(vault.open(program, kPassword));
        const QHash<QString, QString> items = vault.items();
        QCOMPARE(items.size(), 1);
        const QJsonObject item = vault.item(items.begin().value());
        QStringList users;
        QStringList secrets;
        for (const QJsonValue& field : item.value("fields").toArray()) {
            const QString type = field.toObject().value("type").toString();
            if (type == "username")
                users << vault.plain(field.toObject().value("value"));
            else if (type == "password")
                secrets << vault.plain(field.toObject().value("value"));
        }
        QCOMPARE(users, QStringList{kUser});
        QCOMPARE(secrets, QStringList{kSecret});
        QCOMPARE(vault.plain(item.value("note")), kNote);
    }

    void cleanupTestCase()
    {
        browser.kill();
        browser.waitForFinished(5000);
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
    AssistantJourneyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AssistantJourney.moc"
