#pragma once

#include <QObject>
#include <QVariantList>

#include <functional>

class CommandProcessorUI;
class QPrinter;

// Prints vault content as one HTML page: the export document is fetched and
// composed on the global pool, the print dialog and the printing run on the
// GUI thread. Nothing is kept between calls.
class PrintModel : public QObject {
    Q_OBJECT
public:
    // The system's printers and print dialog; tests put their own in.
    struct PrintDevice {
        std::function<bool()> printerAvailable;
        // Shows the dialog for the printer; true when the user accepted.
        std::function<bool(QPrinter& printer)> acceptDialog;
    };
    static PrintDevice systemPrintDevice();

    explicit PrintModel(CommandProcessorUI* bridge, QObject* parent = nullptr);
    PrintModel(CommandProcessorUI* bridge, PrintDevice device, QObject* parent = nullptr);

    Q_INVOKABLE void printVault(const QString& vaultUUID);
    Q_INVOKABLE void printSelected(const QVariantList& selectedItemMetaList);

signals:
    void printAccepted();
    void printerNotAvailable();
    void printingFailed();
    void printingInProgress(bool progress);

private:
    void composeAndPrint(std::function<QString()> fetchDocument);
    void printItems(const QString& page);

    CommandProcessorUI* bridge_;
    PrintDevice device_;
};
