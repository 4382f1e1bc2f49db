#include "items/icons/SiteIconCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString hashedName(const QString& segment)
{
    return QString::fromLatin1(QCryptographicHash::hash(segment.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isHashedName(const QString& name)
{
    static const QRegularExpression hashed(QStringLiteral("^[0-9a-f]{64}$"));
    return hashed.match(name).hasMatch();
}

// A download in progress: a hashed name and the downloader's own suffix, ".part-" and six
// letters or digits. A site name that merely holds ".part-" is an old cache file.
bool isPartialFile(const QString& name)
{
    static const QRegularExpression partial(QStringLiteral("^[0-9a-f]{64}\\.part-[A-Za-z0-9]{6}$"));
    return partial.match(name).hasMatch();
}

bool namesAFile(const QString& segment)
{
    return !segment.isEmpty() && segment != "." && segment != ".." && !segment.contains('\\');
}

} // namespace

namespace SiteIconCache {

QString fileFor(const QString& url, const QString& faviconFolder)
{
    const QStringList parts = url.split('/');
    if (parts.size() < 2)
        return {};
    const QString segment = parts.at(parts.size() - 2);
    if (!namesAFile(segment))
        return {};
    return faviconFolder + hashedName(segment);
}

void migrate(const QString& faviconFolder)
{
    // An empty path would name the working folder.
    if (faviconFolder.isEmpty())
        return;
    const QDir folder(faviconFolder);
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (isHashedName(name) || isPartialFile(name))
            continue;
        const QString target = folder.filePath(hashedName(name));
        if (file.size() == 0 || QFileInfo::exists(target) || !QFile::rename(file.filePath(), target))
            QFile::remove(file.filePath());
    }
}

} // namespace SiteIconCache
