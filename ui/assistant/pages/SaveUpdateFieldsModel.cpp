/*
 * Presents a captured login as a flat list with the title in row 0 and the fields after it. The
 * title is held in plain form and protected on reading, while field values are handed out just as
 * they are stored. Writes find their target by row or by field uid, where -1 stands for the title;
 * lookups use positions in the field list, one less than the row.
 */
#include "assistant/pages/SaveUpdateFieldsModel.h"

SaveUpdateFieldsModel::SaveUpdateFieldsModel(Protector protector, QObject* parent)
    : QAbstractListModel(parent), protector_(std::move(protector))
{
}

int SaveUpdateFieldsModel::rowCount(const QModelIndex& parent) const
{
    // Three fields make four rows, the title being the extra one; rows have no children.
    return parent.isValid() ? 0 : fields_.size() + 1;
}

QVariant SaveUpdateFieldsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (index.row() == 0) {
        switch (role) {
        case LabelRole:
            return QStringLiteral("Title");
        case ValueRole:
            // The title leaves the model only as protected text.
            return protector_.protect ? protector_.protect(title_) : QString();
        case TypeRole:
            return QStringLiteral("title");
        case FieldUidRole:
            return QStringLiteral("-1");
        default:
            return {};
        }
    }
    const QVariantMap field = fields_.at(index.row() - 1).toMap();
    switch (role) {
    case LabelRole:
        return field.value("label");
    case ValueRole:
        return field.value("value");
    case TypeRole:
        return field.value("type");
    case FieldUidRole:
        return field.value("item_field_uid");
    default:
        return {};
    }
}

QHash<int, QByteArray> SaveUpdateFieldsModel::roleNames() const
{
    return {{LabelRole, "label"}, {ValueRole, "value"}, {TypeRole, "type"}, {FieldUidRole, "fielduid"}};
}

void SaveUpdateFieldsModel::setFields(const QVariantList& fields, const QString& title)
{
    // Set before the reset, because views read row 0 again once endResetModel runs.
    title_ = title;
    beginResetModel();
    fields_ = fields;
    endResetModel();
    emit titleChanged(title_);
}

void SaveUpdateFieldsModel::setTypedValue(int uid, const QString& plain)
{
    if (uid == -1) {
        // Stored directly: setValue(0, ...) expects protected text and would try to reveal the
        // typed one.
        title_ = plain;
        emit titleChanged(title_);
        return;
    }
    // Without a protect function the field gets an empty value rather than the plain text.
    const QString value = protector_.protect ? protector_.protect(plain) : QString();
    for (int i = 0; i < fields_.size(); ++i)
        if (uidOf(fields_.at(i)) == uid)
            setValue(i + 1, value);
}

// A field with no uid, or with one that is not a number, counts as uid 0.
int SaveUpdateFieldsModel::uidOf(const QVariant& field) { return field.toMap().value("item_field_uid", 0).toInt(); }

QVariant SaveUpdateFieldsModel::get(int index) const
{
    return index >= 0 && index < fields_.size() ? fields_.at(index) : QVariant();
}

QVariant SaveUpdateFieldsModel::getWithUUID(const QString& uuid) const
{
    const int index = indexOfUuid(uuid);
    return index < 0 ? QVariant() : fields_.at(index);
}

int SaveUpdateFieldsModel::indexOfUuid(const QString& uuid) const
{
    // Compares decimal text, so "7" finds uid 7 but "07" does not; the first match wins.
    for (int i = 0; i < fields_.size(); ++i)
        if (QString::number(uidOf(fields_.at(i))) == uuid)
            return i;
    return -1;
}

void SaveUpdateFieldsModel::setValue(int index, const QString& value)
{
    if (index == 0) {
        title_ = protector_.reveal ? protector_.reveal(value) : QString();
        emit titleChanged(title_);
        return;
    }
    if (index < 1 || index > fields_.size())
        return;
    // toMap returns a copy, so the changed field has to be written back into the list.
    QVariantMap field = fields_.at(index - 1).toMap();
    field.insert("value", value);
    fields_[index - 1] = field;
}

void SaveUpdateFieldsModel::setValueForId(int uid, const QString& value)
{
    if (uid == -1) {
        setValue(0, value);
        return;
    }
    for (int i = 0; i < fields_.size(); ++i)
        if (uidOf(fields_.at(i)) == uid)
            setValue(i + 1, value);
}
