// The built program under X as a person edits a login: a new password (the old one goes
// into the field's history, from where it is restored), a field added, renamed, given
// another type and moved, another removed, a tag added and one removed, a 5 kB file
// attached, saved back to disk, renamed, moved and removed; a picture of one's own becomes its
// icon; leaving the editor with changes asks first; the copy keys say what they did. Then the
// same login is edited in a 500 px wide window. The vault is read
// through the core at the end and every value compared byte for byte.
#include "CoreConfigCommand.h"
#include "JourneyChecks.h"
#include "JourneyMain.h"
#include "JourneyStart.h"
#include "ProgramUnderX.h"
#include "SeedItems.h"
#include "WindowDriver.h"
#include "XClipboard.h"

#include "items/editor/EditModel.h"
#include "items/models/EditAttachmentsModel.h"
#include "items/models/EditFieldsModel.h"
#include "items/models/EditTagsModel.h"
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
#include <QRect>
#include <QTest>

namespace {

const char kPassword[] = "Copper-Meadow-Signal-71";
const char kTitle[] = "Mail \"box\" \u20ac\u00fc";
const char kOldPassword[] = "abc";
const char kUsername[] = " \u00fcser \"one\" ";
const char kLongLabel[] = "Recovery phone number of the account holder abroad";
const char kLongValue[] = "+49 30 1234 \u20ac";
const char kOldTag[] = "Old tag";
const char kNote[] = " Note \"n\"\t\u20ac\u00fc ";

// The login the journey edits, saved through the editor the program uses, in a child
// process so that every file of the core is closed before the program opens the folder.
int seedVault(const QString& data)
{
    CommandProcessorUI bridge;
    if (const int failed = SeedItems::newPrimaryVault(bridge, data, kPassword, KELVRA_RESOURCES_DIR))
        return failed;
    ItemServices services;
    services.bridge = &bridge;
    EditModel editor(services);
    editor.showEditPageWithTemplate("login.default", "primary");
    EditFieldsModel& fields = *editor.fieldsModel();
    const QVariantList rows = fields.items();
    for (int i = 0; i < rows.size(); ++i) {
        const QString label = rows.at(i).toMap().value("label").toString();
        if (label == "Username")
            fields.setValue(i, bridge.encryptToProtectedText(QString::fromUtf8(kUsername)));
        else if (label == "Password")
            fields.setValue(i, bridge.encryptToProtectedText(QString::fromUtf8(kOldPassword)));
        else if (label == "Website")
            fields.setValue(i, bridge.encryptToProtectedText(QStringLiteral("https://mail.example.com")));
    }
    fields.append({{"type", "text"},
                   {"label", QString::fromUtf8(kLongLabel)},
                   {"value", bridge.encryptToProtectedText(QString::fromUtf8(kLongValue))},
                   {"item_field_uid", fields.generateCustomUIDforNewField()}});
    editor.setItemTitle(QString::fromUtf8(kTitle));
    editor.tagsModel()->append(kOldTag);
    editor.saveAction();
    return editor.isUpdate() ? 0 : 5;
}

// Where tesseract reads each word of a picture, scaled up twice for the window's small type.
struct Word {
    QString text;
    QRect box;
};

QList<Word> readWords(const QImage& picture, const QString& folder)
{
    const QString file = folder + "/ocr.png";
    if (!picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
             .convertToFormat(QImage::Format_Grayscale8)
             .save(file))
        return {};
    QProcess tesseract;
    // Its worker threads spin on a loaded machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    tesseract.setProcessEnvironment(environment);
    tesseract.start("tesseract", {file, "stdout", "tsv"});
    if (!tesseract.waitForFinished(60000))
        return {};
    QList<Word> words;
    for (const QString& line : QString::fromUtf8(tesseract.readAllStandardOutput()).split('\n')) {
        const QStringList cells = line.split('\t');
        if (cells.size() < 12 || cells.at(0) != "5" || cells.at(11).trimmed().isEmpty())
            continue;
        words.append({cells.at(11).trimmed(), QRect(cells.at(6).toInt() / 2, cells.at(7).toInt() / 2,
                                                    cells.at(8).toInt() / 2, cells.at(9).toInt() / 2)});
    }
    return words;
}

QString wordsText(const QList<Word>& words)
{
    QStringList texts;
    for (const Word& word : words)
        texts << word.text;
    return texts.join(' ');
}

} // namespace

class ItemEditorJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    int shot = 0;
    QString newPassword = QString::fromUtf8(" N3w \"Pa55\" \u20ac\u00fc Mistral-Harbour-88 ");
    QString addedValue = QString::fromUtf8(" added \"x\" \u20ac\u00fc ");
    QString addedLabel = QString::fromUtf8("PIN \"b\" \u00fc");
    QString newTag = QString::fromUtf8("Work \u20ac\u00fc");
    QString attachmentName = "scan.bin";
    QString renamedName = QString::fromUtf8("Scan \u00fc.bin");
    QByteArray attachmentBytes;
    QString narrowUsername = QString::fromUtf8(" narrow \"n\" \u00fc ");
    QString extraName = "extra.txt";
    // The title the login ends with.
    QString title = QString::fromUtf8("Mail \"kept\" \u20ac\u00fc ");

    void screenshot(const QString& name, int waitMs = 1200)
    {
        QVERIFY(ProgramUnderX::keep(QStringLiteral(SCREENSHOT_DIR),
                                    QString("editor-%1-%2").arg(++shot, 2, 10, QChar('0')).arg(name), waitMs));
    }

    // xdotool types a character that has no key by lending it a spare key code, and the
    // program may read that key after the code is given back, so such a character goes in
    // as a person with no key for it enters it: copied, then pasted with Ctrl+V.
    void typeText(const QString& text)
    {
        QString plain;
        const auto flush = [&] {
            if (!plain.isEmpty())
                QVERIFY(program.type(plain, 30));
            plain.clear();
        };
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                plain += c;
                continue;
            }
            flush();
            QVERIFY(XClipboard::set(QString(c)));
            QVERIFY(program.key("ctrl+v"));
            QTest::qWait(100);
        }
        flush();
    }
    void press(const QString& keys, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            QVERIFY(program.key(keys));
            QTest::qWait(60);
        }
    }

    QList<Word> screenWords() const { return readWords(program.windowShot(), program.path("")); }

    // Waits until the window shows the words; seen is what it showed last.
    bool shows(const QString& text, QString& seen, int timeoutMs = 15000) const
    {
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < timeoutMs; QTest::qWait(300)) {
            if (!clock.isValid())
                clock.start();
            seen = wordsText(screenWords());
            if (seen.contains(text))
                return true;
        }
        return false;
    }

    // Clicks the nth word of that text on the window, as a person clicks the button they read.
    bool clickWord(const QString& text, int nth = 0, QString* seen = nullptr)
    {
        QList<Word> words;
        for (int attempt = 0; attempt < 20; ++attempt) {
            words = screenWords();
            int found = 0;
            for (const Word& word : words)
                if (word.text == text && found++ == nth)
                    return program.clickAt(word.box.center());
            QTest::qWait(300);
        }
        if (seen)
            *seen = wordsText(words);
        return false;
    }

    // Clicks the middle of the first run of words that reads the phrase.
    void clickPhrase(const QString& phrase)
    {
        const QStringList parts = phrase.split(' ');
        QList<Word> words;
        for (int attempt = 0; attempt < 20; ++attempt) {
            words = screenWords();
            for (int i = 0; i + parts.size() <= words.size(); ++i) {
                bool match = true;
                for (int k = 0; k < parts.size() && match; ++k)
                    match = words.at(i + k).text == parts.at(k);
                if (match) {
                    const QRect box = words.at(i).box.united(words.at(i + parts.size() - 1).box);
                    QVERIFY(program.clickAt(box.center()));
                    QTest::qWait(300);
                    return;
                }
            }
            QTest::qWait(300);
        }
        screenshot("missing-" + parts.join('-'), 0);
        QFAIL(qPrintable(QString("no \"%1\" on the window: %2").arg(phrase, wordsText(words))));
    }

    // A right click that far right of the last word of that text on the item page.
    void rightClickRightOf(const QString& text, int dx)
    {
        QList<Word> words;
        for (int attempt = 0; attempt < 20; ++attempt) {
            words = screenWords();
            for (int i = words.size() - 1; i >= 0; --i)
                if (words.at(i).text == text && words.at(i).box.x() > 700) {
                    const QRect box = words.at(i).box;
                    QVERIFY(program.rightClickAt(QPoint(box.right() + dx, box.center().y())));
                    return;
                }
            QTest::qWait(300);
        }
        QFAIL(qPrintable(QString("no \"%1\" on the item page: %2").arg(text, wordsText(words))));
    }

    void clickButton(const QString& text, int nth = 0)
    {
        QString seen;
        QVERIFY2(clickWord(text, nth, &seen), qPrintable(QString("no \"%1\" on the window: %2").arg(text, seen)));
    }

    // The vault's one login is the list's first row.
    void findLogin()
    {
        QVERIFY(program.focus());
        QVERIFY(program.clickAt(QPoint(600, 145)));
        QTest::qWait(800);
    }

    // The editor opens on its title; Tab goes on through Change Icon, the website-icon box, then
    // each field's value (a password's Generate button after it) and its options button.
    void openEditor()
    {
        press("ctrl+e");
        QTest::qWait(1500);
    }

    static QString listedTitles(CommandProcessorUI& bridge)
    {
        QStringList titles;
        const QJsonObject listed = bridge.sendCommand(
            {{"type", "item"}, {"action", "list"}, {"vault_uuid", "primary"}, {"data", QJsonObject()}});
        for (const QJsonValue& row : listed.value("items").toArray())
            titles << row.toObject().value("title").toString();
        return titles.join(" | ");
    }

    QJsonObject storedLogin(CommandProcessorUI& bridge)
    {
        const QJsonObject listed = bridge.sendCommand(
            {{"type", "item"}, {"action", "list"}, {"vault_uuid", "primary"}, {"data", QJsonObject()}});
        for (const QJsonValue& row : listed.value("items").toArray())
            if (row.toObject().value("title").toString() == title) {
                const QJsonObject got = bridge.sendCommand(
                    {{"type", "item"},
                     {"action", "get_item"},
                     {"vault_uuid", "primary"},
                     {"data", QJsonObject{{"uuid", row.toObject().value("uuid")}, {"vault_uuid", "primary"}}}});
                return got.value("item").toObject();
            }
        return {};
    }

    // A fresh editor with the keys on the options of one of the two files (0 the first, 1 the second).
    void focusFileOptions(int file)
    {
        // The pointer away from where the file's menu opens (the page's Rename was clicked there):
        // the entry under it would take the highlight, and Down would pass it by.
        QVERIFY(WindowDriver::xdotool({"mousemove", "0", "0"}));
        QVERIFY(program.focus());
        STEP(openEditor());
        // Title, Change Icon, icon box, then the fields: Username, E-mail, Password (with
        // Generate), Website, the heading, Phone, One-time code, the long-labelled one, Security
        // question and the added one, each with its options; Add Field; the note.
        STEP(press("Tab", 24));
        STEP(press("ctrl+Tab"));      // the tag's Remove
        STEP(press("Tab", 3 + file)); // the tag field, Add tag, the first file's options, the second's
    }

private slots:
    void initTestCase()
    {
        // A 5 kB file with every byte value in it.
        for (int i = 0; i < 5120; ++i)
            attachmentBytes.append(static_cast<char>((i * 7 + i / 256) & 0xff));
        QFile file(program.path(attachmentName));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(attachmentBytes) == attachmentBytes.size());
        file.close();
        QFile extra(program.path(extraName));
        QVERIFY(extra.open(QIODevice::WriteOnly) && extra.write("a second file\n") > 0);
        extra.close();
        const QString failed = JourneyStart::startUnlocked(program, kPassword, JourneyStart::onLastFolder(true));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        STEP(screenshot("unlocked", 2000));
    }

    // The page of the login shows its weak password's alert, and a long label is cut short.
    void theItemPageShowsItsAlert()
    {
        STEP(findLogin());
        STEP(screenshot("login-page", 1500));
        QString seen;
        QVERIFY2(shows("Weak Password", seen), qPrintable(seen));
    }

    // The window's copy keys copy and say so, as the page's Copy does; the notice does not
    // hold back the next key.
    void theCopyKeySaysItCopied()
    {
        QVERIFY(XClipboard::set("before"));
        QVERIFY(program.focus());
        STEP(press("shift+ctrl+u"));
        QTRY_COMPARE_WITH_TIMEOUT(XClipboard::text(), QString::fromUtf8(kUsername), 3000);
        STEP(press("shift+ctrl+p"));
        // The notice shows for a second: the pictures are read afterwards.
        QList<QImage> shots;
        for (int i = 0; i < 6; ++i) {
            QTest::qWait(150);
            shots << program.windowShot();
        }
        QString seen;
        bool found = false;
        for (const QImage& shot : shots) {
            seen = wordsText(readWords(shot, program.path("")));
            found = found || seen.contains("Copied to Clipboard");
        }
        QVERIFY2(found, qPrintable(seen));
        QCOMPARE(XClipboard::text(), QString::fromUtf8(kOldPassword));
    }

    // One editor session: a new password, a field removed, one moved, one added, renamed and
    // given another type, a note with a tab, the old tag removed and a new one added, two
    // files attached; then Save.
    void editingTheLogin()
    {
        // The pointer away from where menus open: an entry under it would take the highlight.
        QVERIFY(WindowDriver::xdotool({"mousemove", "0", "0"}));
        STEP(openEditor());
        STEP(screenshot("editor-opened", 300));
        // Title, Change Icon, icon box, Username, its options, E-mail, its options, Password.
        STEP(press("Tab", 7));
        STEP(press("ctrl+a"));
        STEP(typeText(newPassword));
        // Generate, options, Website, options, the heading's options, Phone, options, One-time
        // code, options, Security question, options, Security answer, its options.
        STEP(press("Tab", 13));
        STEP(press("space"));
        STEP(screenshot("field-menu", 600));
        // A menu's keys skip what is greyed out and stop at its last entry, Remove Field.
        STEP(press("Down", 6));
        STEP(press("Return"));
        STEP(screenshot("field-removed", 600));
        // The keys stay on the row now in its place, the long-labelled field, the last one:
        // Move Field Up is its first entry.
        STEP(press("space"));
        STEP(press("Down"));
        STEP(press("Return"));
        STEP(screenshot("field-moved-up", 600));

        STEP(press("Tab", 3)); // Security question, its options, Add Field
        STEP(press("space"));
        STEP(screenshot("add-field-menu", 600));
        STEP(press("Down")); // Text
        STEP(press("Return"));
        // The new field's value has the keys.
        STEP(typeText(addedValue));
        STEP(press("Tab"));
        STEP(press("space"));
        STEP(press("Down", 2)); // Move Field Up, Rename Field (the last row cannot move down)
        STEP(press("Return"));
        STEP(press("ctrl+a"));
        STEP(typeText(addedLabel));
        STEP(press("Return"));
        STEP(screenshot("field-renamed", 600));
        STEP(press("space"));
        STEP(press("Down", 3)); // Move Field Up, Rename Field, Change Type
        STEP(press("Right"));
        STEP(screenshot("type-menu", 600));
        STEP(press("Down", 3)); // Text, Password, PIN
        STEP(press("Return"));
        STEP(screenshot("type-changed", 600));

        STEP(press("Tab")); // Add Field
        STEP(press("Tab")); // the note
        STEP(typeText(QString::fromUtf8(kNote)));
        STEP(press("ctrl+Tab")); // the old tag's Remove
        STEP(press("space"));
        STEP(screenshot("tag-removed", 600));
        STEP(typeText(newTag));
        STEP(press("Tab"));
        STEP(press("space")); // Add tag
        STEP(press("Tab"));   // the file field (the new tag's row sits above the tag field)
        STEP(typeText(program.path(attachmentName)));
        STEP(press("Tab"));
        STEP(press("space")); // Add attachment
        STEP(press("shift+Tab"));
        STEP(typeText(program.path(extraName)));
        STEP(press("Tab"));
        STEP(press("space"));
        STEP(screenshot("edited", 600));
        STEP(press("Tab")); // Save
        STEP(press("space"));
        STEP(screenshot("saved", 1500));
        QString seen;
        QVERIFY2(shows(extraName, seen), qPrintable(seen));
    }

    // With changes, Escape asks; Cancel there keeps the editor, No leaves it and drops them,
    // and Yes saves them.
    void leavingWithChangesAsks()
    {
        QVERIFY(program.focus());
        STEP(openEditor());
        STEP(press("ctrl+a"));
        STEP(typeText("Dropped title"));
        STEP(press("Escape"));
        STEP(screenshot("escape-pressed", 1000));
        QString seen;
        QVERIFY2(shows("Do you want to save the changes?", seen), qPrintable(seen));
        STEP(screenshot("save-changes-asked", 300));
        STEP(press("Escape")); // Cancel, which has the keys
        QTest::qWait(800);
        QVERIFY2(shows("Dropped title", seen), qPrintable(seen));
        STEP(screenshot("still-editing", 300));
        // Back into the title field, where the edit was.
        QVERIFY(program.clickAt(QPoint(893, 55)));
        STEP(press("Escape"));
        QVERIFY2(shows("Do you want to save the changes?", seen), qPrintable(seen));
        STEP(press("Left")); // No
        STEP(press("Return"));
        QTest::qWait(1000);
        QVERIFY2(!wordsText(screenWords()).contains("Dropped"), "the dropped title is still shown");
        STEP(screenshot("changes-dropped", 300));

        STEP(openEditor());
        STEP(press("ctrl+a"));
        STEP(typeText(title));
        STEP(press("Escape"));
        QVERIFY2(shows("Do you want to save the changes?", seen), qPrintable(seen));
        STEP(press("Left", 2)); // Yes
        STEP(press("Return"));
        STEP(screenshot("changes-saved", 1500));
    }

    // New Login while the editor holds changes asks the same question first: Cancel keeps
    // the editor with its changes, No drops them and opens the new login.
    void anotherItemWhileEditingAsks()
    {
        QVERIFY(program.focus());
        STEP(openEditor());
        STEP(press("ctrl+a"));
        STEP(typeText("Dropped title"));
        STEP(press("shift+ctrl+n"));
        STEP(screenshot("new-login-while-editing", 1000));
        QString seen;
        QVERIFY2(shows("Do you want to save the changes?", seen), qPrintable(seen));
        STEP(press("Escape")); // Cancel
        QTest::qWait(800);
        QVERIFY2(shows("Dropped title", seen), qPrintable(seen));
        QVERIFY(program.clickAt(QPoint(893, 55)));
        STEP(press("shift+ctrl+n"));
        QVERIFY2(shows("Do you want to save the changes?", seen), qPrintable(seen));
        STEP(press("Left")); // No
        STEP(press("Return"));
        QTest::qWait(1500);
        STEP(screenshot("new-login-opened", 300));
        QVERIFY2(!wordsText(screenWords()).contains("Dropped"), "the dropped title is still shown");
        // The new login is unchanged: Escape leaves it without a question.
        STEP(press("Escape"));
        QTest::qWait(1000);
        QVERIFY2(!wordsText(screenWords()).contains("save the changes"), "leaving an unchanged login asked");
        STEP(screenshot("new-login-left", 300));
    }

    // On the item page: the old password comes back from the field's history, and the
    // attached file is written to a chosen file and renamed.
    void historyAndAttachmentsOnThePage()
    {
        STEP(screenshot("page-after-edit", 300));
        // The password's value, right of its label on the item page, offers its history.
        STEP(rightClickRightOf("Password", 90));
        STEP(screenshot("value-menu", 600));
        STEP(clickButton("History"));
        STEP(screenshot("history", 800));
        STEP(clickButton("Restore"));
        STEP(screenshot("restored", 1500));

        STEP(clickPhrase("Save to File"));
        QTest::qWait(1500);
        STEP(screenshot("save-dialog", 300));
        STEP(press("ctrl+a"));
        STEP(typeText(program.path("saved-back.bin")));
        STEP(press("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(program.path("saved-back.bin")), 10000);
        QTest::qWait(500);
        QFile saved(program.path("saved-back.bin"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), attachmentBytes);
        QVERIFY(program.focus());
        STEP(screenshot("attachment-saved", 600));

        STEP(clickPhrase("Rename"));
        STEP(press("ctrl+a"));
        STEP(typeText(renamedName));
        STEP(press("Return"));
        STEP(screenshot("attachment-renamed", 1200));
    }

    // A new order of the files is all that changed: leaving asks, and Yes stores it. A later
    // session removes the file now first.
    void movingAndRemovingAnAttachment()
    {
        STEP(focusFileOptions(1));
        STEP(screenshot("second-file-focused", 300));
        STEP(press("space"));
        STEP(screenshot("attachment-menu", 600));
        STEP(press("Down")); // Move Up
        STEP(press("Return"));
        STEP(screenshot("attachment-moved-up", 600));
        STEP(press("Escape"));
        QString seen;
        QVERIFY2(shows("Do you want to save the changes?", seen), qPrintable(seen));
        STEP(screenshot("new-order-asked", 300));
        STEP(press("Left", 2)); // Yes
        STEP(press("Return"));
        // The item page lists the files in their new order.
        QVERIFY2(shows("Attachments: extra.txt, Scan", seen), qPrintable("no new order on the item page: " + seen));
        STEP(screenshot("new-order-saved", 300));

        STEP(focusFileOptions(0));
        STEP(press("space"));
        STEP(press("Down", 2)); // past the greyed Move Up: Move Down, Remove
        STEP(press("Return"));
        STEP(press("Tab", 2)); // Add attachment, Save
        STEP(press("space"));
        STEP(screenshot("file-removed", 1500));
    }

    // A picture from a file, cut to a square, becomes the login's icon.
    void aPictureBecomesTheIcon()
    {
        QImage picture(90, 60, QImage::Format_ARGB32);
        picture.fill(QColor(30, 120, 200));
        QVERIFY(picture.save(program.path("face.png")));
        QVERIFY(program.focus());
        STEP(openEditor());
        STEP(press("Tab")); // Change Icon
        STEP(press("space"));
        STEP(screenshot("icon-picker", 1000));
        STEP(press("shift+Tab", 2)); // from the search field: Close, Add Image
        STEP(press("space"));
        QTest::qWait(1500);
        STEP(screenshot("image-dialog", 300));
        STEP(press("ctrl+a"));
        STEP(typeText(program.path("face.png")));
        STEP(press("Return"));
        QTest::qWait(1500);
        QVERIFY(program.focus());
        STEP(screenshot("icon-chosen", 600));
        // The new icon is all that changed: leaving asks, and Yes saves it.
        STEP(press("Escape"));
        QString seen;
        QVERIFY2(shows("Do you want to save the changes?", seen), qPrintable(seen));
        STEP(screenshot("new-icon-asked", 300));
        STEP(press("Left", 2)); // Yes
        STEP(press("Return"));
        STEP(screenshot("icon-saved", 1500));
    }

    // A 500 px wide window: the list, the item's page, its editor, saved, and back to the list.
    void editingInTheNarrowWindow()
    {
        QVERIFY(program.focus());
        QVERIFY(program.resize(500, 594));
        STEP(screenshot("narrow-detail", 2000));
        STEP(openEditor());
        STEP(screenshot("narrow-editor", 300));
        STEP(press("Tab", 3)); // Change Icon, the icon box, Username
        STEP(press("ctrl+a"));
        STEP(typeText(narrowUsername));
        STEP(screenshot("narrow-typed", 300));
        STEP(press("Escape"));
        QString seen;
        QVERIFY2(shows("Do you want to save the changes?", seen), qPrintable(seen));
        STEP(press("Left", 2)); // Yes
        STEP(press("Return"));
        STEP(screenshot("narrow-saved", 1500));
        QVERIFY2(shows("Back", seen), qPrintable("no item page after saving: " + seen));
        QVERIFY(program.clickAt(QPoint(21, 24))); // Back
        // The list, with its sort bar, in place of the page.
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 20000; QTest::qWait(300)) {
            if (!clock.isValid())
                clock.start();
            seen = wordsText(screenWords());
            if (seen.contains("Sort By:") && !seen.contains("Back"))
                break;
        }
        QVERIFY2(seen.contains("Sort By:") && !seen.contains("Back"), qPrintable("Back left no list: " + seen));
        STEP(screenshot("narrow-list", 0));
    }

    void theVaultHoldsEveryValue()
    {
        program.stop();
        const QString folder = program.path("check/");
        QVERIFY(QDir().mkpath(folder + "temp"));
        QVERIFY(QDir().mkpath(folder + "Vaults/primary"));
        const QDir primary(program.data() + "/Vaults/primary");
        for (const QString& name : primary.entryList(QDir::Files))
            QVERIFY(QFile::copy(primary.filePath(name), folder + "Vaults/primary/" + name));
        CommandProcessorUI bridge;
        QVERIFY(configureCore(bridge, folder, KELVRA_RESOURCES_DIR).value("success").toBool());
        QVERIFY(unlockPrimaryVault(bridge, kPassword).value("success").toBool());
        const QJsonObject item = storedLogin(bridge);
        QVERIFY2(!item.isEmpty(), qPrintable("the login is not in the vault under its title: " + listedTitles(bridge)));
        QCOMPARE(item.value("title").toString(), title);
        QCOMPARE(bridge.decryptToQString(item.value("note").toString()), QString::fromUtf8(kNote));

        QStringList labels;
        QHash<QString, QJsonObject> byLabel;
        for (const QJsonValue& value : item.value("fields").toArray()) {
            const QJsonObject field = value.toObject();
            if (field.value("deleted").toInt() != 0 || field.value("label").toString().startsWith('.'))
                continue;
            labels << field.value("label").toString();
            byLabel.insert(field.value("label").toString(), field);
        }
        const QStringList expected{"Username",           "E-mail",       "Password",      "Website",
                                   "ADDITIONAL DETAILS", "Phone number", "One-time code", QString::fromUtf8(kLongLabel),
                                   "Security question",  addedLabel};
        QCOMPARE(labels, expected);
        const auto valueOf = [&](const QString& label) {
            return bridge.decryptToQString(byLabel.value(label).value("value").toString());
        };
        QCOMPARE(valueOf("Username"), narrowUsername);
        QCOMPARE(valueOf(QString::fromUtf8(kLongLabel)), QString::fromUtf8(kLongValue));
        QCOMPARE(valueOf(addedLabel), addedValue);
        QCOMPARE(byLabel.value(addedLabel).value("type").toString(), QString("pin"));
        QVERIFY(byLabel.value(addedLabel).value("sensitive").toVariant().toBool());
        // The restored password is the old one; the typed one went into the history.
        QCOMPARE(valueOf("Password"), QString::fromUtf8(kOldPassword));
        QStringList history;
        const QJsonObject earlier = bridge.sendCommand(
            {{"type", "item"},
             {"action", "get_item_field_history"},
             {"vault_uuid", "primary"},
             {"data", QJsonObject{{"uuid", item.value("uuid")},
                                  {"vault_uuid", "primary"},
                                  {"item_field_uid", byLabel.value("Password").value("item_field_uid")}}}});
        for (const QJsonValue& entry : earlier.value("history").toArray())
            history << bridge.decryptToQString(entry.toObject().value("value").toString());
        QVERIFY2(history.contains(newPassword), qPrintable(history.join(" | ")));

        ItemServices services;
        services.bridge = &bridge;
        EditModel editor(services);
        editor.showEditPageWithUUID(item.value("uuid").toString(), "primary");
        QStringList tags;
        for (int i = 0; i < editor.tagsModel()->rowCount() - 1; ++i)
            tags << editor.tagsModel()->get(i).toMap().value("value").toString();
        QCOMPARE(tags, QStringList{newTag});
        QStringList files;
        QString kept;
        for (int i = 0; i < editor.attachmentsModel()->rowCount(); ++i) {
            const QVariantMap row = editor.attachmentsModel()->get(i).toMap();
            files << row.value("name").toString();
            kept = row.value("uuid").toString();
        }
        QCOMPARE(files, QStringList{renamedName});
        // The icon is the picture added, kept in the login's vault.
        const QJsonObject icon = item.value("icon").toObject();
        const QJsonObject icons = bridge.sendCommand({{"type", "icon"},
                                                      {"action", "get_all_custom_icons"},
                                                      {"vault_uuid", "all"},
                                                      {"data", QJsonObject{{"type", 0}}}});
        QCOMPARE(icons.value("icons").toArray().size(), 1);
        QCOMPARE(icon.value("uuid").toString(),
                 icons.value("icons").toArray().at(0).toObject().value("uuid").toString());
        const QString out = program.path("from-core.bin");
        const QJsonObject written =
            bridge.sendCommand({{"action", "get_data"},
                                {"type", "attachment"},
                                {"data", QJsonObject{{"uuid", kept}, {"path", out}, {"vault_uuid", "primary"}}}});
        QVERIFY2(written.value("success").toBool(), qPrintable(QJsonDocument(written).toJson()));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), attachmentBytes);
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv) { return JourneyMain::run<ItemEditorJourneyTest>(argc, argv, seedVault); }

#include "tst_ItemEditorJourney.moc"
