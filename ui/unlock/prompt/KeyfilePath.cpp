#include "unlock/prompt/KeyfilePath.h"

#include "shell/prefs/FilePath.h"

#include <QDir>
#include <QUrl>

QString localKeyfilePath(const QString& path)
{
    if (path.startsWith("file:", Qt::CaseInsensitive))
        return QUrl(path).toLocalFile();
    return normalizedFilePath(path);
}

QString commandKeyfilePath(const QString& path) { return QDir::toNativeSeparators(path); }
