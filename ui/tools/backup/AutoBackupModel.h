#pragma once

#include <QFileSystemModel>

class Preferences;

// The automatic backup archives of the backup folder, newest first, each name
// decoded into the date, vault count, item count and type the list shows.
// The base model watches the folder, so new and removed archives show up.
class AutoBackupModel : public QFileSystemModel {
    Q_OBJECT
public:
    enum Roles {
        DisplayNameRole = 258,
        VaultCountRole,
        ItemsCountRole,
        TimeStampRole,
        TypeRole,
        PathRole,
        FilenameRole,
    };

    explicit AutoBackupModel(Preferences* preferences, QObject* parent = nullptr);

    Q_INVOKABLE QModelIndex backupRootIndex() const;
    Q_INVOKABLE void setupBackupFolder();

    // False when the folder was missing as the list was set up: the list is then empty.
    bool folderExists() const { return folderExists_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void loaded();

private:
    void configure();

    Preferences* preferences_;
    bool folderExists_ = false;
};
