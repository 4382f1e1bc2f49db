/*
 * Thread bodies that make one blocking core call off the caller's thread, plus the helper that
 * wraps a background reply. Each worker holds a share of the core, so the core stays alive for the
 * call. The background and master workers emit the reply as their last step, while the cloud
 * worker drops it.
 */
#include "shell/bridge/CommandWorkers.h"

#include "shell/bridge/CoreCalls.h"
#include "shell/bridge/CoreEntry.h"
#include "shell/bridge/TimingMarks.h"

QJsonObject backgroundResult(const QJsonObject& command, const QJsonObject& reply)
{
    QJsonObject meta = command.value(QStringLiteral("data")).toObject().value(QStringLiteral("meta")).toObject();
    // Inserted after meta is read, so the command's own type and action replace any that meta
    // already has. A command without data.meta still yields these two.
    meta.insert(QStringLiteral("type"), command.value(QStringLiteral("type")));
    meta.insert(QStringLiteral("action"), command.value(QStringLiteral("action")));
    return QJsonObject{{"meta", meta}, {"data", reply}};
}

BackgroundCommandWorker::BackgroundCommandWorker(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command)
    : core_(std::move(core)), command_(command)
{
}

void BackgroundCommandWorker::run()
{
    emit resultReady(backgroundResult(command_, Shell::callProcess(*core_, command_)));
}

MasterCommandWorker::MasterCommandWorker(std::shared_ptr<Shell::CoreEntry> core,
                                         std::unique_ptr<Kelvra::SecureString>& secret, const QString& request)
    : core_(std::move(core)), secret_(std::move(secret)), request_(request)
{
}

void MasterCommandWorker::run()
{
    const Kelvra::SecureString empty;
    const QByteArray bytes = request_.toUtf8();
    // Ends at the first NUL, so nothing behind one reaches the core.
    const std::string request(bytes.constData(), qstrnlen(bytes.constData(), static_cast<uint>(bytes.size())));
    printTimingMark("master-command-started");
    // A null secret is passed as an empty one, since the entry takes a reference.
    const QJsonObject reply = Shell::callProcessWithSecret(*core_, request, secret_ ? *secret_ : empty);
    printTimingMark("master-command-ended");
    emit resultReady(reply);
}

NextCloudCommandWorker::NextCloudCommandWorker(std::shared_ptr<Shell::CoreEntry> core, const QJsonObject& command)
    : core_(std::move(core)), command_(command)
{
}

void NextCloudCommandWorker::run() { Shell::callCloud(*core_, command_); }
