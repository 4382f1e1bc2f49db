#include "ScriptedToolsCore.h"

#include "tools/print/PrintModel.h"
#include "tools/print/PrintPage.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Category and time are the same for the items built here, so neither can decide their order on
// the page.
QJsonObject item(const QString& title, const QJsonArray& fields, const QString& note)
{
    return {{"title", title}, {"category", "login"}, {"fields", fields}, {"note", note}, {"updated_at", 1700000000}};
}

QJsonObject field(const QString& label, const QString& value, const QString& type = "text")
{
    return {{"label", label}, {"value", value}, {"type", type}};
}

// Blocks for up to 30 seconds and returns standard output only; the exit code is not looked at. A
// program that is not found never starts, so waitForFinished() is false at once and the caller
// gets "<timeout>" for that too.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    if (!process.waitForFinished(30000))
        return "<timeout>";
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// The print page of an export document, printed to a PDF through a print
// device that accepts at once, and read back with poppler.
class PrintModelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedTools> tools;
    QTemporaryDir dir;
    // Where the next print goes. An empty path makes the device answer as a cancelled dialog.
    QString pdf;
    bool printerPresent = true;
    // Counts the dialogs over the whole run, so a test that checks it sets it to zero first.
    int dialogs = 0;

    // The callbacks capture this and read the fields when the model calls them, not when it is
    // built. The model also holds a pointer to the shared bridge, so it has to go before
    // cleanupTestCase() resets the tools.
    std::unique_ptr<PrintModel> makeModel()
    {
        PrintModel::PrintDevice device;
        device.printerAvailable = [this] { return printerPresent; };
        device.acceptDialog = [this](QPrinter& printer) {
            ++dialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return !pdf.isEmpty();
        };
        return std::make_unique<PrintModel>(&tools->bridge, device);
    }

private slots:
    void initTestCase()
    {
        tools = std::make_unique<ScriptedTools>();
        // Given out of title order, with one case per item: a blank note, markup in a title and a
        // value next to a section and an empty field, and a field marked deleted.
        const QJsonArray items{
            item("zeta", QJsonArray{field("user", "zed")}, "   "),
            item("<b>&\"x\"",
                 QJsonArray{field("password", "p<1>&2"), field("Details", "", "section"), field("empty", "")},
                 "line one"),
            item("Alpha", QJsonArray{QJsonObject{{"label", "gone"}, {"value", "old"}, {"deleted", 1}}}, "")};
        // The document travels as JSON text inside the reply, not as a nested object.
        const QString document = QString::fromUtf8(QJsonDocument(QJsonObject{{"items", items}}).toJson());
        tools->core->reply("import_export/export", QJsonObject{{"success", true}, {"result", document}});
        tools->core->reply("import_export/export_selected", QJsonObject{{"success", true}, {"result", document}});
    }
    void cleanupTestCase() { tools.reset(); }

    void pageEscapesAndOrdersTheItems()
    {
        // An empty document still gives a page with its title, but no item rows.
        const QString page = PrintPage::pageHtml(QString());
        QVERIFY(page.contains("<title>Kelvra Items</title>"));
        QVERIFY(!page.contains("Last Modified"));
        const QString doc = QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{"items", QJsonArray{item("b", {}, ""), item("<i>", QJsonArray{field("l", "v\"")}, "")}}})
                .toJson());
        const QString html = PrintPage::pageHtml(doc);
        QVERIFY(html.contains("&lt;i&gt;"));
        QVERIFY(html.contains("v&quot;"));
        // This holds only while the page's own markup has no <i> tag either.
        QVERIFY(!html.contains("<i>"));
        // "<i>" is given second and must come first. Searching for ">b<" finds the title as the
        // whole text of an element, not a letter b elsewhere in the page.
        QVERIFY(html.indexOf("&lt;i&gt;") < html.indexOf(">b<"));
        // Two sections go in and one capital S comes out, so only one section label is written.
        // The count is case sensitive and also needs the surrounding markup to be free of a
        // capital S.
        QCOMPARE(
            PrintPage::sectionRowHtml(
                QJsonArray{field("a", "1"), field("S1", "", "section"), field("S2", "", "section")}.toVariantList())
                .count("S"),
            1);
        // A null note gives no row, while a single space counts as a note: the text is not
        // trimmed.
        QVERIFY(PrintPage::notesRowHtml(QString()).isEmpty());
        QVERIFY(!PrintPage::notesRowHtml(" ").isEmpty());
    }

    void vaultPrintsAsOnePdfPage()
    {
        pdf = dir.filePath("vault.pdf");
        auto model = makeModel();
        QSignalSpy accepted(model.get(), &PrintModel::printAccepted);
        QSignalSpy progress(model.get(), &PrintModel::printingInProgress);
        model->printVault("primary");
        // wait() sees only signals emitted after it starts, so this also needs the model to finish
        // after printVault() has returned.
        QVERIFY(accepted.wait(20000));
        QCOMPARE(progress.count(), 2);
        QCOMPARE(progress.last().first().toBool(), false);
        const QJsonObject data = tools->core->commands("import_export/export").last().data();
        QCOMPARE(data.value("import_export_data_only_items").toBool(), true);
        // The vault is named in the request itself, beside the data and not inside it.
        QCOMPARE(tools->core->commands("import_export/export").last().request.value("vault_uuid").toString(),
                 QString("primary"));

        // The PDF's fonts set "fi" as one ligature glyph; compatibility form reads it as two letters.
        const QString text = run("pdftotext", {"-layout", pdf, "-"}).normalized(QString::NormalizationForm_KC);
        QVERIFY2(text.contains("<b>&\"x\""), qPrintable(text));
        QVERIFY(text.contains("p<1>&2"));
        QVERIFY2(text.contains("Last Modified"), qPrintable(text));
        QVERIFY(text.contains("Details"));
        QVERIFY(text.contains("line one"));
        // "old" is the value of the deleted field, and "empty" the label of a field without a
        // value. "Details" has no value either but is printed, because it is a section.
        QVERIFY(!text.contains("old"));
        QVERIFY(!text.contains("empty"));
        QVERIFY(text.indexOf("Alpha") < text.indexOf("zeta"));
        // The newline after the 1 keeps counts such as 12 from matching.
        QCOMPARE(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")), true);
        // Kept for review.
        run("pdftoppm", {"-png", "-r", "60", "-singlefile", pdf, QStringLiteral(SCREENSHOT_DIR "/print-vault")});
    }

    void selectedItemsGoAsTheirOwnCommand()
    {
        pdf = dir.filePath("selected.pdf");
        auto model = makeModel();
        QSignalSpy accepted(model.get(), &PrintModel::printAccepted);
        model->printSelected({QVariantMap{{"uuid", "u-7"}}});
        QVERIFY(accepted.wait(20000));
        const QJsonObject data = tools->core->commands("import_export/export_selected").last().data();
        QCOMPARE(data.value("import_export_data_only_items").toBool(), true);
        // The selection is sent as a string; a JSON array here would make toString() empty and
        // fail the check.
        QVERIFY(data.value("import_export_data_selected").toString().contains("u-7"));
    }

    void cancelledDialogFails()
    {
        // With no path the device's acceptDialog returns false, which the model has to report as a
        // failure.
        pdf.clear();
        auto model = makeModel();
        QSignalSpy failed(model.get(), &PrintModel::printingFailed);
        QSignalSpy accepted(model.get(), &PrintModel::printAccepted);
        model->printVault("primary");
        QVERIFY(failed.wait(20000));
        QCOMPARE(accepted.count(), 0);
    }

    void noPrinterNeverOpensTheDialog()
    {
        printerPresent = false;
        dialogs = 0;
        auto model = makeModel();
        QSignalSpy missing(model.get(), &PrintModel::printerNotAvailable);
        QSignalSpy failed(model.get(), &PrintModel::printingFailed);
        QSignalSpy progress(model.get(), &PrintModel::printingInProgress);
        model->printVault("primary");
        QVERIFY(missing.wait(20000));
        // A missing printer has its own signal and is not reported as a failed print as well.
        QCOMPARE(failed.count(), 0);
        QCOMPARE(dialogs, 0);
        QCOMPARE(progress.last().first().toBool(), false);
        printerPresent = true;
    }

    // Without a system printer the program's own print dialog still opens, and the user
    // prints into a PDF file from it.
    void withoutAPrinterTheDialogPrintsIntoAFile()
    {
        // The default device is used below, so a machine with a real printer is left out.
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a system printer");
        pdf = dir.filePath("dialog.pdf");
        // Built without a device, so the model uses its own printer check and dialog.
        PrintModel model(&tools->bridge);
        QSignalSpy accepted(&model, &PrintModel::printAccepted);
        QSignalSpy missing(&model, &PrintModel::printerNotAvailable);
        // Declared before the timer whose callback refers to it, so it outlives the timer.
        bool answered = false;
        QTimer answer;
        // The modal dialog runs its own event loop, in which this timer keeps firing. Each tick
        // looks for the dialog until it is up, and the flag lets it be answered just once.
        connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            answered = true;
            // "printers" and "filename" are object names of widgets inside Qt's own dialog; a
            // widget that is not found is passed over.
            auto* printers = dialog->findChild<QComboBox*>("printers");
            if (printers)
                printers->setCurrentIndex(printers->findText("PDF", Qt::MatchContains));
            if (auto* file = dialog->findChild<QLineEdit*>("filename"))
                file->setText(pdf);
            dialog->accept();
        });
        answer.start(100);
        model.printVault("primary");
        QVERIFY(accepted.wait(20000));
        QVERIFY(answered);
        QCOMPARE(missing.count(), 0);
        QVERIFY2(run("pdftotext", {pdf, "-"}).contains("Alpha"), qPrintable(pdf));
    }
};

QTEST_MAIN(PrintModelTest)
#include "tst_PrintModel.moc"
