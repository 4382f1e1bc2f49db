#pragma once

#include "lists/services/ListServices.h"

#include <QAbstractItemModel>
#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class SecureText;
class Vaultproxymodel;

// The vaults the unlocked primary vault knows, the primary vault first and the
// others by name, with the active vault selection ("all" for every vault).
class VaultModel : public QAbstractItemModel {
    Q_OBJECT
    Q_PROPERTY(QString activeVaultUUID READ activeVaultUUID WRITE setActiveVaultUUID NOTIFY activeVaultUUIDChanged)
    Q_PROPERTY(Vaultproxymodel* proxyModel READ proxyModel CONSTANT)
    Q_PROPERTY(int vaultCount READ vaultCount WRITE setVaultCount NOTIFY vaultCountChanged)
    Q_PROPERTY(
        bool erasingEverything READ erasingEverything WRITE setEraseingEverything NOTIFY erasingEverythingChanged)
    Q_PROPERTY(bool firstUnlockDone READ firstUnlockDone WRITE setFirstUnlockDone NOTIFY firstUnlockDoneChanged)
public:
    enum Roles {
        VaultUuidRole = Qt::UserRole + 1,
        VaultImageRole,
        VaultNameRole,
        SubtitleRole,
        VaultShortcutRole,
        VaultImageSmallRole
    };

    explicit VaultModel(const ListServices& services, QObject* parent = nullptr);
    ~VaultModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString activeVaultUUID() const { return activeVaultUUID_; }
    Vaultproxymodel* proxyModel() const { return proxy_; }
    int vaultCount() const { return vaultCount_; }
    bool erasingEverything() const { return erasingEverything_; }
    bool firstUnlockDone() const { return firstUnlockDone_; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void handleAppLockState(bool locked);
    Q_INVOKABLE void handleAppLockStateLater(bool locked);
    Q_INVOKABLE QVariant get(int index) const;
    Q_INVOKABLE QVariantList getAllExistingVault() const;
    Q_INVOKABLE QString getVaultUUIDForIndex(int index) const;
    Q_INVOKABLE int getIndexForVaultUUID(const QString& vaultUUID) const;
    Q_INVOKABLE QString getVaultNameForUUID(const QString& uuid) const;
    Q_INVOKABLE QString getVaultIconForUUID(const QString& uuid, bool getSmallIcon = false) const;
    Q_INVOKABLE QString activeVaultName() const;

    // Actions on one vault or on all of them; each sends one command.
    Q_INVOKABLE bool eraseVault(const QString& uuid, bool saveMp);
    // Erases every vault, after a safety backup unless `eraseBackups`; the end
    // is erasedAllData() or eraseAllFailed(message).
    Q_INVOKABLE void eraseAll(bool eraseBackups);
    Q_INVOKABLE bool createBackupOfVault(const QString& path, const QString& uuid);
    Q_INVOKABLE bool updateVaultName(const QString& name, const QString& vaultUUID);
    Q_INVOKABLE bool updateVaultIcon(const QString& icon, const QString& vaultUUID);
    Q_INVOKABLE bool exportKeyfile(const QString& vaultUUID, const QString& path);
    // The caller owns the returned item.
    Q_INVOKABLE SecureText* getMPForVault(const QString& vaultUUID);
    // The key file the primary vault keeps for the vault as a QR symbol model,
    // owned by the caller; null when it keeps none.
    Q_INVOKABLE QObject* getKeyfileData(const QString& vaultUUID);
    Q_INVOKABLE bool compactDatabase(const QString& vaultUUID);
    Q_INVOKABLE bool clearRecentItems();
    Q_INVOKABLE bool checkIfVaultPasswordSaveAsItem(const QString& vaultUUID);
    Q_INVOKABLE bool checkIfSyncEnabledForVault(const QString& vaultUUID);
    Q_INVOKABLE void syncNowForAllVaults();
    Q_INVOKABLE bool canSetVaultName(const QString& vaultName) const;
    // Imports the built-in sample items into the primary vault; false when the core refused them.
    Q_INVOKABLE bool addSampleData();

    // Every vault uuid, each followed by a comma.
    QString allVaultUUIDs() const;
    int itemCountForVault(const QString& uuid) const;
    // The vaults whose sync with the retired OneDrive remote kind was switched off.
    int migrateOneDriveVaults();

public slots:
    void handleNotification(const QString& name, const QString& type, const QJsonObject& dataObject,
                            const QString& vaultUUID);
    void setActiveVaultUUID(const QString& uuid);
    void setVaultCount(int vaultCount);
    void setEraseingEverything(bool erasingEverything);
    void setFirstUnlockDone(bool firstUnlockDone);
    void syncedVaultCountFound(int count);
    void whenFirstUnlockDone();

signals:
    void activeVaultUUIDChanged(QString activeVaultUUID);
    void vaultCountChanged(int vaultCount);
    void erasingEverythingChanged(bool erasingEverything);
    void firstUnlockDoneChanged(bool firstUnlockDone);
    void syncedVaultCount(int count);
    void erasedAllData();
    void eraseAllFailed(QString message);
    void onedriveMigrateComplete();
    void modelRefreshDone();

private:
    void loadVaults();
    // The same read on a worker thread; `then` runs on this thread once the answer is in.
    void loadVaultsInBackground(std::function<void()> then);
    void showVaults(const QJsonObject& reply);
    void chooseActiveVault();
    int rowOf(const QString& uuid) const;
    bool sendVaultCommand(const QString& type, const QString& action, const QJsonObject& data,
                          const QString& vaultUUID) const;
    void handleSafetyBackupFinished(const QJsonObject& data);
    // The erase runs on the event loop's next pass and ends in finishErase.
    void eraseEverythingNow(bool eraseBackups);
    bool afterErase(bool ok, bool eraseBackups);
    void finishErase(bool ok);
    void deleteOwnBackupFiles() const;

    ListServices services_;
    QVariantList rows_;
    QString activeVaultUUID_;
    // The request id of the background load whose answer is awaited; empty for none.
    QString pendingLoadId_;
    Vaultproxymodel* proxy_;
    int vaultCount_ = 0;
    bool activeVaultChosen_ = false;
    bool onedriveMigrationDone_ = false;
    bool erasingEverything_ = false;
    bool awaitingSafetyBackup_ = false;
    bool firstUnlockDone_ = false;
};
