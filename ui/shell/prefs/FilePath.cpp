/*
 * Turns a file URL or a plain path into local path text; empty or invalid input gives an empty
 * string.
 */
#include "shell/prefs/FilePath.h"

#include <QUrl>

QString normalizedFilePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QUrl url(path, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    QString result = url.toString(QUrl::PreferLocalFile);
    // QUrl reads "C:" as a scheme and lower-cases it, so "C:/x" would come back as "c:/x".
    if (path.at(0).isUpper() && !result.isEmpty())
        result[0] = result.at(0).toUpper();
    return result;
}
