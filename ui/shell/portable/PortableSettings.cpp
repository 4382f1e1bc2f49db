/*
 * Works out where a portable installation keeps its settings and which data folders were used,
 * starting from the program folder. The constructor finds the settings folder, opens the
 * recent-paths file there and restores the last used folder. Folders are stored relative to the
 * program folder and made absolute again on reading, so they survive a new drive letter or mount
 * point. The recent list is kept per edition and hardware address in one shared QSettings object,
 * so each method closes its group before another opens one. chooseDataLocation() runs the dialog
 * and hands back the current data folder.
 */
#include "shell/portable/PortableSettings.h"

#include "shell/portable/PortablePathChooserDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSettings>

namespace {

constexpr int kMaxRecentPaths = 10;
const char* const kRecentPathsFile = ".Kelvra-RecentPaths.conf";
const char* const kProbeFile = ".Kelvra-RecentPaths-cache.conf";
const char* const kLastPathKey = "lastAccessedDatabasePath";
const char* const kLastOsKey = "lastAccessedOS";
const char* const kRecentPathsKey = "recentPaths";
// The recent-paths file is shared with the other editions; this one writes as
// the Windows edition does.
const char* const kThisEdition = "windows";

QString withTrailingSeparator(const QString& path)
{
    return path.endsWith('/') || path.endsWith('\\') ? path : path + QDir::separator();
}

} // namespace

// Returns an empty string when there is no such interface; the recent list then sits in a group
// named just "windows_".
QString firstHardwareAddress()
{
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (!nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            return nic.hardwareAddress();
    }
    return {};
}

// The first call needs an existing QCoreApplication, because the program folder is taken from it.
PortableSettings* PortableSettings::instance()
{
    // Never destroyed: the folders are read until the very end of the process.
    static PortableSettings* settings = new PortableSettings(QCoreApplication::applicationDirPath());
    return settings;
}

PortableSettings::PortableSettings(const QString& programFolder) : programFolder_(QDir::cleanPath(programFolder))
{
    // The address and the store must be set before the last path is checked, since
    // removeRecentPath() builds its group name from one and writes to the other.
    hardwareAddress_ = firstHardwareAddress();
    store_ = std::make_unique<QSettings>(QDir::toNativeSeparators(settingsFolder() + kRecentPathsFile),
                                         QSettings::IniFormat);
    QString last = store_->value(kLastPathKey).toString();
    const QString os = store_->value(kLastOsKey).toString();
    // With "mac" stored, "../../../Data" loses its first six characters, two "../" steps, and
    // becomes "../Data".
    if (!last.isEmpty()) {
        // A path written by the macOS edition is two folder levels deeper.
        if (last.startsWith("..") && os == "mac")
            last = last.mid(6);
        lastAccessedDatabasePath_ = toAbsolutePath(QDir::toNativeSeparators(last));
        // A folder that has vanished already came back empty from toAbsolutePath(), so this
        // catches a path that exists but is not a folder.
        if (!lastAccessedDatabasePath_.isEmpty() && !QFileInfo(lastAccessedDatabasePath_).isDir()) {
            removeRecentPath(lastAccessedDatabasePath_);
            setLastAccessedPath(QString());
        }
    }
    localDataPath_ = QDir::toNativeSeparators(settingsFolder() + ".cache/");
}

PortableSettings::~PortableSettings() = default;

QString PortableSettings::recentPathsFile() const { return store_->fileName(); }

// Goes two levels up from the program folder: for "/a/b/c" it tries "/a/", and falls back to
// "/a/b/" when that cannot be written. Each call touches the disk.
QString PortableSettings::settingsFolder() const
{
    QDir dir(programFolder_);
    dir.cdUp();
    const QString parentName = dir.dirName();
    dir.cdUp();
    const QString candidate = QDir::toNativeSeparators(withTrailingSeparator(dir.absolutePath()));
    // Opening for ReadWrite creates the file, which tests real write access beyond what the
    // permission flags report.
    QFile probe(candidate + kProbeFile);
    const bool opened = probe.open(QIODevice::ReadWrite);
    const QFileInfo info(candidate);
    if (info.isDir() && info.isWritable() && opened) {
        probe.close();
        probe.remove();
        return candidate;
    }
    return QDir::toNativeSeparators(candidate + parentName + "/");
}

QString PortableSettings::toRelativePath(const QString& path) const
{
    return QDir::toNativeSeparators(QDir(programFolder_).relativeFilePath(path));
}

// canonicalFilePath() resolves links and ".." steps and is empty for a path that does not exist,
// so callers must expect an empty result.
QString PortableSettings::toAbsolutePath(const QString& path) const
{
    if (path.isEmpty())
        return {};
    const QString joined = QDir(programFolder_).absoluteFilePath(QDir::fromNativeSeparators(path));
    return QDir::toNativeSeparators(QFileInfo(joined).canonicalFilePath());
}

QString PortableSettings::recentGroup() const { return QString("%1_%2").arg(kThisEdition, hardwareAddress_); }

// The file lists the oldest entry first; prepending turns that round, so the newest comes first.
// Folders that are missing now are left out but stay stored, and reappear with their drive.
QStringList PortableSettings::recentPaths() const
{
    store_->beginGroup(recentGroup());
    const QStringList stored = store_->value(kRecentPathsKey).toStringList();
    store_->endGroup();
    QStringList existing;
    for (const QString& entry : stored) {
        const QString absolute = toAbsolutePath(entry);
        if (!absolute.isEmpty() && QFileInfo(absolute).isDir())
            existing.prepend(absolute);
    }
    return existing;
}

// A known folder keeps its place in the list. With ten entries stored, the oldest is dropped
// before the new one is appended, so the list stays at ten.
void PortableSettings::addRecentPath(const QString& folder)
{
    store_->beginGroup(recentGroup());
    QStringList list = store_->value(kRecentPathsKey).toStringList();
    const QString relative = toRelativePath(folder);
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&](const QString& entry) { return !entry.isEmpty() && entry == relative; });
    if (!known) {
        if (list.size() >= kMaxRecentPaths)
            list.removeFirst();
        list.append(relative);
        store_->setValue(kRecentPathsKey, list);
        store_->sync();
    }
    store_->endGroup();
}

void PortableSettings::removeRecentPath(const QString& folder)
{
    store_->beginGroup(recentGroup());
    QStringList list = store_->value(kRecentPathsKey).toStringList();
    list.removeOne(toRelativePath(folder));
    store_->setValue(kRecentPathsKey, list);
    store_->sync();
    store_->endGroup();
}

void PortableSettings::setLastAccessedPath(const QString& folder)
{
    dataPath_ = folder;
    // An empty folder stays empty rather than becoming the file-system root.
    if (folder.isEmpty())
        return;
    if (!dataPath_.endsWith('/') && !dataPath_.endsWith('\\'))
        dataPath_ = QDir::toNativeSeparators(dataPath_ + QDir::separator());
    // Only a folder in the recent list is remembered for the next start, so addRecentPath() has to
    // come first. The text must match the absolute form that recentPaths() returns.
    if (!recentPaths().contains(folder))
        return;
    const QString relative = toRelativePath(folder);
    if (relative != lastAccessedDatabasePath_) {
        lastAccessedDatabasePath_ = relative;
        store_->setValue(kLastPathKey, relative);
        store_->setValue(kLastOsKey, kThisEdition);
        store_->sync();
    }
}

// The dialog deletes itself, hence no delete here. Cancelling ends the application only when no
// data folder is set yet; otherwise it keeps running with the current one.
QString PortableSettings::chooseDataLocation()
{
    auto* dialog = new PortablePathChooserDialog(nullptr, this);
    if (dialog->exec() == QDialog::Accepted)
        return dataPath_;
    if (dataPath_.isEmpty())
        QCoreApplication::quit();
    return {};
}
