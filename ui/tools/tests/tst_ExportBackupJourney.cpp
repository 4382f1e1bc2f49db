// The built program under X writes a vault out the ways a person can: File → Export as JSON,
// CSV and text, and File → Backup; then the item goes to the trash and File → Restore brings the
// backup back. The written files are read here and the vault through the core, byte for byte.
#include "ToolsJourney.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const char kPassword[] = "Juniper-Falcon-Ember-63";
const QString kTitle = QString::fromUtf8("Export \"Caf\u00e9\" \u20ac");
const QString kUser = QString::fromUtf8(" \u00fcser ");
const QString kSecret = QString::fromUtf8(" p\"w\t\u20ac\u00fc ");

int seed(const QString& data)
{
    return ToolsJourney::seedVault(data, kPassword, [](const CommandProcessorUI& bridge) {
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

    void screenshot(const QString& name, int waitMs = 1200) { QVERIFY(shots.take(name, waitMs)); }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    void click(int x, int y) { QVERIFY(program.clickAt(QPoint(x, y))); }
    void fileMenu(int entryY) { QVERIFY(ToolsJourney::fileMenu(program, entryY)); }

private slots:
    void initTestCase()
    {
        const QString failed = ToolsJourney::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        screenshot("unlocked", 1500);
    }

    // File → Export, one format after the other, each to a file named in the save dialog and
    // let out only after the master password.
    void eachFormatThroughFileExport()
    {
        const QStringList formats{"json", "csv", "txt"};
        for (int row = 0; row < formats.size(); ++row) {
            fileMenu(397); // Export
            QTest::qWait(1500);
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

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv) { return JourneyMain::run<ExportBackupJourneyTest>(argc, argv, seed); }

#include "tst_ExportBackupJourney.moc"
