/*
 * Orders the rows of an item list and works out the values that depend on that order or on the
 * selection. The sort type set through handleCurrentSortType() steers lessThan(), the section
 * headings and the subtitles alike, so a change to one of them usually needs the matching change
 * in the others. The selection model works on this proxy's indexes, while the other values are
 * read from source indexes. Counts in headings are a stored snapshot, taken by
 * refreshSectionCounts() after the section mode or the rows have changed.
 */
#include "lists/items/ItemListSortProxyModel.h"

#include "lists/items/ItemListModel.h"

#include "unlock/time/Clock.h"

#include "shell/util/UIUtils.h"

#include <QCoreApplication>
#include <QItemSelectionModel>

#include <algorithm>
#include <set>

namespace {

using Roles = ItemListModel::Roles;

QString tr(const char* text) { return QCoreApplication::translate("ItemListSortProxyModel", text); }

// The order matters as much as the role: with a descending order the proxy swaps the operands of
// lessThan(), so its "less" rows end up last.
struct SortKey {
    int role;
    Qt::SortOrder order;
};

// Sort key role and order per sort type 0 to 7.
const SortKey kSortKeys[] = {
    {Roles::TitleRole, Qt::AscendingOrder},      {Roles::UrlSortKeyRole, Qt::AscendingOrder},
    {Roles::CreatedAtRole, Qt::DescendingOrder}, {Roles::FieldUpdatedAtRole, Qt::DescendingOrder},
    {Roles::LastUsedRole, Qt::AscendingOrder},   {Roles::LastUsedRole, Qt::AscendingOrder},
    {Roles::InitialRole, Qt::AscendingOrder},    {Roles::StrengthRole, Qt::AscendingOrder},
};

// Compares over the shorter of the two texts, so it holds in both directions: "git" matches
// "github" and "github" matches "git". An empty text would match everything and is therefore
// refused.
bool prefixMatch(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const int length = std::min(a.size(), b.size());
    return QStringRef(&a, 0, length) == QStringRef(&b, 0, length);
}

} // namespace

ItemListSortProxyModel::ItemListSortProxyModel(QItemSelectionModel* selectionModel, Clock* clock, QObject* parent)
    : QSortFilterProxyModel(parent), selectionModel_(selectionModel), clock_(clock)
{
    setSortLocaleAware(true);
    setSortRole(Roles::TitleRole);
    // Sorting starts with this call; without it the proxy would keep the order of the source rows.
    sort(0, Qt::AscendingOrder);
    if (selectionModel_)
        connect(selectionModel_, &QItemSelectionModel::selectionChanged, this,
                &ItemListSortProxyModel::handleSelectionChanged);
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, &ItemListSortProxyModel::handleSourceModelChanged);
}

qint64 ItemListSortProxyModel::nowSeconds() const
{
    if (!clock_ || clock_ == &Clock::system())
        return QDateTime::currentSecsSinceEpoch();
    return clock_->now().toSecsSinceEpoch();
}

QHash<int, QByteArray> ItemListSortProxyModel::roleNames() const
{
    return sourceModel() ? sourceModel()->roleNames() : QHash<int, QByteArray>();
}

// The change is wrapped in a model reset because sections and subtitles depend on the sort type as
// well, so views have to read every value again. The selection is cleared first, while its indexes
// still belong to the old arrangement.
void ItemListSortProxyModel::handleCurrentSortType(int sortType)
{
    if (sortType == sortType_)
        return;
    beginResetModel();
    if (selectionModel_)
        selectionModel_->clearSelection();
    sortType_ = sortType;
    setSortLocaleAware(true);
    // A type outside 0 to 7 is still stored, but role and order stay as they were and lessThan()
    // falls back to the base class comparison.
    if (sortType >= 0 && sortType < static_cast<int>(std::size(kSortKeys))) {
        const SortKey& key = kSortKeys[sortType];
        if (sortType == 1)
            setSortLocaleAware(false);
        setSortRole(key.role);
        sort(0, key.order);
    }
    endResetModel();
}

// Returns a negative, zero or positive number like QString::compare(). An empty text sorts before
// any other, without asking the collator.
int ItemListSortProxyModel::compareTexts(const QString& a, const QString& b) const
{
    if (a.isEmpty() || b.isEmpty())
        return a.compare(b);
    // Brings both texts to one composed form, so that an accented letter stored as one character
    // equals the same letter stored as base and accent.
    const QString left = a.normalized(QString::NormalizationForm_C);
    const QString right = b.normalized(QString::NormalizationForm_C);
    // The C locale collates by code unit, which put "eBay" after "Zed": the
    // case-folded texts decide first, so titles keep one alphabet in any locale.
    const int folded = collator_.compare(left.toCaseFolded(), right.toCaseFolded());
    // Texts that differ in case alone are told apart here, which gives "ebay" and "eBay" a settled
    // order wherever the collator distinguishes them.
    return folded != 0 ? folded : collator_.compare(left, right);
}

int ItemListSortProxyModel::compareTitles(const QModelIndex& left, const QModelIndex& right) const
{
    return compareTexts(left.data(Roles::TitleRole).toString(), right.data(Roles::TitleRole).toString());
}

bool ItemListSortProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Rows of a similar site form their own block after the exact matches, in
    // either order, so that the comparison stays a strict weak ordering.
    const bool similarLeft = left.data(Roles::SimilarRole).toBool();
    const bool similarRight = right.data(Roles::SimilarRole).toBool();
    // In ascending order an exact left row and a similar right row give true, so the exact one
    // comes first. In descending order the result is turned round to cancel the proxy's own
    // reversal.
    if (similarLeft != similarRight)
        return (sortOrder() == Qt::AscendingOrder) ? similarRight : similarLeft;

    // Equal numbers are ordered by title. A value that is text, such as the one for a missing
    // creation date, converts to 0.
    auto byNumber = [&](int role, bool greaterFirst) {
        const qint64 l = left.data(role).toLongLong();
        const qint64 r = right.data(role).toLongLong();
        if (l != r)
            return greaterFirst ? l > r : l < r;
        return compareTitles(left, right) < 0;
    };
    switch (sortType_) {
    case 0: {
        const int byTitle = compareTitles(left, right);
        if (byTitle != 0)
            return byTitle < 0;
        return compareTexts(left.data(Roles::SubtitleRole).toString(), right.data(Roles::SubtitleRole).toString()) < 0;
    }
    case 1: {
        const QString l = left.data(Roles::UrlSortKeyRole).toString();
        const QString r = right.data(Roles::UrlSortKeyRole).toString();
        if (l == r)
            return compareTitles(left, right) < 0;
        // Rows without a domain go to the end. Compared as plain text, the hyphens could put them
        // ahead of the letters. Two such rows were equal above and are already ordered by title.
        if (l == "--")
            return false;
        if (r == "--")
            return true;
        return compareTexts(l, r) < 0;
    }
    // Older counts as less here, and the descending order in kSortKeys turns that into newest
    // first.
    case 2:
        return byNumber(Roles::CreatedAtRole, false);
    case 3:
        return byNumber(Roles::FieldUpdatedAtRole, false);
    // Here the order is ascending and the comparison itself is reversed: the latest use comes
    // first, and rows never used, with 0, come last.
    case 4:
        return byNumber(Roles::LastUsedRole, true);
    // Compares bands, not times: recent rows (2), then older ones (1), then unused ones (0), each
    // band by title.
    case 5:
        return byNumber(Roles::RecencyRole, true);
    case 6: {
        const QString l = left.data(Roles::InitialRole).toString();
        const QString r = right.data(Roles::InitialRole).toString();
        if (l != r)
            return compareTexts(l, r) < 0;
        return compareTitles(left, right) < 0;
    }
    case 7:
        return byNumber(Roles::StrengthRole, false);
    default:
        return QSortFilterProxyModel::lessThan(left, right);
    }
}

QVariant ItemListSortProxyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !sourceModel() || index.row() >= rowCount())
        return {};
    // Selection is looked up with the proxy index, everything else with the source index; mixing
    // them up would report the state of another row once the order differs.
    const QModelIndex source = mapToSource(index);
    switch (role) {
    case Roles::SelectedRole:
        return selectionModel_ && selectionModel_->isSelected(index);
    case Roles::SubtitleRole:
        return subtitleText(source);
    case Roles::SectionRole:
        return sectionText(source);
    default:
        return source.data(role);
    }
}

QString ItemListSortProxyModel::subtitleText(const QModelIndex& source) const
{
    // Sort types 2 and 3 replace the subtitle with the age of the date sorted by; the other types
    // keep the row's own subtitle. The two remaining modes ignore the sort type.
    switch (subtitleMode_) {
    case SubtitleBySortType:
        if (sortType_ == 2)
            return shortTimeAgoText(source.data(Roles::CreatedAtRole).toUInt(), nowSeconds());
        if (sortType_ == 3)
            return shortTimeAgoText(source.data(Roles::FieldUpdatedAtRole).toUInt(), nowSeconds());
        return source.data(Roles::SubtitleRole).toString();
    case TotpCode:
        return source.data(Roles::TotpCodeRole).toString();
    case AttachmentCount:
        return source.data(Roles::AttachmentsTextRole).toString();
    default:
        return {};
    }
}

QString ItemListSortProxyModel::sectionText(const QModelIndex& source) const
{
    // An initial "a" counted three times gives "a****** (3)". An initial that the last count did
    // not see leaves the brackets empty.
    if (sectionMode_ == ByPasswordInitial) {
        const QString initial = source.data(Roles::InitialRole).toString();
        return QString("%1****** (%2)").arg(initial, sectionCounts_.value(initial).toString());
    }
    if (sectionMode_ == ByStrength) {
        const int strength = source.data(Roles::StrengthRole).toInt();
        const QString count = sectionCounts_.value(QString::number(strength)).toString();
        // Strengths other than -2, 0 and 1 get no heading, although refreshSectionCounts() counts
        // them too.
        switch (strength) {
        case -2:
            return tr("Compromised (%1)").arg(count);
        case 0:
            return tr("Very Poor (%1)").arg(count);
        case 1:
            return tr("Weak (%1)").arg(count);
        default:
            return {};
        }
    }
    if (sectionMode_ != SectionBySortType)
        return {};
    // Comes before the sort type because lessThan() puts these rows in a block of their own;
    // ordinary headings would split that block.
    if (source.data(Roles::SimilarRole).toBool())
        return QStringLiteral("Similar");
    switch (sortType_) {
    // The upper-case first letter puts "ebay" and "Ebay" under one heading, in line with the
    // case-folded title order.
    case 0: {
        const QString title = source.data(Roles::TitleRole).toString();
        return title.isEmpty() ? QString() : QString(title.at(0).toUpper());
    }
    case 1: {
        const QString domain = source.data(Roles::UrlDomainRole).toString();
        return domain.isEmpty() || domain == "----" ? tr("No URL Found") : domain;
    }
    case 2:
        return monthYearText(source.data(Roles::CreatedAtRole).toUInt());
    case 3:
        return monthYearText(source.data(Roles::FieldUpdatedAtRole).toUInt());
    case 4: {
        const qint64 lastUsed = source.data(Roles::LastUsedRole).toLongLong();
        return lastUsed < 1 ? tr("Never Used") : monthYearText(static_cast<quint32>(lastUsed));
    }
    // Uses the same 30-day limit as RecencyRole, by which this type sorts. If the two limits
    // differed, a heading could appear in the middle of a band. A use 29 days ago is "Most
    // Frequent", one exactly 30 days ago "Rarely Used".
    case 5: {
        const qint64 lastUsed = source.data(Roles::LastUsedRole).toLongLong();
        if (lastUsed == 0)
            return tr("Never Used");
        return nowSeconds() - lastUsed < ItemListModel::kRecentSeconds ? tr("Most Frequent") : tr("Rarely Used");
    }
    default:
        return {};
    }
}

// Counts the source rows per initial or strength, with strengths keyed as text, "-2" for example,
// just as sectionText() looks them up. In the sort type mode the old counts stay and the reset
// merely makes views read the headings again.
void ItemListSortProxyModel::refreshSectionCounts()
{
    beginResetModel();
    if (sectionMode_ == ByPasswordInitial || sectionMode_ == ByStrength) {
        sectionCounts_.clear();
        QAbstractItemModel* source = sourceModel();
        const int rows = source ? source->rowCount() : 0;
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = source->index(row, 0);
            const QString key = sectionMode_ == ByPasswordInitial
                                    ? index.data(Roles::InitialRole).toString()
                                    : QString::number(index.data(Roles::StrengthRole).toInt());
            sectionCounts_.insert(key, sectionCounts_.value(key, 0).toInt() + 1);
        }
    }
    endResetModel();
}

// Naming the one changed role spares views from reading the other values again, some of which,
// like the one-time code, are costly to make.
void ItemListSortProxyModel::handleSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    for (const QModelIndex& index : selected.indexes())
        emit dataChanged(index, index, {Roles::SelectedRole});
    for (const QModelIndex& index : deselected.indexes())
        emit dataChanged(index, index, {Roles::SelectedRole});
}

void ItemListSortProxyModel::handleSourceModelChanged()
{
    // Without this, a source model that was replaced but still lives would go on moving the
    // selection when it loses rows.
    disconnect(sourceRemoval_);
    // The signal before the removal is needed: afterwards the rows could no longer be mapped to
    // proxy rows.
    if (sourceModel())
        sourceRemoval_ = connect(sourceModel(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 &ItemListSortProxyModel::removeSelection);
}

void ItemListSortProxyModel::removeSelection(const QModelIndex& parent, int first, int last)
{
    // The selection moves to a neighbour only when every selected row goes, and
    // only to a row that stays: an item the user never chose must not join a
    // selection that later actions act on.
    if (!selectionModel_ || !selectionModel_->hasSelection())
        return;
    // Neighbouring source rows can lie far apart in the sorted view, so the proxy rows are
    // collected one by one. The set keeps them in order, which gives the topmost and the lowest
    // removed row below.
    std::set<int> removed;
    for (int row = first; row <= last; ++row) {
        const QModelIndex proxy = mapFromSource(sourceModel()->index(row, 0, parent));
        if (proxy.isValid())
            removed.insert(proxy.row());
    }
    bool anySelectedRemoved = false;
    for (const QModelIndex& index : selectionModel_->selectedIndexes()) {
        if (!removed.count(index.row()))
            return;
        anySelectedRemoved = true;
    }
    if (!anySelectedRemoved || removed.empty())
        return;
    // The row after the lowest removed one is preferred, then the one above the topmost. Of five
    // rows, removing 1 and 2 selects row 3; removing row 4 also selects row 3, as nothing follows
    // it.
    const int p = *removed.begin();
    int neighbour = -1;
    for (int row = *removed.rbegin() + 1; row < rowCount() && neighbour < 0; ++row)
        if (!removed.count(row))
            neighbour = row;
    for (int row = p - 1; row >= 0 && neighbour < 0; --row)
        if (!removed.count(row))
            neighbour = row;
    // Adds the neighbour without clearing; the rows about to go leave the selection when the
    // removal takes place.
    if (neighbour >= 0)
        selectionModel_->select(index(neighbour, 0), QItemSelectionModel::Select);
}

// Returns the first row in view order whose title matches the typed text as a prefix, ignoring
// case, or else the row whose title would follow it in the alphabet. The result is invalid when
// there are no rows or no title to match.
QModelIndex ItemListSortProxyModel::indexForTypedText(const QString& text) const
{
    const int rows = sourceModel() ? sourceModel()->rowCount() : 0;
    if (rows == 0)
        return {};
    const QString typed = text.toLower();
    QStringList titles;
    for (int row = 0; row < rows && row < rowCount(); ++row) {
        const QString title = index(row, 0).data(Roles::TitleRole).toString().toLower();
        if (prefixMatch(title, typed))
            return index(row, 0);
        titles.append(title);
    }
    std::sort(titles.begin(), titles.end());
    // With the titles "apple", "mail" and "zoo", typing "cat" leads to "mail", and typing "zz",
    // which nothing follows, leads to the last one, "zoo". This list is sorted by plain string
    // comparison, not by the collator, so the title has to be searched for again in the view.
    const auto after = std::upper_bound(titles.begin(), titles.end(), typed);
    const QString target = after != titles.end() ? *after : (titles.isEmpty() ? QString() : titles.last());
    for (int row = 0; row < rows && row < rowCount(); ++row)
        if (prefixMatch(index(row, 0).data(Roles::TitleRole).toString().toLower(), target))
            return index(row, 0);
    return {};
}
