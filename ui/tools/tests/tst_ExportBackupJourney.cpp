// The built program under X writes a vault out the ways a person can: File → Export as JSON,
// CSV and text, File → Print into a PDF file, and File → Backup; then the item goes to the trash
// and File → Restore brings the backup back, and a second program reads the JSON export into its
// new vault through File → Import. The written files are read here and the vaults through the
// core, byte for byte.
#include "ToolsJourney.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const char kPassword[] = "Juniper-Falcon-Ember-63";
const QString kTitle = QString::fromUtf8("Export \"Caf\u00e9\" \u20ac");
const QString kUser = QString::fromUtf8(" \u00fcser ");
const QString kSecret = QString::fromUtf8(" p\"w\t\u20ac\u00fc ");

// The second program's vault, into which the export is read, starts empty; "read" has that
// vault read once the program has stopped.
int seed(const QString& data)
{
    const QStringList words = QCoreApplication::arguments().mid(3);
    if (words.value(0) == "read")
        return ToolsJourney::dumpVault(data, kPassword, words.value(1));
    const bool empty = words.value(0) == "empty";
    return ToolsJourney::seedVault(data, kPassword, [empty](const CommandProcessorUI& bridge) {
        if (empty)
            return QList<QJsonObject>();
        return QList<QJsonObject>{
            ToolsJourney::loginRecord(bridge, "3f2a1b0c-9d8e-4f7a-8b6c-5d4e3f2a1b0c", kTitle, kUser, kSecret)};
    });
}

} // namespace

class ExportBackupJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ToolsJourney::Shots shots{"export"};
    ProgramUnderX receiver{QStringLiteral(KELVRA_PROGRAM_DIR)};

    void screenshot(const QString& name, int waitMs = 1200) { QVERIFY(shots.take(name, waitMs)); }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    void click(int x, int y) { QVERIFY(program.clickAt(QPoint(x, y))); }
    void fileMenu(int entryY) { QVERIFY(ToolsJourney::fileMenu(program, entryY)); }

private slots:
    void initTestCase()
    {
        const QString failed = JourneyStart::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        screenshot("unlocked", 1500);
    }

    // File → Export, one format after the other, each to a file named in the save dialog and
    // let out only after the master password.
    void eachFormatThroughFileExport()
    {
        const QStringList formats{"json", "csv", "txt"};
        for (int row = 0; row < formats.size(); ++row) {
            QVERIFY(ToolsJourney::openFromFileMenu(program, 397)); // Export
            QTest::qWait(800);
            if (row > 0) {
                click(942, 173); // the format box, whose list the keys walk
                QTest::qWait(500);
                for (int down = 0; down < row; ++down)
                    press("Down");
                press("Return");
                QTest::qWait(500);
            }
            // Below the panel's title row; below the box, the other formats warn that attachments
            // stay behind.
            const int shift = row > 0 ? 24 : 0;
            click(1012, 298 + shift); // Browse
            QTest::qWait(1500);
            QVERIFY(program.type(program.path("out." + formats.at(row)), 10));
            press("Return");
            screenshot(formats.at(row) + "-located", 800);
            click(659, 342 + shift); // Export
            QTest::qWait(1200);
            QVERIFY(ToolsJourney::typeText(program, kPassword));
            press("Return");
            screenshot(formats.at(row) + "-exported", 1500);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(program.path("out." + formats.at(row))).size() > 0, 10000);
            click(654, 130); // Done
            QTest::qWait(800);
        }
    }

    void theExportsHoldTheItem()
    {
        QFile json(program.path("out.json"));
        QVERIFY(json.open(QIODevice::ReadOnly));
        const QJsonArray items = QJsonDocument::fromJson(json.readAll()).object().value("items").toArray();
        QCOMPARE(items.size(), 1);
        const QJsonObject item = items.first().toObject();
        QCOMPARE(item.value("title").toString(), kTitle);
        QHash<QString, QString> values;
        for (const QJsonValue& field : item.value("fields").toArray())
            values.insert(field.toObject().value("type").toString(), field.toObject().value("value").toString());
        QCOMPARE(values.value("username"), kUser);
        QCOMPARE(values.value("password"), kSecret);

        const auto quoted = [](QString text) { return '"' + text.replace('"', "\"\"") + '"'; };
        QFile csv(program.path("out.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QString table = QString::fromUtf8(csv.readAll());
        for (const QString& value : {kTitle, kUser, kSecret})
            QVERIFY2(table.contains(quoted(value)), qPrintable(table));

        QFile txt(program.path("out.txt"));
        QVERIFY(txt.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(txt.readAll());
        for (const QString& value : {kTitle, kUser, kSecret})
            QVERIFY2(text.contains(value), qPrintable(text));
    }

    // File → Print, every item of the vault, let out only after the master password; with no
    // system printer the print dialog offers a PDF file, named here, which must hold the item.
    void printThroughFilePrint()
    {
        QVERIFY(ToolsJourney::openFromFileMenu(program, 441)); // Print
        screenshot("print-scopes", 800);
        const QPoint next(412, 384); // below the vault picker that the vault scope shows
        const QRgb hidden = program.windowShot().pixel(next);
        click(327, 248); // All items in the vault
        QVERIFY(ToolsJourney::waitForChangeAt(program, next, hidden));
        screenshot("print-vault", 500);
        // The master-password page takes the place of the chosen scope's mark (not of Next, which
        // the pointer lights up).
        const QPoint chosen(327, 248);
        const QRgb scopes = program.windowShot().pixel(chosen);
        click(next.x(), next.y());
        QVERIFY(ToolsJourney::waitForChangeAt(program, chosen, scopes));
        QTest::qWait(500);
        QVERIFY(ToolsJourney::typeText(program, kPassword));
        press("Return");
        const QString dialog = ToolsJourney::waitForWindow("^Print$");
        QVERIFY2(!dialog.isEmpty(), "no print dialog");
        QVERIFY(ToolsJourney::focusWindow(dialog));
        screenshot("print-dialog", 800);
        const QString pdf = program.path("printed.pdf");
        press("alt+f"); // Output file
        press("ctrl+a");
        QVERIFY(program.type(pdf, 10));
        screenshot("print-file-named", 300);
        press("Return"); // Print
        QString text;
        const auto printed = [&] {
            QProcess reader;
            reader.start("pdftotext", {"-layout", pdf, "-"});
            reader.waitForFinished(10000);
            text = QString::fromUtf8(reader.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
            return reader.exitCode() == 0 && text.contains(kTitle);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(printed(), qPrintable(text), 20000);
        screenshot("printed", 800);
        // A PDF keeps no leading or trailing blanks and shows a tab as a gap.
        for (const QString& value : {kUser, kSecret})
            for (const QString& part : value.trimmed().split('\t'))
                QVERIFY2(text.contains(part), qPrintable(part + " not in\n" + text));
    }

    // File → Backup writes every vault into the archive named in the save dialog, and says so.
    void backupThroughFileBackup()
    {
        fileMenu(266); // Backup
        QTest::qWait(1500);
        press("ctrl+a");
        QVERIFY(program.type(program.path("all.kelvrabackup"), 10));
        press("Return");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(program.path("all.kelvrabackup")).size() > 0, 20000);
        screenshot("backup-saved", 1500);
        QFile archive(program.path("all.kelvrabackup"));
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QCOMPARE(archive.read(2), QByteArray("PK"));
        click(626, 330); // OK
        QTest::qWait(800);
    }

    // The login goes to the trash; File → Restore then makes the archive's vault a new vault,
    // unlocked with the password it had, which holds the login as it was.
    void restoreThroughFileRestore()
    {
        QVERIFY(program.focus());
        click(444, 145); // the login, the list's one row
        QTest::qWait(800);
        press("Delete");
        QTest::qWait(800);
        click(631, 327); // Move to Trash
        screenshot("trashed", 1200);

        fileMenu(310); // Restore
        QTest::qWait(1500);
        click(1001, 83); // Select File
        QTest::qWait(1500);
        QVERIFY(program.type(program.path("all.kelvrabackup"), 10));
        press("Return");
        screenshot("restore-read", 2000);
        click(1006, 560); // Continue
        QTest::qWait(1500);
        click(533, 109); // the archive vault's password
        QVERIFY(ToolsJourney::typeText(program, kPassword));
        screenshot("restore-password", 500);
        click(1012, 560); // Restore
        screenshot("restored", 4000);
        click(1021, 560); // Done
        screenshot("after-restore", 1500);
    }

    void theRestoredVaultHoldsTheItemAsItWas()
    {
        program.stop();
        ToolsJourney::VaultReader vault;
        QVERIFY(vault.open(program, kPassword));
        QVERIFY2(!vault.items().contains(kTitle), "the trashed login is still listed");
        // The restored vault is the one folder beside the primary vault's.
        QStringList restored = QDir(program.data() + "/Vaults")
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                   .filter(QRegularExpression("^(?!primary$)"));
        QVERIFY2(restored.size() == 1, qPrintable(restored.join(" / ")));
        const QHash<QString, QString> items = vault.items(restored.first());
        QVERIFY2(items.contains(kTitle), qPrintable(QStringList(items.keys()).join(" / ")));
        QHash<QString, QString> values;
        for (const QJsonValue& field : vault.item(items.value(kTitle), restored.first()).value("fields").toArray())
            values.insert(field.toObject().value("type").toString(), vault.plain(field.toObject().value("value")));
        QCOMPARE(values.value("username"), kUser);
        QCOMPARE(values.value("password"), kSecret);
    }

    // The JSON export goes into a new vault, a second program's, through File → Import and the
    // program's own source; the item arrives there with every value byte for byte.
    void theJsonExportImportsIntoANewVault()
    {
        const QString failed = JourneyStart::startUnlocked(receiver, kPassword, JourneyStart::Start{{"empty"}});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        ToolsJourney::Shots receiverShots("export-json-import");
        const QString imported =
            ToolsJourney::importThroughFileMenu(receiver, receiverShots, "kelvra", 4, program.path("out.json"));
        QVERIFY2(imported.isEmpty(), qPrintable(imported));
        receiver.stop();
        const QJsonArray items = ToolsJourney::itemsOf(receiver, "read");
        QVERIFY2(items.size() == 1, qPrintable(QJsonDocument(items).toJson()));
        const QJsonObject item = items.first().toObject();
        QCOMPARE(item.value("title").toString(), kTitle);
        QHash<QString, QString> values;
        for (const QJsonValue& field : item.value("fields").toArray())
            values.insert(field.toObject().value("type").toString(), field.toObject().value("value").toString());
        QCOMPARE(values.value("username"), kUser);
        QCOMPARE(values.value("password"), kSecret);
    }

    void cleanupTestCase()
    {
        JourneyMain::stopAndReport(receiver);
        JourneyMain::stopAndReport(program);
    }
};

int main(int argc, char** argv) { return JourneyMain::run<ExportBackupJourneyTest>(argc, argv, seed); }

#include "tst_ExportBackupJourney.moc"
