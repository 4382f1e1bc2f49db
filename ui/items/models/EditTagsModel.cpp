/*
 * Turns stored tag paths into editable rows and back into lists of folder names. Loaded rows carry
 * their names in a list of their own, while rows added by append have just the text, and
 * tagPathLists treats the two kinds differently. One extra row past rows_ stands for the add
 * control, so the row count is one more than the number of tags. tagsChanged_ is lowered by
 * setTagPaths and raised by append and remove, but not by clear.
 */
#include "items/models/EditTagsModel.h"

#include <QRegularExpression>

namespace {

// The folder names of a stored tag, kept beside its text: a name may itself
// hold ":", and splitting the text would make other folders of it.
constexpr const char* kNamesKey = "names";

} // namespace

QString normalizedTagPath(const QString& text)
{
    static const QRegularExpression commas("[,]{1,}");
    static const QRegularExpression colons("([ ]*:[ ]*)+");
    QString tag = text.simplified();
    tag.remove(commas);
    // A whole run such as " : : " becomes one colon, which is why a single cut at each end is
    // enough below: "Work : : Mail:" ends as "Work:Mail", and ":" ends empty.
    tag.replace(colons, ":");
    if (tag.endsWith(':'))
        tag.chop(1);
    if (tag.startsWith(':'))
        tag.remove(0, 1);
    return tag;
}

EditTagsModel::EditTagsModel(QObject* parent) : ListModelBase(parent) {}

int EditTagsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size() + 1; }

QVariant EditTagsModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row == rows_.size()) {
        if (role == Qt::UserRole + 1)
            return QString();
        if (role == Qt::UserRole + 2)
            return QString("add-tag");
        return {};
    }
    const QVariantMap tag = rowAt(row);
    if (role == Qt::UserRole + 1)
        return tag.value("value");
    if (role == Qt::UserRole + 2)
        return tag.value("uid");
    return {};
}

QHash<int, QByteArray> EditTagsModel::roleNames() const
{
    return {{Qt::UserRole + 1, "value"}, {Qt::UserRole + 2, "uid"}};
}

void EditTagsModel::setTagPaths(const QVariantList& paths)
{
    tagsChanged_ = false;
    beginResetModel();
    rows_.clear();
    for (const QVariant& path : paths) {
        QStringList titles;
        QStringList uuids;
        for (const QVariant& folder : path.toList()) {
            titles.append(folder.toMap().value("title").toString());
            uuids.append(folder.toMap().value("uuid").toString());
        }
        // Folders Work and a:b give the text Work:a:b, which would split into three names; the
        // separate list keeps them two.
        rows_.append(QVariantMap{{"value", titles.join(':')}, {"uid", uuids.join(',')}, {kNamesKey, titles}});
    }
    endResetModel();
}

QVariantList EditTagsModel::tagPathLists() const
{
    QVariantList lists;
    for (const QVariant& element : rows_) {
        const QVariantMap row = element.toMap();
        if (row.contains(kNamesKey)) {
            lists.append(row.value(kNamesKey).toStringList());
            continue;
        }
        QStringList parts = row.value("value").toString().split(':');
        for (QString& part : parts)
            part = part.trimmed();
        lists.append(parts);
    }
    return lists;
}

void EditTagsModel::append(const QString& newTagFullname)
{
    tagsChanged_ = true;
    const QString tag = normalizedTagPath(newTagFullname);
    if (tag.isEmpty() || isTagPresent(tag))
        return;
    // The new tag takes the place of the add row, which moves down: with two tags stored it lands
    // at row 2 and the add row becomes row 3.
    beginInsertRows(QModelIndex(), rows_.size(), rows_.size());
    rows_.append(QVariantMap{{"value", tag}, {" ", QString()}});
    endInsertRows();
}

void EditTagsModel::remove(int index)
{
    tagsChanged_ = true;
    if (!isRow(index))
        return;
    beginRemoveRows(QModelIndex(), index, index);
    rows_.removeAt(index);
    endRemoveRows();
}

// Views are not told: the screens read the model again after a clear.
void EditTagsModel::clear() { rows_.clear(); }

// Compares the exact text, case included, so pass a path already in the form normalizedTagPath
// gives.
bool EditTagsModel::isTagPresent(const QString& tag) const
{
    for (const QVariant& row : rows_)
        if (row.toMap().value("value").toString() == tag)
            return true;
    return false;
}
