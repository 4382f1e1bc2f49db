/*
 * Holds the export settings and progress flags that QML binds to, and the signals that carry an
 * export to the worker thread. Settings are read at the moment startExportProcess() or
 * exportSelected() is called, so they have to be set before. On the way back finished and running
 * are updated first, then exportCompleted is emitted.
 */
#pragma once

#include <QQuickItem>
#include <QThread>
#include <QUrl>
#include <QVariantList>

class CommandProcessorUI;

// The export screen's controller: each export runs in a new Exporter on the
// controller's own worker thread; the outcome comes back as exportCompleted.
class PasswordExport : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(QString exportFormat READ exportFormat WRITE setExportFormat NOTIFY exportFormatChanged)
    Q_PROPERTY(bool finished READ finished WRITE setFinished NOTIFY finishedChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool includeTrashed READ includeTrashed WRITE setIncludeTrashed NOTIFY includeTrashedChanged)
    Q_PROPERTY(bool includeArchived READ includeArchived WRITE setIncludeArchived NOTIFY includeArchivedChanged)
public:
    explicit PasswordExport(QQuickItem* parent = nullptr);
    explicit PasswordExport(CommandProcessorUI* bridge, QQuickItem* parent = nullptr);
    ~PasswordExport() override;

    static void setDefaultBridge(CommandProcessorUI* bridge);

    QString filePath() const { return filePath_; }
    QString exportFormat() const { return exportFormat_; }
    bool finished() const { return finished_; }
    bool running() const { return running_; }
    bool includeTrashed() const { return includeTrashed_; }
    bool includeArchived() const { return includeArchived_; }

    Q_INVOKABLE void startExportProcess(const QString& vaultUUID);
    Q_INVOKABLE void exportSelected(const QVariantList& selectedList);

signals:
    // Carries a file URL, while the filePath property itself reads as a plain path.
    void filePathChanged(QUrl filePath);
    void exportFormatChanged(QString exportFormat);
    void exportCompleted(bool success);
    // Has a receiver only while startExportProcess() emits it; emitted from elsewhere it starts no
    // export.
    void startExport(QString vaultUUID, QString filepath, QString format, bool includeTrashed, bool includeArchived);
    void startExportSelected(QVariantList selectedList, QString filepath, QString format);
    void finishedChanged(bool finished);
    void runningChanged(bool running);
    void includeTrashedChanged(bool includeTrashed);
    void includeArchivedChanged(bool includeArchived);

public slots:
    void handleExporterFinished(bool success);
    void setFilePath(const QString& filePath);
    void setExportFormat(const QString& exportFormat);
    void setFinished(bool finished);
    void setRunning(bool running);
    void setIncludeTrashed(bool includeTrashed);
    void setIncludeArchived(bool includeArchived);

private:
    // Needs a non-null bridge_, which both callers check first. The exporter belongs to the
    // worker's lifetime, so callers must not delete it.
    class Exporter* startExporter();

    // Not owned; exporters use it from the worker thread, so it has to stay valid until that
    // thread has ended.
    CommandProcessorUI* bridge_;
    QThread worker_;
    QString filePath_;
    // Compared with the dot included: "csv" would not select the CSV writer.
    QString exportFormat_ = QStringLiteral(".json");
    // Starting another export leaves this as it is; it goes back to false only through
    // setFinished(false).
    bool finished_ = false;
    bool running_ = false;
    // This and the next flag affect whole-vault exports only; exportSelected() does not pass them
    // on.
    bool includeTrashed_ = false;
    bool includeArchived_ = false;
};
