// The built program under X imports files the test writes in each family's layout, through
// ☰ → File → Import, the source list and the system file dialog (for 1Password, the folder of
// the export and its attachments). The vault is then read through the core and every imported
// value compared byte for byte, the folders as tags, the attachment's bytes as they lay.
#include "ToolsJourney.h"

#include "shell/app/CommandBuilders.h"

namespace {

// The seeding in main creates the vault with this password, and initTestCase and the vault reader
// unlock it with the same one.
const char kPassword[] = "Cobalt-Orchard-Sleet-19";

// One import: the file in its source's layout, where the source list and the format box
// put it, and what each item must hold afterwards ("note" is the item's note, other keys
// the first field of that type; "tags" the item's tags joined by "|").
struct Import {
    // Names the test row and begins the names of its screenshots. eachFamilyThroughFileImport also
    // compares it with "generic-csv" to pick the click positions, so that name has to change in
    // both places.
    QString name;
    // A path relative to the program's own folder. An import with files beside it needs a
    // subfolder here, as in "pif/data.1pif", because that whole subfolder is what gets chosen.
    QString file;
    QString content;
    // Counted from 0 at the top of the list. Rows above 10 are reached by scrolling, and
    // chooseSource then counts them back from row 15.
    int sourceRow;
    // Counted from 0. With 0 the format box is left as it opens, so 0 has to be the source's
    // preselected format.
    int formatRow;
    // Each title must be unique among all imports and differ from the seeded login's, because
    // items are looked up by title in the one vault they share. Keys left out here are not
    // checked.
    QList<QHash<QString, QString>> items;
    // Files written beside `file`, by their paths relative to its folder; with any, the
    // source's chooser picks that folder rather than the file.
    QHash<QString, QByteArray> beside = {};
};

// Every byte value, so that no byte of an attachment is lost or turned on its way in.
QByteArray attachmentBytes()
{
    // 37 is odd, so i * 37 runs through all 256 byte values in each 256 steps. The i / 256 term
    // shifts each run by one, so bytes 0, 256 and 512 are 0, 1 and 2 and the runs differ. The data
    // starts with a zero byte, which would cut it short wherever it was handled as a C string.
    QByteArray bytes;
    for (int i = 0; i < 600; ++i)
        bytes.append(static_cast<char>((i * 37 + i / 256) & 0xff));
    // The tail adds 11 bytes of UTF-8 text, 611 in all, and ends in a blank, so trimming or a text
    // conversion would show.
    return bytes + QString::fromUtf8(" \u20ac\u00fc\t\"q\" ").toUtf8();
}

// Used both to write the file and to check the name the core gives back, so a non-ASCII file name
// is tested along with the bytes.
const QString kPifAttachment = QString::fromUtf8("receipt \u00fc.bin");
// Must stay equal to the title inside the login record of pifRecords, which spells it out again
// with JSON escapes. Both vault checks find the item by it.
const QString kPifLogin = QString::fromUtf8("1Password \"Caf\u00e9\" \u20ac");

// A 1Password export folder: data.1pif, its records one a line between marker lines, and the
// files of an item below attachments/<the item's uuid>/.
QString pifRecords()
{
    // The second folder names the first as its parent and the login names the second, which is why
    // the login's expected tag is the path "Work ü:Mail €". The note lies in no folder and takes
    // its tag from openContents instead. The login's uuid is also the folder name below
    // attachments/ in imports(), so the two must change together.
    const QStringList records{
        QString::fromUtf8("{\"uuid\":\"A1B2C3D4E5F60718293A4B5C6D7E8F90\",\"typeName\":\"system.folder.Regular\","
                          "\"title\":\"Work \u00fc\",\"createdAt\":1577836800,\"updatedAt\":1577836800}"),
        QString::fromUtf8("{\"uuid\":\"0F1E2D3C4B5A69788796A5B4C3D2E1F0\",\"typeName\":\"system.folder.Regular\","
                          "\"title\":\"Mail \u20ac\",\"folderUuid\":\"A1B2C3D4E5F60718293A4B5C6D7E8F90\"}"),
        QString::fromUtf8(
            "{\"uuid\":\"11112222333344445555666677778888\",\"typeName\":\"webforms.WebForm\","
            "\"title\":\"1Password \\\"Caf\u00e9\\\" \u20ac\",\"folderUuid\":\"0F1E2D3C4B5A69788796A5B4C3D2E1F0\","
            "\"createdAt\":1577836800,\"updatedAt\":1577923200,\"secureContents\":{\"URLs\":[{\"label\":"
            "\"website\",\"url\":\"https://op.example/login\"}],\"fields\":[{\"designation\":\"username\","
            "\"name\":\"email\",\"type\":\"T\",\"value\":\" \u00fc ser \"},{\"designation\":\"password\","
            "\"name\":\"password\",\"type\":\"P\",\"value\":\" p\\\"w\\t\u20ac \"}],"
            "\"notesPlain\":\"note \\\"q\\\"\\ttab \u20ac\u00fc \"}}"),
        QString::fromUtf8("{\"uuid\":\"99990000AAAABBBBCCCCDDDDEEEEFFFF\",\"typeName\":\"securenotes.SecureNote\","
                          "\"title\":\"Note \u00fc \u20ac\",\"createdAt\":1577836800,\"updatedAt\":1577923200,"
                          "\"openContents\":{\"tags\":[\"Tag \u00fc\"]},"
                          "\"secureContents\":{\"notesPlain\":\" secret \\\"note\\\"\\t\u20ac \"}}"),
    };
    // The marker stands between records, so four records give three markers, and the last record
    // ends with a plain newline.
    return records.join("\n***5642bee8-a5ff-11dc-8314-0800200c9a66***\n") + "\n";
}

// Built anew on each call with the same entries in the same order, so an index taken from one call
// picks the same import in another.
QList<Import> imports()
{
    // File text and expected values are written separately, each in its own escaping: the Chrome
    // password stands in the file as "p""w and is expected as p"w. Blanks at the ends, tabs and
    // non-ASCII letters are there to expose trimming or a wrong encoding. Besides its folder, each
    // item is expected to bear a tag for its source. Tags must be listed here in sorted order, as
    // in "Home:Net|LastPass", because the check sorts what it finds before joining it.
    return {
        {"chrome",
         "chrome.csv",
         QString::fromUtf8(
             "name,url,username,password,note\n"
             "\"Chrome \"\"Caf\u00e9\"\" \u20ac\",https://cafe.test/,\" anna \u00fc \",\"p\"\"w\t\u00fc\u20ac \","
             "\"a note, with comma \"\n"),
         2,
         0,
         {{{"title", QString::fromUtf8("Chrome \"Caf\u00e9\" \u20ac")},
           {"url", "https://cafe.test/"},
           {"username", QString::fromUtf8(" anna \u00fc ")},
           {"password", QString::fromUtf8("p\"w\t\u00fc\u20ac ")},
           {"field:note", "a note, with comma "},
           {"tags", "Chrome Browser"}}}},
        {"bitwarden-csv",
         "bitwarden.csv",
         QString::fromUtf8("folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
                           "login_totp\n"
                           "Work/Mail,,login,\"Bitwarden \"\"Wiki\"\" \u00fc\",\"note \"\"q\"\"\ttab \u20ac\",,0,"
                           "https://wiki.example,\" al ice \",\"pw \"\"1\"\" \u20ac \",\n"),
         1,
         0,
         {{{"title", QString::fromUtf8("Bitwarden \"Wiki\" \u00fc")},
           {"url", "https://wiki.example"},
           {"username", " al ice "},
           {"password", QString::fromUtf8("pw \"1\" \u20ac ")},
           {"note", QString::fromUtf8("note \"q\"\ttab \u20ac")},
           {"tags", "Bitwarden|Work/Mail"}}}},
        {"lastpass",
         "lastpass.csv",
         QString::fromUtf8(
             "url,username,password,totp,extra,name,grouping,fav\n"
             "https://lp.example,\" l\u00fc \",\"l\"\"p\t\u20ac \",,\"extra note \u20ac\",LastPass \u00fc,"
             "Home\\Net,0\n"),
         8,
         0,
         {{{"title", QString::fromUtf8("LastPass \u00fc")},
           {"url", "https://lp.example"},
           {"username", QString::fromUtf8(" l\u00fc ")},
           {"password", QString::fromUtf8("l\"p\t\u20ac ")},
           {"note", QString::fromUtf8("extra note \u20ac")},
           {"tags", "Home:Net|LastPass"}}}},
        {"keepass",
         "keepass.xml",
         QString::fromUtf8("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                           "<KeePassFile><Meta><Generator>KeePass</Generator></Meta><Root><Group>"
                           "<UUID>AAAAAAAAAAAAAAAAAAAAAA==</UUID><Name>Home</Name><Group>"
                           "<UUID>AQEBAQEBAQEBAQEBAQEBAQ==</UUID><Name>Banking</Name><Entry>"
                           "<UUID>AgICAgICAgICAgICAgICAg==</UUID>"
                           "<String><Key>Title</Key><Value>KeePass &lt;\u20ac&gt;</Value></String>"
                           "<String><Key>UserName</Key><Value> k\u00fc </Value></String>"
                           "<String><Key>Password</Key><Value ProtectInMemory=\"True\">k&quot;p&amp;\t'\u20ac "
                           "</Value></String>"
                           "<String><Key>URL</Key><Value>https://kp.example</Value></String>"
                           "<String><Key>Notes</Key><Value>line 1\nline \u00fc 2</Value></String>"
                           "</Entry></Group></Group></Root></KeePassFile>\n"),
         5,
         0,
         {{{"title", QString::fromUtf8("KeePass <\u20ac>")},
           {"url", "https://kp.example"},
           {"username", QString::fromUtf8(" k\u00fc ")},
           {"password", QString::fromUtf8("k\"p&\t'\u20ac ")},
           {"note", QString::fromUtf8("line 1\nline \u00fc 2")},
           {"tags", "Home:Banking|Keepass"}}}},
        {"bitwarden-json",
         "bitwarden.json",
         QString::fromUtf8(
             "{\"encrypted\": false, \"folders\": [{\"id\": \"f-1\", \"name\": \"Travel\"}],\n"
             " \"items\": [{\"id\": \"i-1\", \"organizationId\": null, \"folderId\": \"f-1\", \"type\": 1,"
             " \"reprompt\": 0, \"name\": \"Bitwarden JSON \u20ac\", \"notes\": \" n \\\"\u00fc\\\" \","
             " \"favorite\": false, \"login\": {\"uris\": [{\"match\": null, \"uri\": \"https://bj.example\"}],"
             " \"username\": \"j\u00fc\", \"password\": \"j\\\"p\\t\u20ac \", \"totp\": null}}]}\n"),
         1,
         1,
         {{{"title", QString::fromUtf8("Bitwarden JSON \u20ac")},
           {"url", "https://bj.example"},
           {"username", QString::fromUtf8("j\u00fc")},
           {"password", QString::fromUtf8("j\"p\t\u20ac ")},
           {"note", QString::fromUtf8(" n \"\u00fc\" ")},
           {"tags", "Bitwarden|Travel"}}}},
        {"generic-csv",
         "logins.csv",
         QString::fromUtf8("Title,Username,Password,URL,Note,Tags\n"
                           "Generic \u00fc,g\u00fc,\" g\"\"p\t\u20ac \",https://g.example,\"gnote \u20ac\","
                           "Work:Projects\n"),
         15,
         0,
         {{{"title", QString::fromUtf8("Generic \u00fc")},
           {"url", "https://g.example"},
           {"username", QString::fromUtf8("g\u00fc")},
           {"password", QString::fromUtf8(" g\"p\t\u20ac ")},
           {"note", QString::fromUtf8("gnote \u20ac")},
           {"tags", "Pre-formatted CSV|Work:Projects"}}}},
        {"1password-pif",
         "pif/data.1pif",
         pifRecords(),
         0,
         0,
         {{{"title", kPifLogin},
           {"url", "https://op.example/login"},
           {"username", QString::fromUtf8(" \u00fc ser ")},
           {"password", QString::fromUtf8(" p\"w\t\u20ac ")},
           {"note", QString::fromUtf8("note \"q\"\ttab \u20ac\u00fc ")},
           {"tags", QString::fromUtf8("1Password|Work \u00fc:Mail \u20ac")}},
          {{"title", QString::fromUtf8("Note \u00fc \u20ac")},
           {"note", QString::fromUtf8(" secret \"note\"\t\u20ac ")},
           {"tags", QString::fromUtf8("1Password|Tag \u00fc")}}},
         {{"attachments/11112222333344445555666677778888/" + kPifAttachment, attachmentBytes()}}},
    };
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they depend on it: the imports fill
// one vault through one running program, theVaultHoldsEveryImportedValue stops that program and
// opens the vault, and the attachment check goes on with the vault so opened.
class ImportJourneyTest : public QObject {
    Q_OBJECT

private:
    // Shared by all import rows, so each row has to leave the main window as the next one expects
    // it.
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ToolsJourney::Shots shots{"import"};
    // A member rather than a local, so that the attachment check can use the vault which the slot
    // before it opened.
    ToolsJourney::VaultReader vault;

    // In these three helpers a failing QVERIFY marks the running test as failed but returns from
    // the helper alone; the slot that called it carries on.
    void screenshot(const QString& name, int waitMs = 1200) { QVERIFY(shots.take(name, waitMs)); }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    // Clicks use the same coordinates as the pixels of windowShot, so one point can be both
    // watched and clicked. They are tied to the layout of the window: moving a control means
    // changing the numbers in this class.
    void click(int x, int y) { QVERIFY(program.clickAt(QPoint(x, y))); }

private slots:
    void initTestCase()
    {
        // The result is empty on success and otherwise the reason for the failure. If this slot
        // fails, Qt Test runs none of the imports.
        const QString failed = JourneyStart::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        screenshot("unlocked", 1500);
    }

    // Gives the full path, or an empty string if the folder, the file or a complete write failed,
    // which callers must check. Having parameters, this slot and chooseSource are not taken for
    // tests by Qt Test.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = program.path(name);
        QFile file(path);
        // mkpath also makes nested folders, such as the attachment's below pif/, and succeeds when
        // they already exist. The file is closed on return, so its content is written out before
        // the program is told to read it.
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
            file.write(content) != content.size())
            return QString();
        return path;
    }

    // Where the source list shows a row: eleven fit, the rest come into view scrolled to the end.
    void chooseSource(int row)
    {
        // Rows 0 to 10 lie at y 105 to 545, 44 pixels apart.
        if (row > 10) {
            // The wheel, under the pointer that chose Import above the list.
            QCOMPARE(QProcess::execute("xdotool", {"click", "--repeat", "12", "--delay", "30", "5"}), 0);
            screenshot("sources-scrolled", 800);
            // Scrolled to the end, the last row, 15, lies at y 560 and the others are counted
            // upwards from it: row 14 is at 516.
            click(200, 560 - (15 - row) * 44);
        } else {
            click(200, 105 + row * 44);
        }
    }

    void eachFamilyThroughFileImport_data()
    {
        // A row carries just the index; the test builds the list again and picks its import from
        // that.
        QTest::addColumn<int>("index");
        const QList<Import> all = imports();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all.at(i).name)) << i;
    }
    // Takes one import from writing its files to the success pop-up. Whether the values arrived is
    // not checked here but in theVaultHoldsEveryImportedValue, after all rows have run.
    void eachFamilyThroughFileImport()
    {
        QFETCH(int, index);
        const Import job = imports().at(index);
        QString file = write(job.file, job.content.toUtf8());
        QVERIFY(!file.isEmpty());
        // For "pif/data.1pif" this is "pif", and the attachment's path is appended to it.
        const QString folder = QFileInfo(job.file).path();
        for (auto beside = job.beside.cbegin(); beside != job.beside.cend(); ++beside)
            QVERIFY(!write(folder + "/" + beside.key(), beside.value()).isEmpty());
        // From here on the path typed into the dialog is the folder, whose data file and
        // attachments were both written above.
        if (!job.beside.isEmpty())
            file = program.path(folder);
        QVERIFY(ToolsJourney::openFromFileMenu(program, 354)); // Import
        screenshot(job.name + "-sources", 800);
        chooseSource(job.sourceRow);
        QTest::qWait(1000);
        // The pre-formatted source shows a link above its type box, which moves the controls down.
        const bool preformatted = job.name == "generic-csv";
        // The format entries and the file row are placed relative to this, so a shift of the box
        // moves them too.
        const int boxY = preformatted ? 166 : 139;
        if (job.formatRow > 0) {
            click(533, boxY); // the format box
            QTest::qWait(500);
            // The entries of the open list are 40 pixels apart, counted from the box: format 1 of
            // Bitwarden is clicked at 139 + 40 = 179.
            click(533, boxY + job.formatRow * 40);
            QTest::qWait(500);
        }
        // Below the box the pre-formatted source keeps a line for its note on "Others".
        const int fileRowY = boxY + (preformatted ? 69 : 42);
        // The row comes to y 166 + 69 = 235 for the pre-formatted source and 139 + 42 = 181 for
        // the others.
        click(preformatted ? 983 : 1001, fileRowY); // Select File
        // The file dialog is a window of its own, so there is no pixel of the program's window to
        // watch; a fixed wait gives it time to open before the path is typed.
        QTest::qWait(1500);
        QVERIFY(program.type(file, 10));
        press("Return");
        screenshot(job.name + "-chosen", 1000);
        // Each page is waited for where it differs from the one before: the ready page has no
        // Select File button, the success pop-up covers the page's middle.
        const QPoint selectButton(preformatted ? 983 : 1001, fileRowY);
        // Taken after the dialog has closed and before Continue is clicked. Taken any later, it
        // could already show the ready page, and the wait would see no change.
        const QRgb chooser = program.windowShot().pixel(selectButton);
        click(1006, 560); // Continue: the helper reads the file
        QVERIFY(ToolsJourney::waitForChangeAt(program, selectButton, chooser));
        screenshot(job.name + "-ready", 800);
        const QPoint done(737, 320);
        // The same click position follows, but it now starts the import, so a new point is
        // watched: the place where the pop-up's Done button appears.
        const QRgb ready = program.windowShot().pixel(done);
        click(1006, 560); // Continue: into the vault
        // The result is kept and checked after the screenshot, so a run that times out still
        // leaves a picture of where it stood. The import gets up to a minute.
        const bool finished = ToolsJourney::waitForChangeAt(program, done, ready, 60000);
        screenshot(job.name + "-imported", 800);
        QVERIFY(finished);
        // Closes the pop-up; left open, it would cover the window when the next row opens the File
        // menu.
        click(done.x(), done.y()); // Done
        QTest::qWait(1000);
    }

    void theVaultHoldsEveryImportedValue()
    {
        // The program has to be stopped before the core opens the same vault here.
        program.stop();
        QVERIFY(vault.open(program, kPassword));
        // Maps titles to uuids. Further items, such as the seeded login, do no harm, since only
        // expected titles are looked up.
        const QHash<QString, QString> uuids = vault.items();
        // Collected rather than failed on at once, so one run names all wrong values of all
        // families.
        QStringList mismatches;
        for (const Import& job : imports()) {
            for (const QHash<QString, QString>& expected : job.items) {
                const QString title = expected.value("title");
                if (!uuids.contains(title)) {
                    mismatches << job.name + ": no item \"" + title + "\" among " +
                                      QStringList(uuids.keys()).join(" / ");
                    continue;
                }
                const QJsonObject item = vault.item(uuids.value(title));
                QHash<QString, QString> got;
                got.insert("note", vault.plain(item.value("note")));
                for (const QJsonValue& value : item.value("fields").toArray()) {
                    const QJsonObject field = value.toObject();
                    const QString type = field.value("type").toString();
                    // The item's own note is already stored under "note", so a field of that type
                    // gets another key. Chrome's note is expected as such a field, those of the
                    // other sources as the item's note.
                    const QString key = type == "note" ? "field:note" : type;
                    // Of several fields with one type the first counts and the later ones are not
                    // looked at.
                    if (!got.contains(key))
                        got.insert(key, vault.plain(field.value("value")));
                }
                QStringList tags;
                // The reply holds one array of folders for each tag, so the folders Home and Net
                // become the tag "Home:Net".
                const QJsonObject names = fetchFolderNames(uuids.value(title), "primary", &vault.bridge);
                for (const QJsonValue& path : names.value("foldernames").toArray()) {
                    QStringList titles;
                    for (const QJsonValue& folder : path.toArray())
                        titles << folder.toObject().value("title").toString();
                    tags << titles.join(':');
                }
                tags.sort();
                got.insert("tags", tags.join('|'));
                // Runs over the expected keys, so extra fields of the item go unnoticed, while a
                // missing one reads as empty and is reported. The title was the key of the lookup
                // and needs no comparison.
                for (auto want = expected.cbegin(); want != expected.cend(); ++want)
                    if (want.key() != "title" && got.value(want.key()) != want.value())
                        mismatches << QString("%1 / %2: got \"%3\", want \"%4\"")
                                          .arg(job.name, want.key(), got.value(want.key()), want.value());
            }
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join('\n')));
    }

    // The 1Password item's file came in with it, every byte as it lay beside the export.
    void theImportedAttachmentIsTheFileAsItWas()
    {
        // Depends on the slot before it having opened the vault; if this test is run by itself, it
        // stops here with this message.
        QVERIFY2(vault.opened.value("success").toBool(), "the vault was not read");
        const QString uuid = vault.items().value(kPifLogin);
        QVERIFY(!uuid.isEmpty());
        const QJsonObject listed =
            vault.command("attachment", "get_for_item", {{"uuid", uuid}, {"vault_uuid", "primary"}});
        const QJsonArray attachments = listed.value("attachments").toArray();
        QVERIFY2(attachments.size() == 1, qPrintable(QJsonDocument(listed).toJson()));
        const QJsonObject attachment = attachments.first().toObject();
        QCOMPARE(attachment.value("name").toString(), kPifAttachment);
        // The core writes the attachment to this path itself, and the test then reads that file
        // back.
        const QString out = program.path("attachment-from-core.bin");
        const QJsonObject written =
            vault.command("attachment", "get_data",
                          {{"uuid", attachment.value("uuid").toString()}, {"path", out}, {"vault_uuid", "primary"}});
        QVERIFY2(written.value("success").toBool(), qPrintable(QJsonDocument(written).toJson()));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares length and content, so a lost or added byte at the end fails as well.
        QCOMPARE(file.readAll(), attachmentBytes());
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv)
{
    // The callback gets the data folder and puts a vault with one login there, so the imports go
    // into a vault that is already in use.
    return JourneyMain::run<ImportJourneyTest>(argc, argv, [](const QString& data) {
        return seedPrimaryVaultWithLogin(data, kPassword, "5b1c0e2a-7d4f-4e61-9a3b-2c8d1e0f4a7b", "Existing login");
    });
}

#include "tst_ImportJourney.moc"
