#pragma once

#include <QJsonObject>
#include <QObject>
#include <QRunnable>

#include <functional>
#include <memory>

namespace Shell {
class CoreEntry;
}

// Short commands on Qt's global pool; the pool deletes each task after its run.
class BackgroundTask : public QObject, public QRunnable {
    Q_OBJECT
public:
    BackgroundTask(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command);
    // A callback task runs the callback and reports nothing.
    explicit BackgroundTask(std::function<void()> callback);

    void run() override;

signals:
    void resultReady(bool result);

private:
    std::shared_ptr<Shell::CoreEntry> core_;
    QJsonObject command_;
    std::function<void()> callback_;
};

// A cloud command whose "success" is all the caller needs (disconnecting sync).
class BackgroundTaskSync : public QObject, public QRunnable {
    Q_OBJECT
public:
    BackgroundTaskSync(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command);

    void run() override;

signals:
    void resultReady(bool result);

private:
    std::shared_ptr<Shell::CoreEntry> core_;
    QJsonObject command_;
};
