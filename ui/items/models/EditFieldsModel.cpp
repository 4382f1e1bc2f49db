/*
 * Holds the fields of one item under edit as string-keyed maps in rows_, where lookups go by
 * item_field_uid. setFields loads the rows and remembers their order in savedOrder_, and
 * hasNewOrder compares the present order with it. Inserting and removing signal the views around
 * the change, while edits in place, reordering and renumbering alter rows_ without a model signal.
 * A new field gets an orde past the largest one wherever it is inserted, so renumberOrder has to
 * run before orde follows the row positions again.
 */
#include "items/models/EditFieldsModel.h"

#include "utils/Random.h"

#include <QDateTime>

namespace {

QString uidText(const QVariantMap& row) { return QString::number(row.value("item_field_uid").toLongLong()); }

} // namespace

int newFieldUid(const std::function<bool(int)>& used, const std::function<quint32()>& random)
{
    // The span is 9998 - 5001 + 2 = 4999, one more than the 4998 usable numbers, because remainder
    // 0 is thrown away. Remainder 1 gives 5001 and remainder 4998 gives 9998, so both ends can be
    // drawn.
    constexpr quint32 kSpan = EditFieldsModel::kLastNewFieldUid - EditFieldsModel::kFirstNewFieldUid + 2;
    // A failing generator answers the same value each time: the draws end and a
    // free number is searched in order.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const quint32 r = random();
        if (r % kSpan == 0)
            continue;
        const int candidate = static_cast<int>(r % kSpan) + EditFieldsModel::kFirstNewFieldUid - 1;
        if (!used(candidate))
            return candidate;
    }
    for (int candidate = EditFieldsModel::kFirstNewFieldUid; candidate <= EditFieldsModel::kLastNewFieldUid;
         ++candidate)
        if (!used(candidate))
            return candidate;
    // The whole range is taken; callers have to check for -1.
    return -1;
}

EditFieldsModel::EditFieldsModel(QObject* parent) : ListModelBase(parent), random_(&Kelvra::randomUInt32) {}

QVariant EditFieldsModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::UserRole + 4 || !isRow(index.row()))
        return {};
    return rowAt(index.row()).value("item_field_uid").toInt();
}

QHash<int, QByteArray> EditFieldsModel::roleNames() const
{
    return {{Qt::UserRole + 1, "label"},
            {Qt::UserRole + 2, "value"},
            {Qt::UserRole + 3, "type"},
            {Qt::UserRole + 4, "item_field_uid"}};
}

QStringList EditFieldsModel::uidOrder() const
{
    QStringList uids;
    for (const QVariant& row : rows_)
        uids << uidText(row.toMap());
    return uids;
}

void EditFieldsModel::keepOrderAsSaved() { savedOrder_ = uidOrder(); }

// Both lists are cut down to the numbers they share, each in its own order. Saved 1, 2, 3 and now
// 3, 1, 4 leaves 3, 1 against 1, 3, which is a move; now 1, 3, 4 leaves 1, 3 on both sides, which
// is not.
bool EditFieldsModel::hasNewOrder() const
{
    // Added and removed fields are the core check's to tell; here only the order of the others.
    QStringList kept;
    for (const QString& uid : uidOrder())
        if (savedOrder_.contains(uid))
            kept << uid;
    QStringList saved;
    for (const QString& uid : savedOrder_)
        if (kept.contains(uid))
            saved << uid;
    return kept != saved;
}

void EditFieldsModel::renumberOrder()
{
    for (int i = 0; i < rows_.size(); ++i) {
        QVariantMap row = rows_.at(i).toMap();
        row["orde"] = i + 1;
        rows_[i] = row;
    }
}

QVariantList EditFieldsModel::urlFieldLabels() const
{
    QVariantList labels;
    for (const QVariant& element : rows_) {
        const QVariantMap row = element.toMap();
        if (row.value("type").toString() == "url")
            labels.append(QVariantMap{{row.value("value").toString(), row.value("label")}});
    }
    return labels;
}

QVariant EditFieldsModel::getWithUUID(const QString& uuid) const
{
    const int at = indexOfUuid(uuid);
    return at >= 0 ? rows_.at(at) : QVariant();
}

void EditFieldsModel::setValue(int index, const QString& value)
{
    if (!isRow(index))
        return;
    QVariantMap row = rowAt(index);
    row["value"] = value;
    rows_[index] = row;
}

void EditFieldsModel::setFieldData(int index, const QVariantMap& changedMeta)
{
    if (!isRow(index))
        return;
    QVariantMap row = rowAt(index);
    // All six keys are overwritten, so changedMeta has to carry each of them: a missing one leaves
    // an invalid value in the row. item_field_uid and orde stay as they were.
    for (const char* key : {"label", "value", "type", "sensitive", "expiry", "excluded"})
        row[key] = changedMeta.value(key);
    rows_[index] = row;
}

void EditFieldsModel::arrangeFieldWithOrderUUIDs(const QVariantList& orderedUUIDs)
{
    QVariantList remaining = rows_;
    QVariantList arranged;
    const int count = rows_.size();
    for (int i = 0; i < count && i < orderedUUIDs.size(); ++i) {
        const QString uuid = QString::number(orderedUUIDs.at(i).toLongLong());
        for (int k = 0; k < remaining.size(); ++k) {
            if (uidText(remaining.at(k).toMap()) == uuid) {
                // Taking the row out of remaining places it once, even if its number is listed
                // twice. Rows 11, 12, 13 with the list 13, 11 become 13, 11, 12; a number without
                // a row is passed over.
                arranged.append(remaining.takeAt(k));
                break;
            }
        }
    }
    // A field the list left out is kept at the end: a field missing from a save
    // would be deleted from the item.
    arranged.append(remaining);
    rows_ = arranged;
}

int EditFieldsModel::indexOfUuid(const QString& uuid) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (uidText(rows_.at(i).toMap()) == uuid)
            return i;
    return -1;
}

QVariantMap EditFieldsModel::asNewField(QVariantMap field) const
{
    field["orde"] = getLargestOrderNumberInItem();
    field["deleted"] = 0;
    field["updated_at"] = QDateTime::currentSecsSinceEpoch();
    field["sensitive"] = 0;
    return field;
}

void EditFieldsModel::insertRow(int position, const QVariantMap& field)
{
    beginInsertRows(QModelIndex(), position, position);
    rows_.insert(position, field);
    endInsertRows();
}

void EditFieldsModel::append(const QVariantMap& newFieldMap)
{
    const QVariantMap field = asNewField(newFieldMap);
    insertRow(rows_.size(), field);
    emit newFieldAdded(field);
}

void EditFieldsModel::appendInSection(const QVariantMap& newFieldMap, const QString& sectionUUID)
{
    // An unknown section gives -1 + 1 = 0, the top of the list; a known one puts the field
    // directly below it. Unlike append, this does not emit newFieldAdded.
    const int position = indexOfUuid(sectionUUID) + 1;
    insertRow(position, asNewField(newFieldMap));
}

void EditFieldsModel::remove(int index)
{
    if (!isRow(index))
        return;
    beginRemoveRows(QModelIndex(), index, index);
    rows_.removeAt(index);
    endRemoveRows();
}

int EditFieldsModel::generateCustomUIDforNewField() const
{
    // Numbers count as used when a row here has them, and nothing is reserved: add the field
    // before asking for another number.
    return newFieldUid([this](int uid) { return indexOfUuid(QString::number(uid)) >= 0; }, random_);
}

// Gives the next order number, one past the largest: orders 3 and 7 give 8. Starting from 1 makes
// an empty list give 2.
int EditFieldsModel::getLargestOrderNumberInItem() const
{
    int largest = 1;
    for (const QVariant& row : rows_)
        largest = std::max(largest, row.toMap().value("orde").toInt());
    return largest + 1;
}
