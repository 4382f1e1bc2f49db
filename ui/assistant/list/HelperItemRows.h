/*
 * Declares a flat list model over item maps, in which setItems is the one way to change the rows
 * and rowAt returns a row's map by number.
 */
#pragma once

#include <QAbstractListModel>
#include <QVariantList>

// The assistant's list rows, one item map each, installed in one step.
class HelperItemRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // Starts above Qt::UserRole to keep clear of the roles Qt itself uses.
        UuidRole = Qt::UserRole + 1,
        VaultUuidRole,
        TitleRole,
        SubtitleRole,
        CategoryRole,
        UrlRole,
        FavUrlRole,
        SimilarRole,
        ItemMetaRole,
    };

    explicit HelperItemRows(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setItems(const QVariantList& items);
    QVariantMap rowAt(int row) const;

signals:
    void reloadFinished();

private:
    QVariantList rows_;
};
