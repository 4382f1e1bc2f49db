#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class CommandProcessorUI;

// One export on the export controller's worker thread: asks the core for the
// export document and writes it in the chosen format.
class Exporter : public QObject {
    Q_OBJECT
public:
    explicit Exporter(CommandProcessorUI* bridge);

signals:
    void exporterFinished(bool success);

public slots:
    void exportVault(const QString& vaultUUID, const QString& filePath, const QString& format,
                     bool includeTrashed = false, bool includeArchived = false);
    void exportSelected(const QVariantList& selectedList, const QString& filepath, const QString& format);

private:
    bool writeExportFile(const QString& document, const QString& filePath, const QString& format) const;

    CommandProcessorUI* bridge_;
};
