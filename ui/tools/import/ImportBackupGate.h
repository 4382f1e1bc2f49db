#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class AutoBackupManager;
class QTimer;

// Holds an import until the backup of the current data that it asked for was
// written, so that the backup shows the vault as it was before. The import may
// go ahead when no backup was needed (automatic backups off, empty vaults); it
// must stop when the backup was refused, failed or did not finish in time.
class ImportBackupGate : public QObject {
    Q_OBJECT
public:
    enum Outcome { Proceed, BackupFailed, TimedOut };
    Q_ENUM(Outcome)

    ImportBackupGate(AutoBackupManager* backups, int waitMs, QObject* parent = nullptr);

    // `askForBackup` makes the backup request of type "import"; decided()
    // follows once, possibly before start() returns.
    void start(const std::function<void()>& askForBackup);

signals:
    void decided(ImportBackupGate::Outcome outcome);

private:
    void decide(Outcome outcome);

    QPointer<AutoBackupManager> backups_;
    int waitMs_;
    QTimer* timer_;
    bool awaiting_ = false;
    bool done_ = false;
};
