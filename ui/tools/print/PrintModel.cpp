/*
 * Fetches vault data and turns it into HTML on a pool thread, then returns to the GUI thread to
 * show the dialog and print. Both public print methods differ only in the fetch function they pass
 * to composeAndPrint().
 */
#include "tools/print/PrintModel.h"

#include "tools/print/PrintPage.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

namespace {

bool printsToFile()
{
#if QT_CONFIG(printdialog)
    return true;
#else
    return false;
#endif
}

} // namespace

PrintModel::PrintDevice PrintModel::systemPrintDevice()
{
    // The print dialog always offers printing into a PDF file, so a machine without a
    // system printer still prints; only a build without that dialog has no printer.
    return {[] { return !QPrinterInfo::availablePrinters().isEmpty() || printsToFile(); },
            [](QPrinter& printer) {
                // The dialog writes the user's choices into the given printer, which printItems()
                // then uses.
                QPrintDialog dialog(&printer);
                return dialog.exec() == QDialog::Accepted;
            }};
}

PrintModel::PrintModel(CommandProcessorUI* bridge, QObject* parent) : PrintModel(bridge, systemPrintDevice(), parent) {}

PrintModel::PrintModel(CommandProcessorUI* bridge, PrintDevice device, QObject* parent)
    : QObject(parent), bridge_(bridge), device_(std::move(device))
{
}

void PrintModel::printVault(const QString& vaultUUID)
{
    // Copied to a local so that the lambda does not capture this, which may be gone by the time
    // the pool thread runs it.
    CommandProcessorUI* bridge = bridge_;
    composeAndPrint([bridge, vaultUUID] { return bridge->exportVault(vaultUUID, true, false, false); });
}

void PrintModel::printSelected(const QVariantList& selectedItemMetaList)
{
    CommandProcessorUI* bridge = bridge_;
    composeAndPrint([bridge, selectedItemMetaList] { return bridge->exportSelectedItems(selectedItemMetaList, true); });
}

void PrintModel::composeAndPrint(std::function<QString()> fetchDocument)
{
    emit printingInProgress(true);
    // Checked only in the queued call on the GUI thread; if the model was destroyed meanwhile, the
    // page is dropped.
    QPointer<PrintModel> self(this);
    QtConcurrent::run([self, fetchDocument] {
        const QString page = PrintPage::pageHtml(fetchDocument());
        // The dialog and the printer belong to the GUI thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, page] {
                if (self)
                    self->printItems(page);
            },
            Qt::QueuedConnection);
    });
}

void PrintModel::printItems(const QString& page)
{
    // A device without a printerAvailable function counts as having no printer.
    if (!device_.printerAvailable || !device_.printerAvailable()) {
        emit printerNotAvailable();
        emit printingInProgress(false);
        return;
    }
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (device_.acceptDialog && device_.acceptDialog(printer)) {
        QTextDocument document;
        document.setHtml(page);
        // Read after the dialog, since the user may have changed the paper. An explicit page size
        // also keeps print() from adding its own margins and page numbers.
        document.setPageSize(printer.pageLayout().paintRectPixels(printer.resolution()).size());
        document.print(&printer);
        emit printAccepted();
    } else {
        // A cancelled dialog ends here too.
        emit printingFailed();
    }
    emit printingInProgress(false);
}
