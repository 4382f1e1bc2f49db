#pragma once

#include "utils/SecureString.h"

#include <QJsonObject>
#include <QThread>

#include <memory>

namespace Shell {
class CoreEntry;
}

// One new thread per command. Each worker runs its command once, reports it
// through resultReady (queued to the starter's thread) and is deleted there
// after it has finished.
class BackgroundCommandWorker : public QThread {
    Q_OBJECT
public:
    BackgroundCommandWorker(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command);

signals:
    // {"meta": the command's data.meta with its type and action, "data": the reply}
    void resultReady(const QJsonObject& resultObject);

protected:
    void run() override;

private:
    std::shared_ptr<Shell::CoreEntry> core_;
    QJsonObject command_;
};

// Commands that carry the master password. The secret is taken over and wiped
// with the worker, also when the core refuses the command.
class MasterCommandWorker : public QThread {
    Q_OBJECT
public:
    MasterCommandWorker(std::shared_ptr<Shell::CoreEntry> core, std::unique_ptr<Kelvra::SecureString>& secret,
                        const QString& request);

signals:
    void resultReady(const QJsonObject& resultObject);

protected:
    void run() override;

private:
    std::shared_ptr<Shell::CoreEntry> core_;
    std::unique_ptr<Kelvra::SecureString> secret_;
    QString request_;
};

// Cloud sign-in polling, whose outcome arrives as core events.
class NextCloudCommandWorker : public QThread {
    Q_OBJECT
public:
    NextCloudCommandWorker(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command);

protected:
    void run() override;

private:
    std::shared_ptr<Shell::CoreEntry> core_;
    QJsonObject command_;
};

// The result object of a background command (exposed for the tests).
QJsonObject backgroundResult(const QJsonObject& command, const QJsonObject& reply);
