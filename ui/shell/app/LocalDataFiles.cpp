#include "shell/app/LocalDataFiles.h"

#include "shell/portable/PortableSettings.h"
#include "shell/prefs/Preferences.h"
#include "shell/version/VersionInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr QFile::Permissions kOwnerReadWrite = QFile::ReadOwner | QFile::WriteOwner;

QString inLocalData(const QString& name) { return QDir(localDataLocation()).filePath(name); }

// The destination already holds the resource: same size and, since an updated
// resource may keep its size, the same bytes.
bool holdsResource(const QString& resource, const QString& target)
{
    const QFileInfo info(target);
    QFile source(resource);
    if (!info.exists() || info.size() == 0 || info.size() != source.size())
        return false;
    QFile existing(target);
    return source.open(QIODevice::ReadOnly) && existing.open(QIODevice::ReadOnly) &&
           source.readAll() == existing.readAll();
}

// Written through a temporary file: a reader never sees half a catalogue, and
// the old copy stays until the new one is complete.
bool copyResource(const QString& resource, const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (QFile::exists(target))
        QFile::setPermissions(target, kOwnerReadWrite);
    QFile source(resource);
    QSaveFile out(target);
    if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(source.readAll()) != source.size() || !out.commit())
        return false;
    QFile::setPermissions(target, kOwnerReadWrite);
    return true;
}

QString writeResource(const QString& resource, const QString& name, int attempts = 1)
{
    const QString target = inLocalData(name);
    if (holdsResource(resource, target))
        return target;
    for (int attempt = 0; attempt < attempts; ++attempt)
        if (copyResource(resource, target))
            break;
    return target;
}

QString templateResource(const QString& language) { return QString(":/resources/templates_%1.json").arg(language); }

} // namespace

QString localDataLocation() { return PortableSettings::instance()->localDataPath(); }

QString tempFolderPath()
{
    const QString folder = inLocalData("temp");
    QDir().mkpath(folder);
    return QDir::fromNativeSeparators(folder + QDir::separator());
}

void resetTempFolder()
{
    // Only the temp folder below the local data folder, never a path from elsewhere.
    if (localDataLocation().isEmpty())
        return;
    const QString folder = inLocalData("temp");
    // A link in its place is removed itself: emptying would follow it to what it points at.
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    else
        QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

QString diagnosticsLogPath() { return inLocalData("diagnostics.log"); }

QString templatesResourceFor(const QString& language)
{
    QString lang = language;
    if (!QFile::exists(templateResource(lang))) {
        if (lang.contains('-'))
            lang = lang.section('-', 0, 0);
        else if (lang.contains('_'))
            lang = lang.section('_', 0, 0);
    }
    return QFile::exists(templateResource(lang)) ? templateResource(lang) : templateResource("en");
}

QString templatesPath(const QString& language)
{
    return writeResource(templatesResourceFor(language), "templates.json", 2);
}

QString loginTemplatesPath()
{
    return QDir::toNativeSeparators(writeResource(":/resources/logintemplates.json", "logintemplates.json"));
}

QString legacyIconMapPath() { return writeResource(":/resources/legacy.json", "legacy.json"); }

QString auditDataFilePath()
{
    const bool testing =
        !VersionInfo::testUpdateSwitch().isEmpty() && QFile::exists(":/resources/auditTowerData-test.json");
    return writeResource(testing ? ":/resources/auditTowerData-test.json" : ":/resources/auditTowerData.json",
                         "auditTowerData.json");
}

void copyAssetArchive(Preferences& preferences)
{
    const QString resource = ":/data/assets.zip";
    const QString target = inLocalData("assets.zip");
    if (!QFile::exists(resource))
        return;
    const qint64 copied = preferences.value("assets_copied1", 0).toLongLong();
    if (copied != 0 && copied == QFileInfo(target).size())
        return;
    // A stale or truncated archive of another size is replaced, not kept.
    if (copyResource(resource, target))
        preferences.setValue("assets_copied1", QFileInfo(target).size());
}
