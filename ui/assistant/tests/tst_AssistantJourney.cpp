// The built program under X with the repository's extension client as the browser: the user
// lets the unknown browser connect and types the PIN it shows into the assistant, saves the
// login the browser offers from the assistant's Add page, picks it from the assistant's list to
// fill it, types a note into it in the assistant's editor, puts the list away with Escape, makes
// a new login with a note there, adds to the note of a login the vault already had, and changes
// the first login's password from the change-password page. The odd characters of the logins and
// the notes reach the vault, and the login's come back to the browser, unchanged; the old password
// stays in the password's history.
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
const QString kNewTitle = QStringLiteral("Garden Shed");
const QString kNewNote = QString::fromUtf8("  Gate \"7\"\t'Gr\xC3\xBCn' 3\xE2\x82\xAC  ");
// A login the vault holds from before, for no site of the browser's, with a note.
const char kCellarUuid[] = "5b8e2c41-7a93-4d06-b1f5-3c9e0a7d2f84";
const QString kCellarTitle = QStringLiteral("Cellar Door");
const QString kCellarNote = QString::fromUtf8(" Hinge \"K\"\tbox 'T\xC3\xBCr' 9\xE2\x82\xAC ");
const QString kCellarAdded = QString::fromUtf8("oil 'Fr\xC3\xBCh' 2\xE2\x82\xAC\t\"x\" ");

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
    // The password the change-password page generated, as the browser received it.
    QString changedPassword;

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

    // The value of the browser's next "key VALUE" line (VALUE hex-encoded UTF-8); empty when none came.
    QString browserValue(const QByteArray& key, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            browserOutput += browser.readAllStandardOutput();
            const int at = browserOutput.indexOf(key + ' ');
            const int end = at < 0 ? -1 : browserOutput.indexOf('\n', at);
            if (end >= 0) {
                const QByteArray hex = browserOutput.mid(at + key.size() + 1, end - at - key.size() - 1);
                browserOutput.remove(0, end + 1);
                return QString::fromUtf8(QByteArray::fromHex(hex));
            }
            if (browser.state() == QProcess::NotRunning)
                break;
            browser.waitForReadyRead(100);
        }
        std::fprintf(stderr, "BROWSER STDERR:\n%s\n", browser.readAllStandardError().constData());
        return {};
    }

    // The browser's next step, asked for on its input.
    bool tellBrowser(const QByteArray& step) { return browser.write(step + '\n') == step.size() + 1; }

    // The user clicks the browser's toolbar button, in the page left of the assistant: the
    // assistant's list or page opens at the pointer.
    bool clickInBrowser(const QByteArray& step) { return xdotool({"mousemove", "300", "300"}) && tellBrowser(step); }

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

    // Waits until the assistant no longer shows the phrase (a page closed).
    bool waitUntilGone(const QString& phrase, int threshold, int timeoutMs = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (waitForPhrase(phrase, false, threshold, 1).isEmpty())
                return true;
            QTest::qWait(300);
        }
        return false;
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

    bool waitUntilHidden(int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (assistantArea().isEmpty())
                return true;
            QTest::qWait(200);
        }
        return false;
    }

    // Double clicks the row until the phrase that its double click brings shows; a double click
    // while the list still settles may go unseen.
    QRect doubleClickUntil(const QRect& row, const QString& phrase, bool wholeLine, int threshold)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!clickOnScreen(row.center(), 2))
                return {};
            const QRect found = waitForPhrase(phrase, wholeLine, threshold, 5000);
            if (!found.isEmpty())
                return found;
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        const QString failed = JourneyStart::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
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
        // The list, not the Add page shown before it, whose title field reads "Example" too at
        // another height: only the list has Add New.
        QVERIFY2(!waitForPhrase("Add New").isEmpty(), "the assistant shows no list");
        QRect row = waitForPhrase("Example");
        QVERIFY2(!row.isEmpty(), "the assistant lists no login of the site");
        screenshot("list");
        // A double click while the list still settles may go unseen: the user tries again while
        // the assistant still shows (the fill hides it), on the row where it stands then; the
        // picked row has light type.
        bool filled = false;
        for (int attempt = 0; attempt < 3 && !filled; ++attempt) {
            if (attempt > 0 &&
                (assistantArea().isEmpty() || (row = waitForPhrase("Example", false, 100, 5000)).isEmpty()))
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
        QVERIFY2(waitUntilGone("Save", 60), "the editor stayed open");
        screenshot("note-saved");
    }

    // Back in the main window the assistant goes away; the browser's toolbar brings its list
    // back, which Escape puts away again.
    void escapeHidesTheList()
    {
        QVERIFY(program.focus());
        QVERIFY2(waitUntilHidden(), "the assistant stayed open beside the main window");
        QVERIFY(clickInBrowser("list"));
        QVERIFY(browserReached("asked for the list"));
        QVERIFY2(!waitForPhrase("Add New").isEmpty(), "no list for the toolbar button");
        screenshot("list-before-escape");
        QVERIFY(program.key("Escape"));
        QVERIFY2(waitUntilHidden(), "Escape left the assistant open");
    }

    // The browser's toolbar brings the list once more, whose Add New opens the editor on a new
    // login with its note.
    void aNewLoginWithANoteIsSavedFromTheAssistantsEditor()
    {
        QVERIFY(clickInBrowser("list"));
        QVERIFY(browserReached("asked for the list"));
        const QRect add = waitForPhrase("Add New");
        screenshot("list-to-add");
        QVERIFY2(!add.isEmpty(), "no Add New on the list");
        QVERIFY(clickOnScreen(add.center()));
        const QRect title = waitForPhrase("Add Title", false, 170);
        screenshot("new-login");
        QVERIFY2(!title.isEmpty(), "no editor for a new login");
        QVERIFY(clickOnScreen(title.center()));
        QVERIFY(ToolsJourney::typeText(program, kNewTitle));
        const QRect note = waitForPhrase("Note", false, 170);
        QVERIFY2(!note.isEmpty(), "no note field in the new login's editor");
        QVERIFY(clickOnScreen(note.center()));
        QVERIFY(ToolsJourney::typeText(program, kNewNote));
        const QRect save = waitForPhrase("Save", false, 60);
        screenshot("new-login-typed");
        QVERIFY(!save.isEmpty());
        QVERIFY(clickOnScreen(save.center()));
        QVERIFY2(waitUntilGone("Save", 60), "the new login's editor stayed open");
        screenshot("new-login-saved");
    }

    // The list's search finds the login the vault had; its editor shows the note in the clear,
    // and what is typed at its end is kept with it.
    void aNoteAlreadyThereIsEditedInTheAssistantsEditor()
    {
        const QRect search = waitForPhrase("Search", false, 170);
        QVERIFY2(!search.isEmpty(), "no search on the list");
        QVERIFY(clickOnScreen(search.center()));
        QVERIFY(ToolsJourney::typeText(program, "Cellar"));
        // The first row found is picked, in light type.
        const QRect row = waitForPhrase(kCellarTitle, false, 100);
        screenshot("search");
        QVERIFY2(!row.isEmpty(), "the search did not find the login the vault had");
        const QRect area = assistantArea();
        QVERIFY(clickOnScreen(QPoint(area.right() - 45, row.bottom())));
        const QRect edit = waitForPhrase("Edit", true);
        screenshot("cellar-detail");
        QVERIFY2(!edit.isEmpty(), "no Edit on the found login's page");
        QVERIFY(clickOnScreen(edit.center()));
        // Protected text in the field, or an empty one, has no word of the note.
        const QRect note = waitForPhrase("Hinge");
        screenshot("cellar-edit");
        QVERIFY2(!note.isEmpty(), "the editor does not show the login's note in the clear");
        QVERIFY(clickOnScreen(note.center()));
        QVERIFY(program.key("ctrl+End"));
        QVERIFY(ToolsJourney::typeText(program, kCellarAdded));
        const QRect save = waitForPhrase("Save", false, 60);
        screenshot("cellar-note-typed");
        QVERIFY(!save.isEmpty());
        QVERIFY(clickOnScreen(save.center()));
        QVERIFY2(waitUntilGone("Save", 60), "the editor stayed open");
        screenshot("cellar-note-saved");
    }

    // The browser asks for the change-password page; the login's double click opens the
    // generator, whose Fill hands the new password to the browser. The site's changed password
    // comes back as a capture, confirmed on the assistant's update page.
    void thePasswordIsChangedFromTheChangePasswordPage()
    {
        QVERIFY(clickInBrowser("change"));
        QVERIFY(browserReached("change asked"));
        const QRect page = waitForPhrase("Change Password");
        screenshot("change-page");
        QVERIFY2(!page.isEmpty(), "no change-password page");
        const QRect row = waitForPhrase("Example");
        QVERIFY2(!row.isEmpty(), "the change-password page lists no login");
        const QRect fill = doubleClickUntil(row, "Fill", true, 60);
        screenshot("change-generator");
        QVERIFY2(!fill.isEmpty(), "no generator for the chosen login");
        QVERIFY(clickOnScreen(fill.center()));
        changedPassword = browserValue("generated");
        QVERIFY2(!changedPassword.isEmpty(), "the browser got no generated password");
        QVERIFY(browserReached("change captured"));
        QVERIFY2(!waitForPhrase("Confirm Password Change").isEmpty(), "no update page for the changed password");
        const QRect update = waitForPhrase("Update", true, 60);
        screenshot("change-confirm");
        QVERIFY(!update.isEmpty());
        QVERIFY(clickOnScreen(update.center()));
        QVERIFY2(browserReached("updated"), "the changed password was never stored");
        screenshot("change-stored");
    }

    void theVaultHoldsTheLoginsAsTyped()
    {
        program.stop();
        ToolsJourney::VaultReader vault;
        QVERIFY(vault.open(program, kPassword));
        const QHash<QString, QString> items = vault.items();
        QCOMPARE(items.size(), 3);
        QVERIFY(items.contains("Example") && items.contains(kNewTitle) && items.contains(kCellarTitle));
        const QJsonObject item = vault.item(items.value("Example"));
        QStringList users;
        QStringList secrets;
        int passwordUid = -1;
        for (const QJsonValue& field : item.value("fields").toArray()) {
            const QString type = field.toObject().value("type").toString();
            if (type == "username") {
                users << vault.plain(field.toObject().value("value"));
            } else if (type == "password") {
                secrets << vault.plain(field.toObject().value("value"));
                passwordUid = field.toObject().value("item_field_uid").toInt();
            }
        }
        QCOMPARE(users, QStringList{kUser});
        QCOMPARE(secrets, QStringList{changedPassword});
        QCOMPARE(vault.plain(item.value("note")), kNote);
        const QJsonObject history = vault.command(
            "item", "get_item_field_history",
            {{"uuid", items.value("Example")}, {"vault_uuid", "primary"}, {"item_field_uid", passwordUid}});
        QStringList old;
        for (const QJsonValue& entry : history.value("history").toArray())
            old << vault.plain(entry.toObject().value("value"));
        QCOMPARE(old, QStringList{kSecret});

        const QJsonObject added = vault.item(items.value(kNewTitle));
        QCOMPARE(added.value("template").toString(), QString("login.default"));
        QCOMPARE(vault.plain(added.value("note")), kNewNote);

        const QJsonObject cellar = vault.item(items.value(kCellarTitle));
        QCOMPARE(vault.plain(cellar.value("note")), kCellarNote + kCellarAdded);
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
        return ToolsJourney::seedVault(
            QString::fromLocal8Bit(argv[2]), kPassword, [](const CommandProcessorUI& bridge) {
                QJsonObject cellar =
                    ToolsJourney::loginRecord(bridge, kCellarUuid, kCellarTitle, "cellar", "Cask-Barrel-Stave-31");
                cellar.insert("note", bridge.encryptToProtectedText(kCellarNote));
                return QList<QJsonObject>{cellar};
            });
    }
    QGuiApplication app(argc, argv);
    AssistantJourneyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AssistantJourney.moc"
