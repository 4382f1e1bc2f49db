#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// Downloads the set-up program and its detached signature ("<path>.sig"), on the thread it
// is moved to. Each file arrives under a temporary name and replaces its path only when
// complete, so a failed or cancelled download leaves nothing half-written to be run.
class SetupDownloadWorker : public QObject {
    Q_OBJECT
public:
    SetupDownloadWorker(const QString& downloadUrl, const QString& setupPath, QObject* parent = nullptr);

    // Any thread: aborts the transfer at its next progress report.
    void cancel() { cancelled_->store(true); }
    // The same switch, for holders that may outlive the worker.
    std::shared_ptr<std::atomic<bool>> cancelSwitch() const { return cancelled_; }

signals:
    void progress(int value);
    void downloaded();
    void errorOccured(const QString& error);
    // After every download, cancelled ones included.
    void finished();

public slots:
    void process();

private:
    // Empty on success, else the text to show; cancelled transfers set `aborted`.
    QString fetch(const QString& url, const QString& path, bool reportProgress, bool& aborted);

    QString downloadUrl_;
    QString setupPath_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    int lastPercent_ = -1;
};
