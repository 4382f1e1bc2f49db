/*
 * Reduces a path or file URL to a cleaned absolute path, without checking that the file exists.
 */
#include "items/services/LocalPath.h"

#include <QDir>
#include <QUrl>

QString localFilePath(const QString& pathOrUrl)
{
    QString path = pathOrUrl;
    if (pathOrUrl.startsWith("file:", Qt::CaseInsensitive))
        path = QUrl(pathOrUrl).toLocalFile();
    if (path.isEmpty() || !path.startsWith('/'))
        return {};
    return QDir::cleanPath(path);
}
