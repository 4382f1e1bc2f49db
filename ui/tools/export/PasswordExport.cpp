/*
 * Runs exports on a worker thread for the export screen. A start method makes an Exporter, moves
 * it to worker_ and emits a start signal carrying the settings; the slot runs there, and its
 * exporterFinished comes back to handleExporterFinished(), which announces the outcome. Without a
 * bridge the same handler reports failure at once.
 */
#include "tools/export/PasswordExport.h"

#include "tools/export/Exporter.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/FilePath.h"

#include <QPointer>

namespace {

QPointer<CommandProcessorUI> gDefaultBridge;

} // namespace

// Reaches only controllers constructed afterwards: the default constructor reads the pointer once.
void PasswordExport::setDefaultBridge(CommandProcessorUI* bridge) { gDefaultBridge = bridge; }

PasswordExport::PasswordExport(QQuickItem* parent) : PasswordExport(gDefaultBridge.data(), parent) {}

PasswordExport::PasswordExport(CommandProcessorUI* bridge, QQuickItem* parent) : QQuickItem(parent), bridge_(bridge) {}

PasswordExport::~PasswordExport()
{
    // The exporters made so far go with the thread's finished().
    worker_.quit();
    // A QThread must not be destroyed while running, so this blocks until an export in progress
    // has returned.
    worker_.wait();
}

Exporter* PasswordExport::startExporter()
{
    setRunning(true);
    auto* exporter = new Exporter(bridge_);
    connect(&worker_, &QThread::finished, exporter, &QObject::deleteLater);
    connect(exporter, &Exporter::exporterFinished, this, &PasswordExport::handleExporterFinished);
    exporter->moveToThread(&worker_);
    // Does nothing when the thread already runs; a further export then waits in its event queue
    // and runs after the current one.
    worker_.start();
    return exporter;
}

void PasswordExport::startExportProcess(const QString& vaultUUID)
{
    if (!bridge_) {
        handleExporterFinished(false);
        return;
    }
    Exporter* exporter = startExporter();
    // Each export reaches only the exporter made for it.
    const auto connection = connect(this, &PasswordExport::startExport, exporter, &Exporter::exportVault);
    // The exporter lives on another thread, so the emission posts a call with copied arguments.
    // Setters called later do not alter it, and the disconnect below does not withdraw it.
    emit startExport(vaultUUID, filePath_, exportFormat_, includeTrashed_, includeArchived_);
    disconnect(connection);
}

void PasswordExport::exportSelected(const QVariantList& selectedList)
{
    if (!bridge_) {
        handleExporterFinished(false);
        return;
    }
    Exporter* exporter = startExporter();
    const auto connection = connect(this, &PasswordExport::startExportSelected, exporter, &Exporter::exportSelected);
    emit startExportSelected(selectedList, filePath_, exportFormat_);
    disconnect(connection);
}

void PasswordExport::handleExporterFinished(bool success)
{
    // Both flags are settled before exportCompleted, so its handlers already read running as
    // false.
    setFinished(true);
    setRunning(false);
    emit exportCompleted(success);
}

void PasswordExport::setFilePath(const QString& filePath)
{
    // Compared after normalising: another spelling that yields the stored path emits nothing.
    const QString path = normalizedFilePath(filePath);
    if (path == filePath_)
        return;
    filePath_ = path;
    emit filePathChanged(QUrl::fromLocalFile(path));
}

void PasswordExport::setExportFormat(const QString& exportFormat)
{
    if (exportFormat == exportFormat_)
        return;
    exportFormat_ = exportFormat;
    emit exportFormatChanged(exportFormat);
}

void PasswordExport::setFinished(bool finished)
{
    if (finished == finished_)
        return;
    finished_ = finished;
    emit finishedChanged(finished);
}

void PasswordExport::setRunning(bool running)
{
    if (running == running_)
        return;
    running_ = running;
    emit runningChanged(running);
}

void PasswordExport::setIncludeTrashed(bool includeTrashed)
{
    if (includeTrashed == includeTrashed_)
        return;
    includeTrashed_ = includeTrashed;
    emit includeTrashedChanged(includeTrashed);
}

void PasswordExport::setIncludeArchived(bool includeArchived)
{
    if (includeArchived == includeArchived_)
        return;
    includeArchived_ = includeArchived;
    emit includeArchivedChanged(includeArchived);
}
