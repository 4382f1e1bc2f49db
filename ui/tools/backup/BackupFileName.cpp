/*
 * Writes a backup's date, counts and type into a file name and reads them back; compose and parse
 * must agree on the order of the pieces.
 */
#include "tools/backup/BackupFileName.h"

#include <QRegularExpression>
#include <QStringList>

namespace BackupFileName {

namespace {

QString counted(int count, const char* one, const char* many)
{
    // Zero takes the singular as well: "0_vault".
    return QString::number(count) + "_" + QLatin1String(count <= 1 ? one : many);
}

} // namespace

QString compose(const QDateTime& moment, int vaultCount, int itemCount, const QString& type)
{
    return moment.toLocalTime().toString("yyyy-MM-dd") + "-" + QString::number(moment.toMSecsSinceEpoch() / 1000) +
           "-" + counted(vaultCount, "vault", "vaults") + "-" + counted(itemCount, "item", "items") + "-" + type;
}

Parts parse(const QString& fileName)
{
    static const QRegularExpression layout(R"((2\d*)-(\d*)-(\d*)-(\d*)-(\d*)_(\w*)-(\d*)_(\w*)-(\w*)(|.kelvrabackup))");
    Parts parts;
    if (!layout.match(fileName).hasMatch())
        return parts;
    // The header's example splits into 8 pieces: 1588590000 at index 3, "2_vaults" at 4,
    // "150_items" at 5 and "manual" at 6. A type containing a hyphen would be cut there.
    const QStringList pieces = fileName.split(QRegularExpression("[-.]"));
    if (pieces.size() < 7)
        return parts;
    parts.valid = true;
    parts.seconds = pieces.at(3).toLongLong();
    parts.vaultCount = pieces.at(4).section('_', 0, 0).toInt();
    parts.itemCount = pieces.at(5).section('_', 0, 0).toInt();
    parts.type = pieces.at(6);
    return parts;
}

} // namespace BackupFileName
