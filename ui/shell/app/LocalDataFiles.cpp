#include "shell/app/LocalDataFiles.h"

#include "shell/portable/PortableSettings.h"
#include "shell/prefs/Preferences.h"
#include "shell/version/VersionInfo.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

QString inLocalData(const QString& name) { return QDir(localDataLocation()).filePath(name); }

// Writes through a temporary file, so a reader never sees half a catalogue.
QString writeResource(const QString& resource, const QString& name)
{
    const QString target = inLocalData(name);
    QDir().mkpath(localDataLocation());
    QFile source(resource);
    QSaveFile out(target);
    if (source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
        out.write(source.readAll());
        out.commit();
    }
    return target;
}

} // namespace

QString localDataLocation() { return PortableSettings::instance()->localDataPath(); }

QString tempFolderPath()
{
    const QString folder = inLocalData("temp");
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder + "/");
}

void resetTempFolder()
{
    // Only the temp folder below the local data folder, never a path from elsewhere.
    if (localDataLocation().isEmpty())
        return;
    const QString folder = inLocalData("temp");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

QString diagnosticsLogPath() { return inLocalData("diagnostics.log"); }

QString templatesFilePath(const QString& language)
{
    const QString resource = QString(":/resources/templates_%1.json").arg(language);
    return writeResource(QFile::exists(resource) ? resource : QString(":/resources/templates_en.json"),
                         "templates.json");
}

QString loginTemplatesFilePath() { return writeResource(":/resources/logintemplates.json", "logintemplates.json"); }

QString legacyIconsFilePath() { return writeResource(":/resources/legacy.json", "legacy.json"); }

QString auditDataFilePath()
{
    const bool testing =
        !VersionInfo::testUpdateSwitch().isEmpty() && QFile::exists(":/resources/auditTowerData-test.json");
    return writeResource(testing ? ":/resources/auditTowerData-test.json" : ":/resources/auditTowerData.json",
                         "auditTowerData.json");
}

void copyAssetsArchive(Preferences& preferences)
{
    const QString target = inLocalData("assets.zip");
    if (!QFile::exists(":/data/assets.zip"))
        return;
    if (preferences.value("assets_copied1").toBool() && QFile::exists(target))
        return;
    QFile::remove(target);
    if (QFile::copy(":/data/assets.zip", target)) {
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        preferences.setValue("assets_copied1", true);
    }
}
