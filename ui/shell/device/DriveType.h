#pragma once

#include <QString>

// Facts about the volume a folder lies on, read from the mount table.
bool isWritableFolder(const QString& path);
// The mount point of the volume that holds the path; empty when none is found.
QString volumeRootPath(const QString& path, const QString& mountInfoFile = "/proc/self/mountinfo");
// "Hard disk", "Removable drive", "Remote (network) drive", "CD-ROM drive", "RAM disk",
// "No volume mounted at the specified path" or "Unknown drive".
QString driveTypeText(const QString& path, const QString& mountInfoFile = "/proc/self/mountinfo",
                      const QString& sysRoot = "/sys");
// The volume that holds the path is a disk attached by USB (its sysfs device path).
bool isOnUsbBus(const QString& path, const QString& mountInfoFile = "/proc/self/mountinfo",
                const QString& sysRoot = "/sys");
