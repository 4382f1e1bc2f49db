/*
 * Sorts a folder's archives by modification time, so that callers can take the oldest first.
 */
#include "tools/backup/BackupFileIndex.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

QMap<qint64, QString> backupFileIndex(const QString& folder)
{
    QMap<qint64, QString> index;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.kelvrabackup")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        qint64 key = file.lastModified().toMSecsSinceEpoch() / 1000;
        // Three archives from second 100 get the keys 100, 101 and 102.
        while (index.contains(key))
            ++key;
        index.insert(key, QDir::toNativeSeparators(file.absoluteFilePath()));
    }
    return index;
}
