#pragma once

#include <QDateTime>
#include <QString>

// The name of an automatic backup archive: local date, seconds since 1970,
// vault count, item count and type, e.g.
// 2020-05-04-1588590000-2_vaults-150_items-manual.kelvrabackup.
namespace BackupFileName {

constexpr const char* kExtension = ".kelvrabackup";

// Without the extension; `moment` is the time of the backup.
QString compose(const QDateTime& moment, int vaultCount, int itemCount, const QString& type);

// The pieces the backup list shows; `valid` false when the name has another layout.
struct Parts {
    bool valid = false;
    qint64 seconds = 0;
    int vaultCount = 0;
    int itemCount = 0;
    QString type;
};
Parts parse(const QString& fileName);

} // namespace BackupFileName
