/*
 * Clears up beside a database file and moves the file itself aside under a backup name. The two
 * functions share no state; backupDatabase renames the file, so the old path no longer leads to it
 * afterwards.
 */
#include "unlock/prompt/PreviousGenerationFiles.h"

#include "shell/util/UIUtils.h"

#include <QFile>
#include <QFileInfo>

namespace PreviousGenerationFiles {

void removeCompanionFiles(const QString& databasePath)
{
    static const char* const kCompanions[] = {
        "%1/extension.db",   "%1/tarnova.db.sync",     "%1/dropbox.db.sync", "%1/dropbox.db",
        "%1/googleDrive.db", "%1/googleDrive.db.sync", "%1/onedrive.db",     "%1/onedrive.db.sync",
        "%1/box.db",         "%1/box.db.sync",         "%1/folder.db",       "%1/folder.db.sync",
        "%1/webDav.db",      "%1/webDav.db.sync",      "%1/icloud.db",       "%1/icloud.db.sync"};
    // The folder comes without the file name: for /a/x.db the entry "%1/box.db" becomes /a/box.db.
    const QString folder = QFileInfo(databasePath).absolutePath();
    for (const char* name : kCompanions)
        QFile::remove(QString::fromLatin1(name).arg(folder));
}

QString backupDatabase(const QString& databasePath)
{
    constexpr int kLastNumber = 10;
    const QString base = databasePath + ".backup";
    // For x.db the names run x.db.backup, x.db.backup2 and so on up to x.db.backup10; a failed
    // rename moves on to the next number.
    for (int number = 1; number <= kLastNumber; ++number) {
        const QString name = number == 1 ? base : base + QString::number(number);
        // A rename never replaces a file that is there already.
        if (!QFileInfo::exists(name) && renameFileIfExists(databasePath, name))
            return name;
    }
    return {};
}

} // namespace PreviousGenerationFiles
