#pragma once

#include <QCollator>
#include <QItemSelection>
#include <QSortFilterProxyModel>
#include <QVariantMap>

class Clock;
class QItemSelectionModel;

// The sorted view of an item list: the order of the chosen sort type, the
// section and subtitle each row shows, its selection state, the counts in the
// headings of the password groups, and the row that typed text finds.
class ItemListSortProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum SectionMode { SectionBySortType = 0, ByPasswordInitial = 1, ByStrength = 2 };
    enum SubtitleMode { SubtitleBySortType = 0, TotpCode = 1, AttachmentCount = 2 };

    // The selection model is not owned; its model must become this proxy.
    ItemListSortProxyModel(QItemSelectionModel* selectionModel, Clock* clock, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int sortType() const { return sortType_; }
    int sectionMode() const { return sectionMode_; }
    int subtitleMode() const { return subtitleMode_; }
    void setSectionMode(int mode) { sectionMode_ = mode; }
    void setSubtitleMode(int mode) { subtitleMode_ = mode; }
    void refreshSectionCounts();
    QModelIndex indexForTypedText(const QString& text) const;

public slots:
    void handleCurrentSortType(int sortType);
    void handleSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void handleSourceModelChanged();
    void removeSelection(const QModelIndex& parent, int first, int last);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    int compareTexts(const QString& a, const QString& b) const;
    int compareTitles(const QModelIndex& left, const QModelIndex& right) const;
    QString sectionText(const QModelIndex& source) const;
    QString subtitleText(const QModelIndex& source) const;
    qint64 nowSeconds() const;

    QItemSelectionModel* selectionModel_;
    Clock* clock_;
    QCollator collator_;
    int sortType_ = 0;
    int sectionMode_ = SectionBySortType;
    int subtitleMode_ = SubtitleBySortType;
    QVariantMap sectionCounts_;
    QMetaObject::Connection sourceRemoval_;
};
