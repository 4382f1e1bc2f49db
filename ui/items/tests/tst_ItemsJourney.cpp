// The built program under X as a person adds items: one of every category from
// New Item, filling each field its template shows, and a login from New Login;
// then copying a password and moving a login to the trash and back in the wide
// window, and reading an item in the narrow one, where Hide Passwords conceals a
// password Show revealed. The vault is then read through the core and every
// typed value compared byte for byte. Each step's screenshot is kept for review.
#include "CoreConfigCommand.h"
#include "JourneyMain.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"
#include "ScreenText.h"
#include "SeedItems.h"

#include "items/editor/EditModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/TemplateModel.h"
#include "items/services/ItemServices.h"
#include "shell/bridge/CommandProcessorUI.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace {

const char kPassword[] = "Copper-Meadow-Signal-71";
const char kTotpSecret[] = "JBSWY3DPEHPK3PXP";

// What the picker and the editor offer, as the program's own models list them:
// per category its first template, the row it has in the picker and the
// editor's fields.
int listTemplates(const QString& data, const QString& out)
{
    CommandProcessorUI bridge;
    if (const int failed = SeedItems::newPrimaryVault(bridge, data, kPassword, KELVRA_RESOURCES_DIR))
        return failed;
    ItemServices services;
    services.bridge = &bridge;
    TemplateModel templates(services);
    EditModel editor(services);
    QJsonArray rows;
    int pickerRow = 0;
    for (const QVariant& category : templates.getAllCategories("primary")) {
        const QVariantMap meta = category.toMap();
        const QVariantList list = templates.getAllTemplatesForCategoryUUID(meta.value("uuid").toString(), "primary");
        if (list.isEmpty())
            continue;
        const QString uuid = list.first().toMap().value("uuid").toString();
        editor.showEditPageWithTemplate(uuid, "primary");
        QJsonArray fields;
        for (const QVariant& field : editor.fieldsModel()->items()) {
            const QVariantMap f = field.toMap();
            fields.append(QJsonObject{{"label", f.value("label").toString()}, {"type", f.value("type").toString()}});
        }
        rows.append(QJsonObject{
            {"row", pickerRow}, {"uuid", uuid}, {"category", meta.value("title").toString()}, {"fields", fields}});
        pickerRow += list.size();
    }
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return 5;
    file.write(QJsonDocument(rows).toJson());
    return 0;
}

// A field's key in an item: its label and how many fields of that label came before.
QString fieldKey(const QString& label, QHash<QString, int>& seen)
{
    return QString("%1#%2").arg(label).arg(seen[label]++);
}

bool setClipboard(const QString& text)
{
    QProcess xclip;
    xclip.start("xclip", {"-i", "-selection", "clipboard"});
    if (!xclip.waitForStarted(5000))
        return false;
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    return xclip.waitForFinished(5000) && xclip.exitCode() == 0;
}

QString clipboardText()
{
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    xclip.waitForFinished(5000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace

class ItemsJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    QJsonArray templates;
    // What was typed, by item title: field key to value, and the note.
    QHash<QString, QHash<QString, QString>> typedFields;
    QHash<QString, QString> typedNotes;
    QString loginTitle;
    // The number the login was filled with (valueFor).
    int loginItem = -1;
    QString loginPassword;
    int shot = 0;

    QString vaultFile() const { return program.data() + "/Vaults/primary/vault.kelvradb"; }

    void screenshot(const QString& name, int waitMs = 1200)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                    QString("journey-%1-%2").arg(++shot, 2, 10, QChar('0')).arg(name), waitMs));
    }

    // Characters outside ASCII are typed too: the window driver binds each to a key of its own first.
    void typeText(const QString& text) { QVERIFY(program.type(text, 30)); }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }

    // Where the item page's button of the row labelled `label` stands, read off the window as a person
    // reads it: the label in the item pane (the right third of the wide window, all of the narrow one), then
    // the button on the label's line.
    bool findRowButton(const QString& label, const QString& button, QPoint* at, bool narrow = false) const
    {
        const QImage shot = program.windowShot();
        const int left = narrow ? 0 : shot.width() * 2 / 3;
        const QRect pane(left, 0, shot.width() - left, shot.height());
        const QRect row = ScreenText(shot.copy(pane), program.path("")).find(label);
        if (row.isEmpty())
            return false;
        const QRect band(pane.left(), row.top() + row.height() / 2 - 22, pane.width(), 44);
        const QRect box = ScreenText(shot.copy(band), program.path("")).find(button);
        if (box.isEmpty())
            return false;
        *at = band.topLeft() + box.center();
        return true;
    }

    // Waits until the narrow window shows an item's page, with Back above the item's rows, or the
    // list, with its sort bar and no Back; seen is what it showed last.
    bool narrowShows(bool page, QString& seen) const
    {
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 20000; QTest::qWait(300)) {
            if (!clock.isValid())
                clock.start();
            const ScreenText text(program.windowShot(), program.path(""));
            seen = text.text();
            // The arrow before Back may read as part of the word.
            const bool back = text.text().contains("Back");
            const bool rows = !text.find("Username").isEmpty();
            if (page ? back && rows : !back && !rows && !text.find("Sort By:").isEmpty())
                return true;
        }
        return false;
    }

    // Waits, up to a limit, until the window shows one of the phrases (or, with shown false, none of
    // them): on a busy machine a page may take seconds to come or go, and keys sent before it is there
    // go astray. The screen reader can miss a phrase, so the caller goes on after the limit.
    bool awaitWindow(const QStringList& phrases, bool shown = true, int limitMs = 15000) const
    {
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < limitMs; QTest::qWait(200)) {
            if (!clock.isValid())
                clock.start();
            const ScreenText text(program.windowShot(), program.path(""));
            const bool any = std::any_of(phrases.begin(), phrases.end(),
                                         [&](const QString& phrase) { return !text.find(phrase, true).isEmpty(); });
            if (any == shown)
                return true;
        }
        return false;
    }
    // The editor's heading and its first box, as the reader takes them.
    static QStringList editorShown() { return {"Add", "Website icon"}; }

    // The item pane of the wide window (1067x594), right of the list.
    static QRect itemPane() { return QRect(712, 0, 355, 594); }

    // Waits until that part of the window (all of it for a null part) shows the phrase, and gives its
    // place in the window; an empty box once the limit has passed. seen is what was read last.
    QRect awaitPhrase(const QString& phrase, const QRect& part, QString& seen, int limitMs = 20000) const
    {
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < limitMs; QTest::qWait(200)) {
            if (!clock.isValid())
                clock.start();
            const ScreenText text(program.windowShot(), program.path(""));
            seen = text.text();
            for (const QRect& box : text.findAll(phrase))
                if (part.isNull() || part.contains(box))
                    return box;
        }
        return {};
    }

    // Searches for the text; the search selects its first row, and the wait ends once that row's page,
    // the one keys and copies then act on, is the page of the item filled as `item`: its first value
    // ends with "<item>.0", a word no other item's page shows.
    void searchFor(const QString& text, int item)
    {
        QVERIFY(program.focus());
        press("ctrl+f");
        press("ctrl+a");
        typeText(text);
        QString seen;
        QVERIFY2(!awaitPhrase(QString("%1.0").arg(item), itemPane(), seen).isEmpty(),
                 qPrintable(QString("the search for %1 showed no page of it: %2").arg(text, seen)));
    }

    static QString valueFor(int item, int field, const QString& type)
    {
        if (type == "totp")
            return kTotpSecret;
        return QString(" \"v\" \u20ac\u00fc %1.%2 ").arg(item).arg(field);
    }

    // Fills the editor the picker or New Login opened, from its title down to Save.
    void fillEditor(int item, const QString& title, const QJsonArray& fields, const QString& note)
    {
        QHash<QString, int> seen;
        QHash<QString, QString> values;
        // A new item's title starts as its template's name.
        press("ctrl+a");
        typeText(title);
        press("Tab"); // Change Icon
        press("Tab"); // the website-icon box
        for (int i = 0; i < fields.size(); ++i) {
            const QJsonObject field = fields.at(i).toObject();
            const QString type = field.value("type").toString();
            const QString key = fieldKey(field.value("label").toString(), seen);
            if (type == "section") {
                press("Tab"); // the heading's options button
                continue;
            }
            const QString value = valueFor(item, i, type);
            press("Tab");
            typeText(value);
            values.insert(key, value);
            if (type == "password")
                press("Tab"); // its Generate button
            press("Tab");     // its options button
        }
        press("Tab"); // Add Field
        press("Tab");
        const QStringList lines = note.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                press("Return");
            typeText(lines.at(i));
        }
        // Tab types a tab in the note; Ctrl+Tab leaves it for the tag, attachment and Save controls.
        press("ctrl+Tab");
        press("Tab");
        press("Tab");
        press("Tab");
        press("Tab");
        typedFields.insert(title, values);
        typedNotes.insert(title, note);
    }

    // Save; the editor makes way for the stored item's page. A save the keys missed leaves the
    // editor on the window and fails here, not as an item missing from the vault at the end.
    void save(const QString& name)
    {
        screenshot(name + "-filled", 300);
        press("space");
        const bool left = awaitWindow(editorShown(), false, 30000);
        screenshot(name + "-saved", 0);
        QVERIFY2(left, qPrintable(name + ": the editor is still shown after Save"));
    }

private slots:
    void initTestCase()
    {
        const QString listing = program.path("templates.json");
        const QString failed = JourneyStart::startUnlocked(program, kPassword, JourneyStart::Start{{listing}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QFile file(listing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        templates = QJsonDocument::fromJson(file.readAll()).array();
        QCOMPARE(templates.size(), 10);
        screenshot("unlocked", 2000);
    }

    // Ctrl+N opens the picker over every category; each first template's fields are filled and saved.
    void oneItemOfEachCategoryFromNewItem()
    {
        for (int i = 0; i < templates.size(); ++i) {
            const QJsonObject row = templates.at(i).toObject();
            const QString category = row.value("category").toString();
            QVERIFY(program.focus());
            press("ctrl+n");
            awaitWindow({"New Item"});
            if (i == 0)
                screenshot("picker", 1500);
            else
                QTest::qWait(600);
            for (int down = 0; down < row.value("row").toInt(); ++down)
                press("Down");
            press("Return");
            awaitWindow({"New Item"}, false);
            awaitWindow(editorShown());
            if (i == 0)
                screenshot("editor-opened", 1200);
            else
                QTest::qWait(1200);
            const QString title = QString("%1 \"%2\" \u20ac\u00fc").arg(category).arg(i);
            const QString note = QString("Note %1: \u20ac\u00fc \"quoted\"\tafter a tab\nsecond line ").arg(i);
            fillEditor(i, title, row.value("fields").toArray(), note);
            save(QString("new-%1").arg(row.value("uuid").toString()));
            if (QTest::currentTestFailed())
                return;
            if (row.value("uuid").toString() == "login.default") {
                loginItem = i;
                loginTitle = title;
                loginPassword = typedFields.value(title).value("Password#0");
            }
        }
        QVERIFY(!loginPassword.isEmpty());
    }

    // Shift+Ctrl+N opens a login straight away.
    void aLoginFromNewLogin()
    {
        QVERIFY(program.focus());
        press("shift+ctrl+n");
        awaitWindow(editorShown());
        QTest::qWait(1200);
        const QJsonArray fields = templates.at(0).toObject().value("fields").toArray();
        QCOMPARE(templates.at(0).toObject().value("uuid").toString(), QString("login.default"));
        fillEditor(templates.size(), "Throwaway login", fields, "gone soon");
        save("new-login");
    }

    // In the wide window the found login is the selected item: Shift+Ctrl+P, the Copy button of
    // its password and the password's context menu each copy it, and the clipboard is emptied
    // after the set time.
    void copyingThePasswordInTheWideWindow()
    {
        searchFor("Login \"", loginItem);
        screenshot("login-found", 0);
        press("shift+ctrl+p");
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), loginPassword, 5000);
        screenshot("password-copied-by-key", 300);

        // The password's row as the item page shows it: the alert boxes above the fields come and go.
        QPoint passwordCopy;
        QTRY_VERIFY2_WITH_TIMEOUT(findRowButton("Password", "Copy", &passwordCopy),
                                  "no Copy button on the password's row", 15000);
        const QPoint passwordValue(passwordCopy.x() - 127, passwordCopy.y());
        QVERIFY(setClipboard("something else"));
        QVERIFY(program.clickAt(passwordCopy));
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), loginPassword, 5000);
        screenshot("password-copied-by-button", 300);

        QVERIFY(setClipboard("something else"));
        QVERIFY(program.rightClickAt(passwordValue));
        screenshot("password-menu", 600);
        QVERIFY(program.clickAt(passwordValue + QPoint(16, 20))); // the menu's Copy, below the pointer
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), loginPassword, 5000);
        screenshot("password-copied-by-menu", 300);
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QString(), 60000);
        screenshot("clipboard-cleared", 300);
    }

    // Delete on the selected row asks, and the dialog's Move to Trash moves the login there. The
    // question names the login before anything is moved: Delete acts on whatever row is selected.
    void deleteMovesToTheTrash()
    {
        // The throwaway login was filled as the item after the ten of New Item.
        searchFor("Throwaway", templates.size());
        press("Return"); // to the list
        press("Delete");
        QString seen;
        const QRect question = awaitPhrase("move Throwaway login to trash?", QRect(), seen);
        screenshot("delete-asks", 0);
        QVERIFY2(!question.isEmpty(), qPrintable("Delete asked nothing about the login: " + seen));
        const QRect button = awaitPhrase("Move to Trash", QRect(), seen);
        QVERIFY2(!button.isEmpty(), qPrintable("no Move to Trash: " + seen));
        QVERIFY(program.clickAt(button.center()));
        // The search finds nothing once the login is in the trash.
        QVERIFY2(!awaitPhrase("No Match Found", QRect(), seen).isEmpty(), qPrintable("the login stayed: " + seen));
        screenshot("trashed", 0);
    }

    // A 500 px wide window shows the selected item as a page; Back returns to the list, and a
    // tap on a row shows that item's page again.
    void theNarrowWindow()
    {
        searchFor("Login \"", loginItem);
        QVERIFY(program.resize(500, 594));
        QString seen;
        QVERIFY2(narrowShows(true, seen), qPrintable("no item page: " + seen));
        screenshot("narrow-detail", 0);
        QVERIFY(program.clickAt(QPoint(21, 24))); // Back
        QVERIFY2(narrowShows(false, seen), qPrintable("Back left no list: " + seen));
        screenshot("narrow-list", 0);
        QVERIFY(program.clickAt(QPoint(250, 150))); // the first row
        QVERIFY2(narrowShows(true, seen), qPrintable("the tap showed no item page: " + seen));
        // The tapped row's own item: the login found, with its password's row.
        QVERIFY2(seen.contains("Login") && seen.contains("Password"), qPrintable(seen));
        screenshot("narrow-tapped", 0);
    }

    // The narrow window still shows the login's page. Its password's Show reveals it; Hide Passwords
    // (Shift+Ctrl+H) puts the dots back, drawn as they were before, and the row offers Show again.
    void hidePasswordsConcealsTheShownPassword()
    {
        const QString value = loginPassword.trimmed().section(' ', -1); // "<item>.<field>", as the reader takes it
        QPoint show;
        QTRY_VERIFY2_WITH_TIMEOUT(findRowButton("Password", "Show", &show, true), "no Show on the password's row",
                                  15000);
        // The value, between the label's column and the button.
        const QRect dots(show.x() - 230, show.y() - 14, 190, 28);
        const QImage concealed = program.windowShot().copy(dots);
        QVERIFY2(ScreenText(program.windowShot(), program.path("")).find(value).isEmpty(),
                 "the password shows before Show");
        QVERIFY(program.clickAt(show));
        QString seen;
        QVERIFY2(!awaitPhrase(value, QRect(), seen).isEmpty(), qPrintable("Show revealed nothing: " + seen));
        QPoint hide;
        QTRY_VERIFY2_WITH_TIMEOUT(findRowButton("Password", "Hide", &hide, true),
                                  "no Hide on the revealed password's row", 5000);
        screenshot("password-shown", 0);

        QVERIFY(program.focus());
        press("shift+ctrl+h");
        QVERIFY2(awaitWindow({value}, false), "the password still shows after Hide Passwords");
        QTRY_VERIFY2_WITH_TIMEOUT(findRowButton("Password", "Show", &show, true),
                                  "the password's row offers no Show after Hide Passwords", 15000);
        QTRY_COMPARE_WITH_TIMEOUT(program.windowShot().copy(dots), concealed, 5000);
        screenshot("passwords-hidden", 0);
    }

    void theVaultHoldsEveryTypedValue()
    {
        program.stop();
        const QString folder = program.path("check/");
        QVERIFY(QDir().mkpath(folder + "temp"));
        QVERIFY(QDir().mkpath(folder + "Vaults/primary"));
        QVERIFY(QFileInfo(vaultFile()).size() > 0);
        // The database with its journal files, as the program left them.
        const QDir primary(program.data() + "/Vaults/primary");
        for (const QString& name : primary.entryList(QDir::Files))
            QVERIFY(QFile::copy(primary.filePath(name), folder + "Vaults/primary/" + name));
        CommandProcessorUI bridge;
        // Template fields take their labels from the program's templates.
        QVERIFY(configureCore(bridge, folder, KELVRA_RESOURCES_DIR).value("success").toBool());
        CommandProcessorUI::Secret secret = Kelvra::makeSecureString(kPassword);
        QVERIFY(bridge
                    .sendCommandWithSecret({{"type", "master"}, {"action", "unlock_password"}, {"data", QJsonObject()}},
                                           secret)
                    .value("success")
                    .toBool());
        const QJsonObject listed = bridge.sendCommand(
            {{"type", "item"}, {"action", "list"}, {"vault_uuid", "primary"}, {"data", QJsonObject()}});
        QVERIFY2(listed.value("success").toBool(), qPrintable(QJsonDocument(listed).toJson()));
        QHash<QString, QString> uuids;
        for (const QJsonValue& row : listed.value("items").toArray())
            uuids.insert(row.toObject().value("title").toString(), row.toObject().value("uuid").toString());
        QVERIFY2(!uuids.contains("Throwaway login"), "the trashed login is still listed");
        QStringList mismatches;
        for (auto item = typedFields.cbegin(); item != typedFields.cend(); ++item) {
            if (item.key() == "Throwaway login")
                continue;
            QVERIFY2(uuids.contains(item.key()),
                     qPrintable(item.key() + " not among: " + QStringList(uuids.keys()).join(" | ")));
            const QJsonObject got = bridge.sendCommand(
                {{"type", "item"},
                 {"action", "get_item"},
                 {"vault_uuid", "primary"},
                 {"data", QJsonObject{{"uuid", uuids.value(item.key())}, {"vault_uuid", "primary"}}}});
            QVERIFY2(got.value("success").toBool(), qPrintable(QJsonDocument(got).toJson()));
            const QJsonObject stored = got.value("item").toObject();
            QCOMPARE(stored.value("title").toString(), item.key());
            QCOMPARE(bridge.decryptToQString(stored.value("note").toString()), typedNotes.value(item.key()));
            QHash<QString, int> seen;
            QHash<QString, QString> values;
            for (const QJsonValue& value : stored.value("fields").toArray()) {
                const QJsonObject field = value.toObject();
                values.insert(fieldKey(field.value("label").toString(), seen),
                              bridge.decryptToQString(field.value("value").toString()));
            }
            for (auto typed = item.value().cbegin(); typed != item.value().cend(); ++typed)
                if (values.value(typed.key()) != typed.value())
                    mismatches << QString("%1 / %2: \"%3\" != \"%4\"")
                                      .arg(item.key(), typed.key(), values.value(typed.key()), typed.value());
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join('\n')));
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

// The seed child makes the vault and writes what the picker offers to the file named after the folder.
int main(int argc, char** argv)
{
    return JourneyMain::run<ItemsJourneyTest>(
        argc, argv, [](const QString& data) { return listTemplates(data, QCoreApplication::arguments().value(3)); });
}

#include "tst_ItemsJourney.moc"
