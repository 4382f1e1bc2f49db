#include "unlock/prompt/KeyfilePath.h"

#include <QDir>
#include <QUrl>

QString localKeyfilePath(const QString& path)
{
    if (path.startsWith("file:", Qt::CaseInsensitive))
        return QUrl(path).toLocalFile();
    // Already a local path: read as an address it would lose "%20" and all after "#".
    return QDir::fromNativeSeparators(path);
}

QString commandKeyfilePath(const QString& path) { return QDir::toNativeSeparators(path); }
