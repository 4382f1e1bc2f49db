/*
 * Keeps the rows of one list and turns them into role values on request. setItems() shows either
 * the whole row set or its first 200 rows; one timer then adds the rest in steps or just reports
 * the end of the load, so reloadFinished does not come from inside setItems(). The methods that
 * patch rows first bring a step-wise load to its end. Site domains are cached by row number beside
 * the rows, so removing or replacing rows has to change the cache too.
 */
#include "lists/items/ItemListModel.h"

#include "unlock/time/Clock.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/util/UIUtils.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("ItemListModel", text); }

// A row without a site icon address gets no URL whatever its type. An icon map without a "type"
// reads as 0 and also ends in the empty default.
QString siteIconUrl(const ItemRow& row)
{
    const QVariantMap& icon = row->icon;
    const QString& favUrl = row->favUrl;
    if (favUrl.isEmpty())
        return {};
    switch (icon.value("type").toInt()) {
    case 1:
    case 3:
        return faviconImageUrl(favUrl);
    case 2:
        // A custom image is never replaced by a site icon.
        return icon.value("uuid").toString().isEmpty() ? faviconImageUrl(favUrl) : QString();
    default:
        return {};
    }
}

QString spacedCode(const QString& code)
{
    if (code.isEmpty())
        return QStringLiteral(" ");
    // An odd length gives the first half the extra character: "123456" becomes "123 456",
    // "1234567" becomes "1234 567".
    const int middle = (code.size() + 1) / 2;
    return code.left(middle) + ' ' + code.mid(middle);
}

// Rows carry the seed as the core's protected text: it is opened only to make
// the code, and only the code leaves here.
QString currentCode(const CommandProcessorUI* bridge, const QString& protectedSeed)
{
    if (!bridge || protectedSeed.isEmpty())
        return {};
    const CommandProcessorUI::Secret seed = bridge->decryptToSecureString(protectedSeed);
    if (!seed || seed->size() == 0)
        return {};
    QString plain = QString::fromUtf8(seed->data(), static_cast<int>(seed->size()));
    const QString code = bridge->generateTotp(plain);
    // A QString frees its buffer without clearing it, so the decoded seed is overwritten by hand
    // once the code is made.
    plain.fill(QChar(0));
    return code;
}

} // namespace

ItemListModel::ItemListModel(CommandProcessorUI* bridge, Clock* clock, QObject* parent)
    : QAbstractListModel(parent), bridge_(bridge), clock_(clock), loadTimer_(new QTimer(this))
{
    loadTimer_->setInterval(kStepMillis);
    connect(loadTimer_, &QTimer::timeout, this, [this] {
        if (mode_ == LoadMode::Stepwise)
            handleTimeOut();
        else if (mode_ == LoadMode::Direct)
            handleDirectLoadTimeout();
    });
}

ItemListModel::~ItemListModel() = default;

qint64 ItemListModel::nowSeconds() const
{
    // The system clock without a local-time conversion: sorting reads it for every comparison.
    if (!clock_ || clock_ == &Clock::system())
        return QDateTime::currentSecsSinceEpoch();
    return clock_->now().toSecsSinceEpoch();
}

QString ItemListModel::domainOf(int row) const
{
    // The cache grows here on first need, so it may be shorter than the rows after an append. The
    // separate known flag lets an empty domain count as parsed; otherwise rows without a host
    // would be parsed again at each comparison.
    if (domains_.size() < items_.size()) {
        domains_.resize(items_.size());
        domainKnown_.resize(items_.size());
    }
    if (!domainKnown_.at(row)) {
        domains_[row] = hostFromUrlText(items_.at(row)->url, false);
        domainKnown_[row] = true;
    }
    return domains_.at(row);
}

int ItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : items_.size(); }

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    // The toolkit's own roles (display, size hint and the like) have no value here.
    if (!index.isValid() || index.row() < 0 || index.row() >= items_.size() || role < IconNameRole)
        return {};
    return roleValue(index.row(), role);
}

QVariant ItemListModel::roleValue(int position, int role) const
{
    // The two roles differ in their fallback alone: a translated text for display, and the fixed
    // "--" that the proxy's lessThan() recognises in any language.
    if (role == UrlDomainRole || role == UrlSortKeyRole) {
        const QString domain = domainOf(position);
        if (!domain.isEmpty())
            return domain;
        return role == UrlDomainRole ? tr("No URL Found") : QStringLiteral("--");
    }
    const ItemRow& row = items_.at(position);
    switch (role) {
    case IconNameRole:
        return iconImageUrl(row->icon, row->vaultUuid);
    case TitleRole:
        return row->title;
    case SubtitleRole:
        return row->subtitle;
    case UuidRole:
        return row->uuid;
    // A missing date is returned as text, which callers that convert the value to a number read as
    // 0.
    case CreatedAtRole: {
        const int created = row->createdAt;
        return created > 0 ? QVariant(created) : QVariant(tr("Not Available"));
    }
    case FieldUpdatedAtRole:
        return static_cast<uint>(row->fieldUpdatedAt);
    case LastUsedRole:
        return row->lastUsed;
    case UsageCountRole:
        return row->usageCount;
    case TotpCodeRole:
        return spacedCode(currentCode(bridge_, row->totp));
    case AttachmentsTextRole: {
        const int count = row->attCount;
        if (count > 1)
            return tr("%1 Attachments").arg(count);
        return count == 1 ? tr("%1 Attachment").arg(1) : QString();
    }
    case InitialRole:
        return row->initial;
    case StrengthRole:
        return row->strength;
    // Gives three bands: 0 for never used, 1 for last used 2592000 seconds (30 days) ago or
    // longer, 2 for more recently. A use exactly 30 days ago falls in band 1.
    case RecencyRole: {
        const qint64 lastUsed = row->lastUsed;
        if (lastUsed == 0)
            return 0;
        return nowSeconds() - lastUsed >= kRecentSeconds ? 1 : 2;
    }
    case FaviconUrlRole:
        return siteIconUrl(row);
    case SimilarRole:
        return row->isSimilar;
    case CategoryRole:
        return row->category;
    default:
        // The section and the selection come from the proxy.
        return QString();
    }
}

// Delegates can reach just the roles named here; the rest serve C++ callers such as the sorting
// proxy, which also passes this table on as its own.
QHash<int, QByteArray> ItemListModel::roleNames() const
{
    return {{IconNameRole, "iconName"},     {TitleRole, "title"},
            {SubtitleRole, "subtitle"},     {UuidRole, "uuid"},
            {SectionRole, "section"},       {SelectedRole, "selected"},
            {FaviconUrlRole, "faviconurl"}, {SimilarRole, "similar"},
            {CategoryRole, "category"}};
}

// With 450 rows, 200 appear at once, 200 after 100 ms and 50 after 200 ms, and that last step
// emits reloadFinished. Up to 200 rows, a helper list or a direct call show everything at once,
// and a single shot reports the end 100 ms later.
void ItemListModel::setItems(const ItemRows& rows, bool direct)
{
    // A new row set supersedes a running load without its reloadFinished.
    loadTimer_->stop();
    mode_ = LoadMode::Idle;
    beginResetModel();
    domains_.clear();
    domainKnown_.clear();
    if (rows.size() > kStepRows && !isHelper_ && !direct) {
        pendingItems_ = rows;
        items_ = rows.mid(0, kStepRows);
        loadedCount_ = kStepRows;
        mode_ = LoadMode::Stepwise;
    } else {
        items_ = rows;
        pendingItems_.clear();
        loadedCount_ = 0;
        mode_ = LoadMode::Direct;
    }
    endResetModel();
    loadTimer_->setSingleShot(mode_ == LoadMode::Direct);
    loadTimer_->start();
}

// loadedCount_ is the position in pendingItems_ of the next row to show; pendingItems_ keeps the
// full set until the load ends.
void ItemListModel::appendPendingRows(int count)
{
    if (count <= 0)
        return;
    beginInsertRows(QModelIndex(), items_.size(), items_.size() + count - 1);
    items_.append(pendingItems_.mid(loadedCount_, count));
    loadedCount_ += count;
    endInsertRows();
}

void ItemListModel::handleTimeOut()
{
    if (mode_ != LoadMode::Stepwise)
        return;
    appendPendingRows(std::min(kStepRows, static_cast<int>(pendingItems_.size()) - loadedCount_));
    if (loadedCount_ >= pendingItems_.size())
        finishLoad();
}

void ItemListModel::handleDirectLoadTimeout()
{
    if (mode_ == LoadMode::Direct)
        finishLoad();
}

// The load state is cleared before the signal goes out, so a receiver sees isLoading() as false
// and can start a new load that nothing here overwrites.
void ItemListModel::finishLoad()
{
    loadTimer_->stop();
    mode_ = LoadMode::Idle;
    pendingItems_.clear();
    loadedCount_ = 0;
    emit reloadFinished();
}

// A direct load is left alone, since its rows are all present and its timer still has to report.
// For a step-wise load, reloadFinished is emitted inside the caller's patch, before the patch
// itself is applied.
void ItemListModel::completeStepwiseLoad()
{
    if (mode_ != LoadMode::Stepwise)
        return;
    appendPendingRows(static_cast<int>(pendingItems_.size()) - loadedCount_);
    finishLoad();
}

void ItemListModel::appendItemRows(const ItemRows& rows)
{
    completeStepwiseLoad();
    for (const ItemRow& row : rows) {
        beginInsertRows(QModelIndex(), items_.size(), items_.size());
        items_.append(row);
        endInsertRows();
    }
}

void ItemListModel::removeItemRows(const ItemRows& rows)
{
    completeStepwiseLoad();
    for (const ItemRow& wanted : rows) {
        // Removes the first matching row for each wanted entry; a second row of the same item
        // stays unless it is asked for twice.
        for (int i = 0; i < items_.size(); ++i) {
            if (!items_.at(i).sameItem(wanted))
                continue;
            beginRemoveRows(QModelIndex(), i, i);
            items_.removeAt(i);
            // Cached domains must shift with the rows, or each later row would show its
            // neighbour's domain. Rows past the end of the cache have nothing to shift.
            if (i < domains_.size()) {
                domains_.removeAt(i);
                domainKnown_.removeAt(i);
            }
            endRemoveRows();
            break;
        }
    }
}

ItemRows ItemListModel::clearFaviconUrls()
{
    completeStepwiseLoad();
    for (int i = 0; i < items_.size(); ++i) {
        items_[i].insert(QStringLiteral("fav_url"), QString());
        emit dataChanged(index(i), index(i));
    }
    return items_;
}

ItemRows ItemListModel::applyFaviconUrls(const QVariantMap& urls)
{
    completeStepwiseLoad();
    for (int i = 0; i < items_.size(); ++i) {
        // The address is looked up by the icon's "fav" value. A row the map has no address for
        // keeps the one it had.
        const QString url = urls.value(items_.at(i)->icon.value("fav").toString()).toString();
        if (url.isEmpty())
            continue;
        items_[i].insert(QStringLiteral("fav_url"), url);
        emit dataChanged(index(i), index(i));
    }
    return items_;
}

void ItemListModel::refreshAllRows()
{
    for (int i = 0; i < items_.size(); ++i)
        emit dataChanged(index(i), index(i));
}

// Takes effect at the next setItems(); a step-wise load already running goes on in steps.
void ItemListModel::setIsHelper(bool isHelper)
{
    if (isHelper == isHelper_)
        return;
    isHelper_ = isHelper;
    emit isHelperChanged(isHelper_);
}
