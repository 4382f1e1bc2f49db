// Where the program keeps its files: moving the data root, choosing another
// portable data folder, and the interface languages.
#include "shell/prefs/Preferences.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/FilePath.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>

namespace {

// The error code on which changeRootLocation() gives a message of its own instead of the numbered
// one.
constexpr int kInsideCurrentLocation = -988;

QJsonObject configCommand(const char* action, const QJsonObject& data)
{
    return {{"type", "config"}, {"action", action}, {"data", data}};
}

// withSlash("/data") and withSlash("/data/") both give "/data/", so a folder name can be appended
// directly. An empty path becomes "/".
QString withSlash(const QString& path) { return path.endsWith('/') ? path : path + '/'; }

} // namespace

QString Preferences::portableDataLocation() const { return portableDataLocation_; }

// Returns an empty string on success, and also when the folder is the data root already; any other
// text is a translated error. Nothing in the preferences changes until the bridge has reported
// success.
QString Preferences::changeRootLocation(const QString& newDataLocation)
{
    // Without the hook the location counts as not fixed, so the move is refused rather than tried
    // unchecked.
    const bool fixed = locationHooks_.isFixedLocalDrive && locationHooks_.isFixedLocalDrive(newDataLocation);
    if (!fixed)
        return tr("Cannot select a Network or Removable location.");
    const QString newPath = withSlash(normalizedFilePath(newDataLocation)) + "Kelvra/";
    // cleanPath() drops a trailing slash, so "/data/Kelvra/" and "/data/Kelvra" compare equal and
    // no command is sent.
    if (QDir::cleanPath(newPath) == QDir::cleanPath(rootDataLocation_))
        return QString();
    if (!bridge_)
        return tr("Something went wrong. Error %1").arg(-1);
    const QJsonObject reply = bridge_->sendCommand(
        configCommand("update_rootpath", {{"old_path", rootDataLocation_}, {"new_path", newPath}}));
    if (!reply.value("success").toBool()) {
        // A reply without an error_code reads as 0 and gives the message with "Error 0".
        const int code = reply.value("error_code").toInt();
        if (code == kInsideCurrentLocation)
            return tr("New location can not be inside current location.");
        return tr("Something went wrong. Error %1").arg(code);
    }
    // Must follow the command, whose old_path is read from rootDataLocation_.
    setRootDataLocation(newPath);
    if (store_->value("Backup/changedBackupPath", QString()).toString().isEmpty()) {
        // The backups follow the data root unless the user chose their folder.
        backupFolderPath_ = QDir::fromNativeSeparators(newPath + "Backups" + QDir::separator());
        emit backupFolderPathChanged(backupFolderPath_);
    }
    return QString();
}

void Preferences::chooseAnotherLocationInPortable()
{
    // An unset hook counts as an empty choice, and neither sends a command.
    const QString path = locationHooks_.choosePortableFolder ? locationHooks_.choosePortableFolder() : QString();
    if (path.isEmpty() || !bridge_)
        return;
    const QJsonObject reply = bridge_->sendCommand(configCommand("change_rootpath", {{"new_path", path}}));
    if (!reply.value("success").toBool())
        return;
    setRootDataLocation(path);
    // Checked first, because toObject() on a missing value would hand the hook an empty vault.
    if (reply.contains("primary_vault") && locationHooks_.updatePrimaryVault)
        locationHooks_.updatePrimaryVault(reply.value("primary_vault").toObject());
    if (locationHooks_.portableFolderChanged)
        locationHooks_.portableFolderChanged();
    emit portablePathChanged();
}

// Unlike chooseAnotherLocationInPortable(), this resets the location and the stored key before it
// asks the bridge, so the default stands even when there is no bridge or the command fails.
void Preferences::revertCurrentDbPathToDefaultLocation()
{
    rootDataLocation_ = portableDataLocation();
    store_->remove("ChangedLocationPath");
    // An unwritable file would bring the old location back at the next start: say so.
    flush("ChangedLocationPath");
    if (!bridge_)
        return;
    const QJsonObject reply = bridge_->sendCommand(configCommand("change_rootpath", {{"new_path", rootDataLocation_}}));
    // A failed reply has no status: taking its absence for "no vault" would
    // reset every preference.
    if (reply.value("success").toBool() && reply.contains("primary_vault") && locationHooks_.updatePrimaryVault)
        locationHooks_.updatePrimaryVault(reply.value("primary_vault").toObject());
}

// A resource that cannot be opened, or that is not a JSON object, gives an empty map. A value that
// is not a string becomes an empty text under its key.
QVariantMap Preferences::getAllLanguages() const
{
    QFile file(":/resources/language.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QVariantMap languages;
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = all.begin(); it != all.end(); ++it)
        languages.insert(it.key(), it.value().toString());
    return languages;
}

// The page is a setting of the build (KELVRA_EXTENSION_DOWNLOAD_URL).
bool Preferences::openInstallBrowserExtensionUrl() const
{
    return locationHooks_.openExternalUrl &&
           locationHooks_.openExternalUrl(QStringLiteral(KELVRA_EXTENSION_DOWNLOAD_URL));
}
