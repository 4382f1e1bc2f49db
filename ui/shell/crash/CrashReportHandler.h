#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Installs the process's crash writer (once) and, at the next start, offers the newest crash
// report in the crash report dialog; the crash folder is emptied when the dialog closes, so
// every report is offered once.
class CrashReportHandler : public QObject {
    Q_OBJECT
public:
    using DialogRunner = std::function<void(const QString& dumpPath)>;

    explicit CrashReportHandler(QObject* parent = nullptr);

    // Shows the dialog modally for the newest "*.dmp" of the crash folder, then deletes the
    // folder's contents; no report: nothing happens.
    void checkForPreviousCrash();
    // The newest report in `folder`, or empty.
    static QString newestDump(const QString& folder);

    // Replaces the modal dialog (tests).
    void setDialogRunner(DialogRunner runner) { runner_ = std::move(runner); }

private:
    QString dumpPath_;
    DialogRunner runner_;
};
