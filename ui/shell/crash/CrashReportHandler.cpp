/*
 * Installs the crash writer when constructed and, when asked, passes the newest dump to a
 * replaceable runner, by default a modal dialog, before removing the crash folder.
 */
#include "shell/crash/CrashReportHandler.h"

#include "shell/crash/CrashReportDialog.h"
#include "shell/crash/CrashWriter.h"
#include "shell/util/UIUtils.h"
#include "shell/version/VersionInfo.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>

#include <memory>

CrashReportHandler::CrashReportHandler(QObject* parent) : QObject(parent)
{
    installCrashWriter(crashDumpFolder(), VersionInfo::applicationVersion() + "." + VersionInfo::buildNumber());
    runner_ = [](const QString& dumpPath) {
        // The dialog is destroyed before the runner returns, and its destructor waits for the
        // upload, so no transfer still reads the folder when it is removed.
        auto dialog = std::make_unique<CrashReportDialog>(dumpPath);
        dialog->exec();
    };
}

QString CrashReportHandler::newestDump(const QString& folder)
{
    // Keys of equal length compare as numbers; the newest report wins.
    QMap<qint64, QString> dumps;
    QDirIterator it(folder, {"*.dmp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        dumps.insert(QFileInfo(path).lastModified().toMSecsSinceEpoch(), path);
    }
    // QMap sorts by key, so last() has the latest modification time.
    return dumps.isEmpty() ? QString() : dumps.last();
}

void CrashReportHandler::checkForPreviousCrash()
{
    const QString folder = crashDumpFolder();
    dumpPath_ = newestDump(folder);
    if (dumpPath_.isEmpty())
        return;
    runner_(dumpPath_);
    removeFolderRecursively(folder);
    // The writer of this run writes into the same folder.
    crashDumpFolder();
}
