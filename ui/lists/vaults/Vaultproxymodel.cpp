/*
 * Shows the vault model's rows with an extra row 0 for all vaults as soon as there are two or
 * more. It holds no rows of its own: each read asks the source for its row count and shifts the
 * index by one where the extra row exists. Source resets are passed on as its own, which keeps
 * attached views in step.
 */
#include "lists/vaults/Vaultproxymodel.h"

#include "lists/vaults/VaultModel.h"

#include <QCoreApplication>

namespace {

QString allVaultsName() { return QCoreApplication::translate("Vaultproxymodel", "All Vaults"); }

} // namespace

Vaultproxymodel::Vaultproxymodel(VaultModel* vaults) : QAbstractListModel(vaults), vaults_(vaults)
{
    // Both ends are forwarded, so this model's reset opens before the source rows change and
    // closes after they are complete.
    connect(vaults_, &QAbstractItemModel::modelAboutToBeReset, this, &Vaultproxymodel::beginResetModel);
    connect(vaults_, &QAbstractItemModel::modelReset, this, &Vaultproxymodel::endResetModel);
}

int Vaultproxymodel::sourceRows() const { return vaults_->rowCount(); }

int Vaultproxymodel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const int rows = sourceRows();
    // 0 and 1 vaults pass through unchanged, while 2 vaults give 3 rows.
    return rows <= 1 ? rows : rows + 1;
}

QVariantMap Vaultproxymodel::allVaultsRow()
{
    return {{"vault_name", allVaultsName()},
            {"vaultImage", "image://customicon/vault/v1.png"},
            {"vaultImageSmall", "image://customicon/vault/small/v1.png"},
            {"vaultShortcut", "^0"}};
}

QVariant Vaultproxymodel::data(const QModelIndex& index, int role) const
{
    // The model's roles start at Qt::UserRole + 1, so built-in roles such as Qt::DisplayRole end
    // here.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || role <= Qt::UserRole)
        return {};
    if (sourceRows() <= 1)
        return vaults_->data(vaults_->index(index.row(), 0), role);
    if (index.row() > 0)
        return vaults_->data(vaults_->index(index.row() - 1, 0), role);
    switch (role) {
    case VaultModel::VaultUuidRole:
        return QStringLiteral("all");
    case VaultModel::VaultImageRole:
        return QStringLiteral("image://customicon/vault/v1.png");
    case VaultModel::VaultNameRole:
        return allVaultsName();
    case VaultModel::VaultShortcutRole:
        return QStringLiteral("^0");
    case VaultModel::VaultImageSmallRole:
        return QStringLiteral("image://customicon/vault/small/v1.png");
    default:
        return QString();
    }
}

QHash<int, QByteArray> Vaultproxymodel::roleNames() const { return vaults_->roleNames(); }

QVariant Vaultproxymodel::get(int index) const
{
    // Does not look at the vault count: index 3 reads vault row 2, and 0 or less gives the "All
    // Vaults" record. VaultModel uses get(0) for the name and icons of "all".
    if (index >= 1)
        return vaults_->get(index - 1);
    return allVaultsRow();
}

QString Vaultproxymodel::getVaultUUIDForIndex(int index) const
{
    if (sourceRows() == 1)
        return QStringLiteral("primary");
    if (index == 0)
        return QStringLiteral("all");
    return vaults_->getVaultUUIDForIndex(index - 1);
}

int Vaultproxymodel::getIndexForVaultUUID(const QString& vaultUUID) const
{
    if (vaultUUID == "all")
        return 0;
    // An unknown id comes back from the model as -1 and so gives 0, the same as "all".
    return vaults_->getIndexForVaultUUID(vaultUUID) + 1;
}
