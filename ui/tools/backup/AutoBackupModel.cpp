#include "tools/backup/AutoBackupModel.h"

#include "tools/backup/BackupFileName.h"

#include "shell/prefs/Preferences.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

namespace {

const char kNameFilter[] = "\?\?\?\?-\?\?-\?\?-*-*_vaul*-*_ite*-*.kelvrabackup";

QString countText(int count, const char* one, const char* many)
{
    return AutoBackupModel::tr(count < 2 ? one : many).arg(count);
}

} // namespace

AutoBackupModel::AutoBackupModel(Preferences* preferences, QObject* parent)
    : QFileSystemModel(parent), preferences_(preferences)
{
    setupBackupFolder();
    connect(this, &QFileSystemModel::directoryLoaded, this, &AutoBackupModel::configure);
    // A missing folder is never loaded by the base model: an empty list at once.
    if (!folderExists_)
        QMetaObject::invokeMethod(this, &AutoBackupModel::configure, Qt::QueuedConnection);
}

QModelIndex AutoBackupModel::backupRootIndex() const { return index(rootPath(), 0); }

// Only writing a backup makes the folder; listing it never does.
void AutoBackupModel::setupBackupFolder()
{
    const QString folder = preferences_->backupFolderPath();
    folderExists_ = QDir(folder).exists();
    setRootPath(QString());
    if (folderExists_)
        setRootPath(folder);
}

// Without the folder the base model would list the file system's top instead.
int AutoBackupModel::rowCount(const QModelIndex& parent) const
{
    return folderExists_ ? QFileSystemModel::rowCount(parent) : 0;
}

bool AutoBackupModel::hasChildren(const QModelIndex& parent) const
{
    return folderExists_ && QFileSystemModel::hasChildren(parent);
}

// Only the backup folder is ever listed. Listing the folders above it would also
// watch them, and the base model files the changes of such a hidden folder under
// the top level, where they turn into rows that have no valid index.
bool AutoBackupModel::canFetchMore(const QModelIndex& parent) const
{
    return folderExists_ && parent == backupRootIndex() && QFileSystemModel::canFetchMore(parent);
}

void AutoBackupModel::fetchMore(const QModelIndex& parent)
{
    if (folderExists_ && parent == backupRootIndex())
        QFileSystemModel::fetchMore(parent);
}

void AutoBackupModel::configure()
{
    setFilter(QDir::Files | QDir::NoDotAndDotDot);
    setNameFilters({QString::fromLatin1(kNameFilter)});
    setNameFilterDisables(false);
    sort(0, Qt::DescendingOrder);
    emit loaded();
}

QVariant AutoBackupModel::data(const QModelIndex& index, int role) const
{
    // fileName() asks data() for its own role number, which this model reuses.
    const QString name = QFileSystemModel::data(index, QFileSystemModel::FileNameRole).toString();
    const BackupFileName::Parts parts = BackupFileName::parse(name);
    if (!parts.valid)
        return {};
    switch (role) {
    case DisplayNameRole:
        return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(parts.seconds).toLocalTime(),
                                          QLocale::LongFormat);
    case VaultCountRole:
        return countText(parts.vaultCount, QT_TR_NOOP("%1 Vault"), QT_TR_NOOP("%1 Vaults"));
    case ItemsCountRole:
        return countText(parts.itemCount, QT_TR_NOOP("%1 Item"), QT_TR_NOOP("%1 Items"));
    case TimeStampRole:
        return parts.seconds;
    case TypeRole:
        return tr("Backup type: %1").arg(parts.type);
    case PathRole:
        return preferences_->backupFolderPath();
    case FilenameRole:
        return name;
    default:
        return QFileSystemModel::data(index, role);
    }
}

QHash<int, QByteArray> AutoBackupModel::roleNames() const
{
    QHash<int, QByteArray> names = QFileSystemModel::roleNames();
    names.insert(DisplayNameRole, "displayName");
    names.insert(VaultCountRole, "vaultCount");
    names.insert(ItemsCountRole, "itemsCount");
    names.insert(TimeStampRole, "timeStamp");
    names.insert(TypeRole, "type");
    names.insert(PathRole, "path");
    names.insert(FilenameRole, "filename");
    return names;
}
