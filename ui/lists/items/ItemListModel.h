#pragma once

#include "shell/bridge/ItemRow.h"

#include <QAbstractListModel>
#include <QVariantMap>
#include <QVector>

class Clock;
class CommandProcessorUI;
class QTimer;

// The rows of one item list and the values its delegates show. Long row sets
// reach the view 200 rows per 100 ms step so that the window stays responsive.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool isHelper READ isHelper WRITE setIsHelper NOTIFY isHelperChanged)
public:
    enum Roles {
        IconNameRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        UuidRole,
        SectionRole,
        SelectedRole,
        CreatedAtRole,
        FieldUpdatedAtRole,
        UrlDomainRole,
        LastUsedRole,
        UsageCountRole,
        TotpCodeRole,
        AttachmentsTextRole,
        InitialRole,
        UrlSortKeyRole,
        StrengthRole,
        RecencyRole,
        FaviconUrlRole,
        SimilarRole,
        CategoryRole
    };
    Q_ENUM(Roles)

    static constexpr int kStepRows = 200;
    static constexpr int kStepMillis = 100;
    static constexpr qint64 kRecentSeconds = 2592000;

    // `bridge` makes the one-time codes, `clock` gives "now"; either may be null
    // (no codes; the system clock).
    ItemListModel(CommandProcessorUI* bridge, Clock* clock, QObject* parent = nullptr);
    ~ItemListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setItems(const ItemRows& rows, bool direct = false);
    void appendItemRows(const ItemRows& rows);
    void removeItemRows(const ItemRows& rows);
    ItemRows clearFaviconUrls();
    ItemRows applyFaviconUrls(const QVariantMap& urls);
    void refreshAllRows();

    bool isHelper() const { return isHelper_; }
    bool isLoading() const { return mode_ != LoadMode::Idle; }
    // The current time in seconds since 1970 as the roles see it.
    qint64 nowSeconds() const;

public slots:
    void setIsHelper(bool isHelper);
    void handleTimeOut();
    void handleDirectLoadTimeout();

signals:
    void isHelperChanged(bool isHelper);
    void reloadFinished();

private:
    enum class LoadMode { Idle, Direct, Stepwise };

    QVariant roleValue(int row, int role) const;
    // The site domain of a row's address, parsed once per row: sorting by
    // address reads it for every comparison.
    QString domainOf(int row) const;
    void appendPendingRows(int count);
    // Patches act on the shown rows only, so a running step-wise load is
    // completed first: its later steps would insert at the wrong rows otherwise.
    void completeStepwiseLoad();
    void finishLoad();

    CommandProcessorUI* bridge_;
    Clock* clock_;
    ItemRows items_;
    mutable QVector<QString> domains_;
    mutable QVector<bool> domainKnown_;
    ItemRows pendingItems_;
    int loadedCount_ = 0;
    LoadMode mode_ = LoadMode::Idle;
    QTimer* loadTimer_;
    bool isHelper_ = false;
};
