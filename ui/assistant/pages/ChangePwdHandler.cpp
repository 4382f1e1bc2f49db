/*
 * Lists the logins that match the site of a browser's change-password request and returns the
 * chosen one with a generated password. The request sets the client id, payload and domain, then
 * loadRows() queries the site's logins and fills rows_. This object is the source model, and QML
 * sees it through a sorting proxy, so row numbers from the page are mapped back before rows_ is
 * read. Picking a login must come before handleFillPassword(), and reloading the rows discards the
 * pick.
 */
#include "assistant/pages/ChangePwdHandler.h"

#include "assistant/dispatch/MessagingHelper.h"
#include "assistant/domain/SiteDomain.h"
#include "lists/items/ItemListModel.h"
#include "lists/items/ItemListSortProxyModel.h"
#include "shell/prefs/Preferences.h"
#include "shell/util/UIUtils.h"
#include "unlock/time/Clock.h"

#include <QCursor>
#include <QDateTime>
#include <QItemSelectionModel>

namespace {

using R = ItemListModel::Roles;

// Role 273: never used, used 30 days ago or longer, used recently.
int recencyBucket(qint64 lastUsed, qint64 now)
{
    // Zero has to be caught first, or a login that was never used would count as one used very
    // long ago.
    if (lastUsed == 0)
        return 0;
    // An age of exactly kRecentSeconds gives 1 and one second less gives 2. A time ahead of the
    // clock gives a negative age and so also 2.
    return now - lastUsed >= ItemListModel::kRecentSeconds ? 1 : 2;
}

QString faviconOf(const QVariantMap& row)
{
    const QVariantMap icon = row.value("icon").toMap();
    const QString favUrl = row.value("fav_url").toString();
    if (favUrl.isEmpty())
        return {};
    // Types 1 and 3 use the favicon whenever the row has its address, type 2 only when the icon
    // has no uuid of its own. A missing type reads as 0 and yields no favicon.
    switch (icon.value("type").toInt()) {
    case 1:
    case 3:
        return faviconImageUrl(favUrl);
    case 2:
        return icon.value("uuid").toString().isEmpty() ? faviconImageUrl(favUrl) : QString();
    default:
        return {};
    }
}

// "primary" and "all" name no row's vault: the query already ran in that scope.
bool namesOneVault(const QString& vault)
{
    return !vault.isEmpty() && vault != QLatin1String("primary") && vault != QLatin1String("all");
}

} // namespace

ChangePwdHandler::ChangePwdHandler(MessagingHelper* messaging, Services services, QObject* parent)
    : QAbstractListModel(parent), messaging_(messaging), services_(std::move(services))
{
    connect(messaging_, &MessagingHelper::showChangePasswordPage, this,
            &ChangePwdHandler::handleShowChangePasswordPage);
    // The proxy's constructor wants the selection and the selection wants the proxy as its model.
    // The selection is therefore created without a model and gets the proxy at the end of this
    // constructor.
    selection_ = new QItemSelectionModel(nullptr, this);
    proxy_ = new ItemListSortProxyModel(selection_, services_.clock, this);
    proxy_->setSourceModel(this);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setSortLocaleAware(true);
    proxy_->setDynamicSortFilter(true);
    if (services_.preferences) {
        // The signal reports later changes only, so the present sort type is applied by hand
        // first.
        proxy_->handleCurrentSortType(services_.preferences->helperSortType());
        connect(services_.preferences, &Preferences::helperSortTypeChanged, proxy_,
                &ItemListSortProxyModel::handleCurrentSortType);
    }
    selection_->setModel(proxy_);
}

ChangePwdHandler::~ChangePwdHandler() = default;

QSortFilterProxyModel* ChangePwdHandler::proxyModel() const { return proxy_; }

// A flat list: a valid parent is itself a row and has no children, as Qt requires of list models.
int ChangePwdHandler::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

qint64 ChangePwdHandler::nowSeconds() const
{
    return services_.clock ? services_.clock->now().toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
}

QVariant ChangePwdHandler::data(const QModelIndex& index, int role) const
{
    // Rejects rows outside rows_ and indexes with a parent, so that the at() below cannot run out
    // of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantMap row = rows_.at(index.row()).toMap();
    switch (role) {
    case R::TitleRole:
        return row.value("title");
    case R::SubtitleRole:
        return row.value("subtitle");
    case R::IconNameRole:
        return iconImageUrl(row.value("icon").toMap(), row.value("vault_uuid").toString());
    case R::UuidRole:
        return row.value("uuid");
    case R::SelectedRole:
        return false; // the sorted view knows the selection
    case R::FaviconUrlRole:
        return faviconOf(row);
    case R::SimilarRole:
        return row.value("isSimilar", false).toBool();
    case R::CreatedAtRole: {
        const qint64 created = row.value("created_at").toLongLong();
        // A missing or zero creation time becomes a text, so readers of this role get either a
        // number or a string.
        return created > 0 ? QVariant(created) : QVariant(tr("Not Available"));
    }
    case R::FieldUpdatedAtRole:
        return row.value("field_updated_at").toULongLong();
    case R::LastUsedRole:
        return row.value("last_used").toLongLong();
    case R::UsageCountRole:
        return row.value("usage_count").toLongLong();
    case R::RecencyRole:
        return recencyBucket(row.value("last_used").toLongLong(), nowSeconds());
    default:
        return {};
    }
}

QHash<int, QByteArray> ChangePwdHandler::roleNames() const
{
    // QML can name only these eight roles. The created, updated, last-used, usage and recency
    // values are reached through data() by role number.
    return {{R::TitleRole, "title"},           {R::SubtitleRole, "subtitle"},
            {R::IconNameRole, "iconName"},     {R::UuidRole, "uuid"},
            {R::SelectedRole, "selected"},     {R::SectionRole, "section"},
            {R::FaviconUrlRole, "faviconurl"}, {R::SimilarRole, "similar"}};
}

void ChangePwdHandler::handleNotification(QString, QString, QJsonObject, QString) {}

QString ChangePwdHandler::pageUrl() const
{
    // Inside a frame the login form belongs to the frame's address, so that address wins over the
    // page's own.
    const QString frame = SecureJsonText::text(payload_, "iframeURL");
    return frame.isEmpty() ? SecureJsonText::text(payload_, "url") : frame;
}

void ChangePwdHandler::handleShowChangePasswordPage(SecureJson payload, QString clientUUID)
{
    clientUuid_ = clientUUID;
    emit showWindow(services_.cursorPosition ? services_.cursorPosition() : QCursor::pos());
    // Must precede the domain's calculation, since pageUrl() reads payload_.
    payload_ = payload;
    const QString domain = SiteDomain::siteDomain(pageUrl(), services_.matchHostname && services_.matchHostname());
    if (domain != domain_) {
        domain_ = domain;
        emit domainChanged();
    }
    // Runs even when the domain is unchanged, because the page address and the stored logins may
    // differ from the last time.
    loadRows();
}

void ChangePwdHandler::loadRows()
{
    // Without a bridge the result is an empty list, which takes the same path as a site with no
    // logins.
    const QVariantList rows =
        services_.bridge
            ? itemRowsToMaps(SiteDomain::matchLoginsForSite(*services_.bridge, domain_, pageUrl(), selectedVaultUUID_,
                                                            services_.matchHostname && services_.matchHostname()))
            : QVariantList();
    if (rows.isEmpty())
        clearRows();
    else
        setRows(rows);
}

void ChangePwdHandler::setRows(const QVariantList& rows)
{
    allRows_ = rows;
    beginResetModel();
    rows_.clear();
    // With 5 rows found and 2 of them in the chosen vault, rows_ gets 2 while the header still
    // says 5. For "primary", "all" or an empty vault id, the 5 rows all stay.
    for (const QVariant& row : allRows_)
        if (!namesOneVault(selectedVaultUUID_) || row.toMap().value("vault_uuid").toString() == selectedVaultUUID_)
            rows_ << row;
    // The pick is a position in rows_, so it means nothing once the rows are replaced.
    chosenRow_ = -1;
    endResetModel();
    // Follows endResetModel(), so that the proxy counts the new rows and not the old ones.
    proxy_->refreshSectionCounts();
    emit reloadEmptyIndicator(false);
    // The header counts what the site's query found, the vault filter aside.
    setHeaderText(allRows_.isEmpty() ? QString() : QString("%1 items found for %2").arg(allRows_.size()).arg(domain_));
}

void ChangePwdHandler::clearRows()
{
    beginResetModel();
    rows_.clear();
    chosenRow_ = -1;
    endResetModel();
    proxy_->refreshSectionCounts();
    emit reloadEmptyIndicator(false);
    setHeaderText(QString());
}

QVariantMap ChangePwdHandler::emptyIndicatorInfo() const
{
    return {{"text", tr("No Login Item Found.")}, {"icon", QString(QChar(0xF010))}};
}

void ChangePwdHandler::deselectAll() { selection_->clearSelection(); }

void ChangePwdHandler::selectAll()
{
    // With no rows the last index would be -1, so there is no range to select.
    if (rows_.isEmpty())
        return;
    selection_->select(QItemSelection(proxy_->index(0, 0), proxy_->index(rows_.size() - 1, 0)),
                       QItemSelectionModel::Select);
}

void ChangePwdHandler::selectTill(int from, int to)
{
    selection_->select(QItemSelection(proxy_->index(from, 0), proxy_->index(to, 0)), QItemSelectionModel::Select);
}

void ChangePwdHandler::selectIndex(int index)
{
    // Select adds to what is selected: calls with 2 and then 5 leave both rows selected. Call
    // deselectAll() first for a single selection.
    selection_->select(proxy_->index(index, 0), QItemSelectionModel::Select);
}

void ChangePwdHandler::toggleSelection(int index)
{
    selection_->select(proxy_->index(index, 0), QItemSelectionModel::Toggle);
}

bool ChangePwdHandler::isSelected(int index) const { return selection_->isSelected(proxy_->index(index, 0)); }

QVariantMap ChangePwdHandler::getItem(const QString& uuid) const
{
    // Searches only the rows shown, so a login removed by the vault filter is not found. An
    // unknown uuid gives an empty map.
    for (const QVariant& row : rows_)
        if (row.toMap().value("uuid").toString() == uuid)
            return row.toMap();
    return {};
}

QVariantMap ChangePwdHandler::getItem(int row) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    // The number counts rows of the sorted view. If the view has fewer rows than rows_, the
    // mapping yields an invalid index and the result is an empty map.
    const QModelIndex source = proxy_->mapToSource(proxy_->index(row, 0));
    return source.isValid() ? rows_.at(source.row()).toMap() : QVariantMap();
}

void ChangePwdHandler::handleItemSelctedAtIndex(int index)
{
    // Stores the source row: if view row 0 is rows_ entry 3, chosenRow_ becomes 3 and still means
    // the same login after the view is sorted anew. An invalid index clears the pick.
    const QModelIndex source = proxy_->mapToSource(proxy_->index(index, 0));
    chosenRow_ = source.isValid() ? source.row() : -1;
}

bool ChangePwdHandler::handleFillPassword(const QString& pwd)
{
    // Without a chosen login, or with no password, the site's form is left alone.
    if (chosenRow_ < 0 || chosenRow_ >= rows_.size() || pwd.isEmpty())
        return false;
    // The login's whole row travels with the password, so the receiver knows which item the new
    // password belongs to.
    QVariantMap result{{"generated_password", pwd}, {"selectedItem", rows_.at(chosenRow_).toMap()}};
    messaging_->sendGeneratedPassword(result, clientUuid_);
    emit hideWindow();
    return true;
}

void ChangePwdHandler::setHeaderText(QString headerText)
{
    if (headerText == headerText_)
        return;
    headerText_ = headerText;
    emit headerTextChanged(headerText_);
}

void ChangePwdHandler::setSelectedVaultUUID(QString selectedVaultUUID)
{
    if (selectedVaultUUID == selectedVaultUUID_)
        return;
    // Set before loadRows(), where both the query and the filter in setRows() read it.
    selectedVaultUUID_ = selectedVaultUUID;
    emit selectedVaultUUIDChanged(selectedVaultUUID_);
    loadRows();
}
