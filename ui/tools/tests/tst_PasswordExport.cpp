/*
 * Runs PasswordExport against a scripted core that answers with one fixed document, then compares
 * the files written byte for byte. The tests share one target folder and depend on their order:
 * the CSV, text and JSON tests leave the three files that the permission test inspects, and that
 * test counts them before a later one adds another. The remaining tests cover failed exports, the
 * command for selected items and the handling of the path.
 */
#include "ScriptedToolsCore.h"

#include "tools/export/PasswordExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both flags default to 0, an ordinary visible field. Fields marked as deleted must not appear in
// the CSV or the text.
QJsonObject field(const QString& label, const QString& value, int sensitive = 0, int deleted = 0)
{
    return {{"label", label}, {"value", value}, {"sensitive", sensitive}, {"deleted", deleted}};
}

// Two items, b before A, with every case the plain formats treat apart.
QJsonObject document()
{
    // Holds the empty cases. The empty url stays in the CSV as an empty cell but is dropped from
    // the text, the empty note is written in neither, and "old" is marked as deleted.
    const QJsonObject b{{"title", "b"},
                        {"note", ""},
                        {"fields", QJsonArray{field("user", "u1"), field("url", ""), field("old", "gone", 0, 1)}}};
    // The sensitive field gets a star before its label in the CSV only, the quotes in the note
    // test the doubling, and the attachment shows in neither plain format.
    const QJsonObject a{{"title", "A"},
                        {"note", "n \"quoted\""},
                        {"fields", QJsonArray{field("password", "p", 1)}},
                        {"attachments", QJsonArray{QJsonObject{{"data", "AAAA"}}}}};
    // The items stand against title order, so an export that merely kept the document's order
    // would fail the comparisons.
    return {{"items", QJsonArray{b, a}}, {"folders", QJsonArray()}};
}

// The marker keeps a file that can't be opened apart from an empty one, and shows up in the
// failure message.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Exports over a scripted core: the exact bytes of each format, files only
// the owner may read, nothing staged in the shared temporary folder.
class PasswordExportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedTools> tools;
    // Created with the test object, before TMPDIR is changed, so it does not lie inside sharedTemp
    // and its files can't disturb the check that sharedTemp is empty.
    QTemporaryDir target;
    QTemporaryDir sharedTemp;
    // Serialised once and used both as the core's reply and as the expected JSON file, so the
    // bytes can be compared directly.
    QString documentText;

    // True only for a complete, successful run: running at once after the start, completed within
    // 10 seconds with true, then finished, with exactly two changes of running, on and off. Only
    // "V1" gets a document from the script.
    bool exportAs(const QString& format, const QString& name, const QString& vault = "V1")
    {
        PasswordExport controller(&tools->bridge);
        QSignalSpy completed(&controller, &PasswordExport::exportCompleted);
        QSignalSpy running(&controller, &PasswordExport::runningChanged);
        controller.setExportFormat(format);
        // Passed as a file URL, while the failure tests below pass plain paths; the controller has
        // to take both.
        controller.setFilePath(QUrl::fromLocalFile(target.filePath(name)).toString());
        controller.startExportProcess(vault);
        // The wait only sees signals sent after it begins, so the export must complete from the
        // event loop and not inside startExportProcess.
        if (!controller.running() || !completed.wait(10000))
            return false;
        return !controller.running() && controller.finished() && running.count() == 2 &&
               completed.first().first().toBool();
    }

private slots:
    void initTestCase()
    {
        // Qt's and the system's temporary files would land here.
        qputenv("TMPDIR", sharedTemp.path().toUtf8());
        tools = std::make_unique<ScriptedTools>();
        documentText = QString::fromUtf8(QJsonDocument(document()).toJson(QJsonDocument::Compact));
        tools->core->reply("import_export/export", [this](const ScriptedToolsCore::Command& command) {
            // As the core refuses: no document, beside a success.
            if (command.request.value("vault_uuid").toString() != "V1")
                return QJsonObject{{"success", true}, {"result", ""}};
            return QJsonObject{{"success", true}, {"result", documentText}};
        });
    }
    void cleanupTestCase() { tools.reset(); }

    // Each row is the title, then label and value pairs, then the note if there is one, ended by
    // CR LF. For "A" that gives "A", "*password", "p" and the note with its quotes doubled; for
    // "b" the empty url keeps its two cells.
    void csvHasOneQuotedRowPerItemInTitleOrder()
    {
        QVERIFY(exportAs(".csv", "out.csv"));
        QCOMPARE(
            readAll(target.filePath("out.csv")),
            QByteArray("\"A\",\"*password\",\"p\",\"n \"\"quoted\"\"\"\r\n\"b\",\"user\",\"u1\",\"url\",\"\"\r\n"));
        // Looks at the request just sent: CSV asks with this flag false, the text format below
        // with true.
        const QJsonObject data = tools->core->commands("import_export/export").last().data();
        QCOMPARE(data.value("import_export_data_only_items").toBool(), false);
    }

    // Blocks come in title order with one "label : value" line for each field that has a value, so
    // b shows user but not url. Empty lines are part of the format and are compared too.
    void textHasOneBlockPerItem()
    {
        QVERIFY(exportAs(".txt", "out.txt"));
        QCOMPARE(readAll(target.filePath("out.txt")),
                 QByteArray("Title : A\npassword : p\nNote : n \"quoted\"\n\n\nTitle : b\nuser : u1\n\n\n\n"));
        QCOMPARE(
            tools->core->commands("import_export/export").last().data().value("import_export_data_only_items").toBool(),
            true);
    }

    void jsonIsTheDocumentAndALineFeed()
    {
        // A longer file is put in the way first: if the export did not truncate it, some of the
        // 5000 letters would remain after the line feed.
        QFile old(target.filePath("out.json"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'z'));
        old.close();
        QVERIFY(exportAs(".json", "out.json"));
        QCOMPARE(readAll(target.filePath("out.json")), documentText.toUtf8() + "\n");
    }

    void filesAreTheOwnersAloneAndNothingIsStagedElsewhere()
    {
        // Needs the files of the three tests above. Qt reports the rights of the owner and of the
        // current user separately, and both sets are present because the test owns the files; a
        // right for group or others would break the equality.
        for (const char* name : {"out.csv", "out.txt", "out.json"})
            QCOMPARE(QFile::permissions(target.filePath(name)),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Hidden entries are counted as well, so a partial file left beside a target would make
        // this more than 3.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
        QVERIFY(QDir(sharedTemp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    // A locked program or an unknown vault gives no document: a failed export.
    void anEmptyDocumentFailsEveryFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("json") << ".json";
        QTest::newRow("csv") << ".csv";
        QTest::newRow("txt") << ".txt";
    }
    void anEmptyDocumentFailsEveryFormat()
    {
        QFETCH(QString, format);
        PasswordExport controller(&tools->bridge);
        QSignalSpy completed(&controller, &PasswordExport::exportCompleted);
        controller.setExportFormat(format);
        controller.setFilePath(target.filePath("none" + format));
        // The script answers any vault but "V1" with success and an empty result, so the
        // controller has to judge by the document and not by the success flag alone.
        controller.startExportProcess("unknown");
        QVERIFY(completed.wait(10000));
        QCOMPARE(completed.first().first().toBool(), false);
        // finished() means that the export has ended, not that it worked; the signal's argument
        // tells the two apart.
        QVERIFY(controller.finished());
        QVERIFY(!QFile::exists(target.filePath("none" + format)));
    }

    void anUnwritablePathFails()
    {
        PasswordExport controller(&tools->bridge);
        QSignalSpy completed(&controller, &PasswordExport::exportCompleted);
        // The core delivers the document for "V1" as usual, so the failure comes from the writing:
        // the folder does not exist and must not be created silently.
        controller.setFilePath(target.filePath("missing-folder/out.json"));
        controller.startExportProcess("V1");
        QVERIFY(completed.wait(10000));
        QCOMPARE(completed.first().first().toBool(), false);
    }

    void selectedItemsGoAsTheirOwnCommand()
    {
        // This reply holds both items whatever was selected. The test is about the command sent
        // and the file written, not about the core's choice of items.
        tools->core->reply("import_export/export_selected", QJsonObject{{"success", true}, {"result", documentText}});
        PasswordExport controller(&tools->bridge);
        QSignalSpy completed(&controller, &PasswordExport::exportCompleted);
        controller.setExportFormat(".txt");
        controller.setFilePath(target.filePath("selected.txt"));
        controller.exportSelected({QVariantMap{{"uuid", "u-1"}, {"vault_uuid", "V1"}}});
        QVERIFY(completed.wait(10000));
        QVERIFY(completed.first().first().toBool());
        const QJsonObject data = tools->core->commands("import_export/export_selected").last().data();
        // The selection travels as text inside the command's data, so the uuid is looked for in a
        // string.
        QVERIFY(data.value("import_export_data_selected").toString().contains("u-1"));
        QVERIFY(readAll(target.filePath("selected.txt")).startsWith("Title : A\n"));
    }

    void filePathTakesAFileUrl()
    {
        PasswordExport controller(&tools->bridge);
        QSignalSpy changed(&controller, &PasswordExport::filePathChanged);
        controller.setFilePath("file:///tmp/x.csv");
        QCOMPARE(controller.filePath(), QString("/tmp/x.csv"));
        // The same path in its plain form is no change, so the signal count must stay at 1.
        controller.setFilePath("/tmp/x.csv");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toUrl(), QUrl::fromLocalFile("/tmp/x.csv"));
    }
};

QTEST_MAIN(PasswordExportTest)
#include "tst_PasswordExport.moc"
