/*
 * Delays an import until its backup is settled, turning a request, a finish signal and a timer
 * into one decided() signal. start() listens while it makes the request, then either decides at
 * once or arms the timer.
 */
#include "tools/import/ImportBackupGate.h"

#include "tools/backup/AutoBackupManager.h"

#include <QTimer>

namespace {

const QString kImportBackup = QStringLiteral("import");

} // namespace

ImportBackupGate::ImportBackupGate(AutoBackupManager* backups, int waitMs, QObject* parent)
    : QObject(parent), backups_(backups), waitMs_(waitMs), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { decide(TimedOut); });
}

void ImportBackupGate::start(const std::function<void()>& askForBackup)
{
    if (!backups_) {
        if (askForBackup)
            askForBackup();
        decide(Proceed);
        return;
    }
    // The lambda captures these locals by reference, so its connection must be cut before start()
    // returns.
    bool requested = false;
    bool accepted = false;
    const QMetaObject::Connection asked =
        connect(backups_, &AutoBackupManager::backupRequested, this, [&](const QString& type, bool taken) {
            if (type != kImportBackup)
                return;
            requested = true;
            accepted = taken;
            awaiting_ = taken;
        });
    // Connected before the request, so an answer can never be missed.
    connect(backups_, &AutoBackupManager::backupFinished, this, [this](bool success, const QString& type) {
        // awaiting_ filters out finish signals that arrive before this gate's own request was
        // accepted.
        if (awaiting_ && type == kImportBackup)
            decide(success ? Proceed : BackupFailed);
    });
    if (askForBackup)
        askForBackup();
    disconnect(asked);
    if (!requested)
        decide(Proceed);
    else if (!accepted)
        decide(BackupFailed);
    else
        timer_->start(waitMs_);
}

void ImportBackupGate::decide(Outcome outcome)
{
    // The first outcome wins. A backup finishing inside askForBackup() decides before the timer is
    // armed, and the later timeout ends here.
    if (done_)
        return;
    done_ = true;
    timer_->stop();
    if (backups_)
        disconnect(backups_, nullptr, this, nullptr);
    emit decided(outcome);
}
