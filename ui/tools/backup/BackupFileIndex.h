#pragma once

#include <QMap>
#include <QString>

// The archives directly inside a backup folder, oldest first: key = the file's
// modification time in whole seconds since 1970, value = its native path.
// Archives of the same second get the next free second, so none drops out.
// A missing or unreadable folder gives an empty index.
QMap<qint64, QString> backupFileIndex(const QString& folder);
