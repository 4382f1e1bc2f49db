/*
 * Fetches an export document through the bridge and hands it to ExportWriters by format. Each slot
 * runs from request to written file in one go and ends with one exporterFinished, whose flag is
 * the result of writeExportFile().
 */
#include "tools/export/Exporter.h"

#include "tools/export/ExportWriters.h"

#include "shell/bridge/CommandProcessorUI.h"

namespace {

const QString kCsv = QStringLiteral(".csv");
const QString kText = QStringLiteral(".txt");

} // namespace

Exporter::Exporter(CommandProcessorUI* bridge) : bridge_(bridge) {}

void Exporter::exportVault(const QString& vaultUUID, const QString& filePath, const QString& format,
                           bool includeTrashed, bool includeArchived)
{
    const QString document = bridge_->exportVault(vaultUUID, format == kText, includeTrashed, includeArchived);
    emit exporterFinished(writeExportFile(document, filePath, format));
}

void Exporter::exportSelected(const QVariantList& selectedList, const QString& filepath, const QString& format)
{
    const QString document = bridge_->exportSelectedItems(selectedList, false);
    emit exporterFinished(writeExportFile(document, filepath, format));
}

bool Exporter::writeExportFile(const QString& document, const QString& filePath, const QString& format) const
{
    // The core answers nothing for a locked program or an unknown vault: that is
    // a failed export, not an empty file.
    if (document.isEmpty())
        return false;
    if (format == kCsv)
        return ExportWriters::writeCsv(filePath, ExportWriters::csvRows(ExportWriters::sortedItems(document)));
    if (format == kText)
        return ExportWriters::writeFile(filePath, ExportWriters::text(ExportWriters::sortedItems(document)));
    // Reached for any format other than ".csv" and ".txt": the document goes out as received,
    // unsorted, with the line feed writeFile() adds.
    return ExportWriters::writeFile(filePath, document);
}
