#pragma once

#include <QAbstractListModel>
#include <QVariant>

class VaultModel;

// The vault rows with an "All Vaults" row in front whenever there are two or
// more vaults; vault pickers choose row 0 for every vault. The vault model
// changes its rows only by resets, which this view repeats.
class Vaultproxymodel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit Vaultproxymodel(VaultModel* vaults);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QVariant get(int index) const;
    Q_INVOKABLE QString getVaultUUIDForIndex(int index) const;
    Q_INVOKABLE int getIndexForVaultUUID(const QString& vaultUUID) const;

    static QVariantMap allVaultsRow();

private:
    int sourceRows() const;

    VaultModel* vaults_;
};
