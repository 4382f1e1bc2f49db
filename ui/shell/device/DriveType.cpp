/*
 * Finds the volume that holds a path and tells what kind of drive it is. findMount picks the entry
 * from the mount table, and its file system type settles network, optical and memory volumes. For
 * the rest, the device number leads to the disk's folder in sysfs, which shows whether it is
 * removable or on the USB bus. Each call reads the files afresh.
 */
#include "shell/device/DriveType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

struct Mount {
    QString point;
    // Also the name of the device's link below dev/block in sysfs, for example "8:1".
    QString device; // major:minor
    QString fsType;
};

// The /proc mountinfo escapes blanks and the like as octal (\040).
QString unescapeMountField(const QString& field)
{
    QString out;
    for (int i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash. "\040" is octal 40, which is 32, a blank;
        // the index then skips the three digits. Anything that is not octal is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// `found` holds a usable entry only when the result is true.
bool findMount(const QString& path, const QString& mountInfoFile, Mount& found)
{
    QFile file(mountInfoFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Cleaning removes "..", doubled and trailing slashes, so that the mount points can be
    // compared as text.
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    bool any = false;
    QTextStream in(&file);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        const QStringList parts = line.split(' ');
        // The number of optional fields before the lone "-" varies, so the file system type is
        // found from the dash and not by a fixed index.
        const int dash = parts.indexOf("-");
        if (parts.size() < 5 || dash < 0 || dash + 1 >= parts.size())
            continue;
        const QString point = unescapeMountField(parts[4]);
        // The added slash keeps /media/ab from counting as part of /media/a.
        const bool contains = point == "/" || target == point || target.startsWith(point + "/");
        // The longest mount point wins: for /home/x/f, /home beats /. With equal length the later
        // line wins, because a later mount on the same point covers the earlier one.
        if (contains && (!any || point.size() >= found.point.size())) {
            found = {point, parts[2], parts[dash + 1]};
            any = true;
        }
    }
    return any;
}

// The device's folder below the sysfs root (symbolic links resolved); empty when unknown.
QString sysDevicePath(const QString& device, const QString& sysRoot)
{
    const QString base = QFileInfo(sysRoot + "/dev/block/" + device).canonicalFilePath();
    const QString root = QFileInfo(sysRoot).canonicalFilePath();
    if (base.isEmpty() || root.isEmpty() || !base.startsWith(root + "/"))
        return base;
    // Without the root's own path, a root folder whose name contains "/usb" can't be mistaken for
    // the bus.
    return base.mid(root.size());
}

bool isRemovableDevice(const QString& device, const QString& sysRoot)
{
    // A partition's own folder has no "removable"; its disk, one level up, has.
    const QString base = QFileInfo(sysRoot + "/dev/block/" + device).canonicalFilePath();
    if (base.isEmpty())
        return false;
    // The first of the two files that opens decides; the bus is consulted only when neither does.
    for (const QString& candidate : {base + "/removable", base + "/../removable"}) {
        QFile flag(candidate);
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return sysDevicePath(device, sysRoot).contains("/usb");
}

} // namespace

bool isWritableFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

QString volumeRootPath(const QString& path, const QString& mountInfoFile)
{
    Mount mount;
    return findMount(path, mountInfoFile, mount) ? mount.point : QString();
}

QString driveTypeText(const QString& path, const QString& mountInfoFile, const QString& sysRoot)
{
    Mount mount;
    if (!findMount(path, mountInfoFile, mount))
        return "No volume mounted at the specified path";
    // Compared with the whole type name. These types are settled before sysfs is asked, since such
    // volumes have no disk of their own there.
    static const QStringList remote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};
    const QString& fs = mount.fsType;
    if (remote.contains(fs))
        return "Remote (network) drive";
    if (fs == "iso9660" || fs == "udf")
        return "CD-ROM drive";
    if (fs == "tmpfs" || fs == "ramfs")
        return "RAM disk";
    // A device number unknown to sysfs counts as not removable, so such a volume goes on to the
    // cases below.
    if (isRemovableDevice(mount.device, sysRoot))
        return "Removable drive";
    if (fs.isEmpty())
        return "Unknown drive";
    return "Hard disk";
}

bool isOnUsbBus(const QString& path, const QString& mountInfoFile, const QString& sysRoot)
{
    // USB disks often report themselves as not removable; the bus tells them apart.
    Mount mount;
    return findMount(path, mountInfoFile, mount) && sysDevicePath(mount.device, sysRoot).contains("/usb");
}
