#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A person's portable drive in a temporary folder: the test program copied to Kelvra/App as the
// program, the desktop's own folders inside the drive, data folders beside the program.
class PortableDrive {
public:
    PortableDrive();

    bool isReady() const { return ready_; }

    // A new empty data folder of that name on the drive.
    QString dataFolder(const QString& name) const;

    // Lists the data folder as the one the program used last.
    void useData(const QString& data) const;

    // Runs the copied program with these arguments to its end: its exit code, or -1 when it
    // did not finish in time or crashed.
    int run(const QStringList& arguments, int timeoutMs = -1) const;

private:
    QTemporaryDir root_;
    QString appFolder_;
    QString program_;
    QProcessEnvironment environment_;
    bool ready_ = false;
};
