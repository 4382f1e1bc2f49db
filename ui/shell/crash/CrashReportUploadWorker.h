#pragma once

#include <QJsonObject>
#include <QString>
#include <QThread>

#include <atomic>

// Uploads one crash report as a multipart form on its own thread. A transfer that fails,
// takes longer than its time-out or is answered with an HTTP error status is reported as
// errorOccured; only a success status counts as uploaded.
class CrashReportUploadWorker : public QThread {
    Q_OBJECT
public:
    CrashReportUploadWorker(const QString& dumpPath, const QString& logFilePath, const QString& descriptionFilePath,
                            const QJsonObject& proxySettings, const QString& uploadUrl, QObject* parent = nullptr);

    void setTimeoutSeconds(long seconds) { timeoutSeconds_ = seconds; }
    // Ends the transfer within about a second, from any thread; it then reports errorOccured.
    void cancel() { cancelled_ = true; }

signals:
    void errorOccured(int errorCode, const QString& errorString);
    void uploaded();

protected:
    void run() override;

private:
    QString dumpPath_;
    QString logFilePath_;
    QString descriptionFilePath_;
    QJsonObject proxySettings_;
    QString uploadUrl_;
    long timeoutSeconds_ = 60;
    std::atomic<bool> cancelled_{false};
};
