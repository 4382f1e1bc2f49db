/*
 * Serves a fixed table of field types as rows of key and translated label. The constructor copies
 * the table into rows_, which then stays unchanged; showCCTypes_ decides how many of the leading
 * rows rowCount reports. A type's index is its position in the full table, and the lookups in both
 * directions use that index whether or not the row is shown.
 */
#include "items/models/FieldTypesModel.h"

#include <QCoreApplication>

namespace {

struct FieldType {
    const char* key;
    const char* label;
};

// Order matters here, as rowCount cuts the list by position. A type added before totp needs
// kTypesWithoutCards raised by one, or totp drops out of the short list.
const FieldType kTypes[] = {
    {"text", QT_TRANSLATE_NOOP("FieldTypesModel", "Text")},
    {"password", QT_TRANSLATE_NOOP("FieldTypesModel", "Password")},
    {"pin", QT_TRANSLATE_NOOP("FieldTypesModel", "PIN")},
    {"numeric", QT_TRANSLATE_NOOP("FieldTypesModel", "Numeric")},
    {"date", QT_TRANSLATE_NOOP("FieldTypesModel", "Date")},
    {"email", QT_TRANSLATE_NOOP("FieldTypesModel", "Email")},
    {"url", QT_TRANSLATE_NOOP("FieldTypesModel", "URL")},
    {"phone", QT_TRANSLATE_NOOP("FieldTypesModel", "Phone")},
    {"username", QT_TRANSLATE_NOOP("FieldTypesModel", "Username")},
    {"totp", QT_TRANSLATE_NOOP("FieldTypesModel", "One-time Code")},
    {"multiline", QT_TRANSLATE_NOOP("FieldTypesModel", "Multiline")},
    {"ccName", QT_TRANSLATE_NOOP("FieldTypesModel", "Cardholder Name")},
    {"ccNumber", QT_TRANSLATE_NOOP("FieldTypesModel", "Card Number")},
    {"ccCvc", QT_TRANSLATE_NOOP("FieldTypesModel", "CVC")},
    {"ccPin", QT_TRANSLATE_NOOP("FieldTypesModel", "Card PIN")},
    {"ccExpiry", QT_TRANSLATE_NOOP("FieldTypesModel", "Expiry Date")},
    {"ccBankname", QT_TRANSLATE_NOOP("FieldTypesModel", "Bank Name")},
    {"ccTxnpassword", QT_TRANSLATE_NOOP("FieldTypesModel", "Transaction Password")},
    {"ccType", QT_TRANSLATE_NOOP("FieldTypesModel", "Card Type")},
    {"ccValidfrom", QT_TRANSLATE_NOOP("FieldTypesModel", "Valid From")},
};

// Without the card types the list ends after "totp".
constexpr int kTypesWithoutCards = 10;

const QStringList kSensitiveTypes = {"password", "pin", "ccCvc", "ccTxnpassword", "ccPin"};

} // namespace

FieldTypesModel::FieldTypesModel(QObject* parent) : ListModelBase(parent)
{
    // QT_TRANSLATE_NOOP just marks the text; it is translated here, once, so a model keeps the
    // language in force when it was built. The context name has to match the one in the table.
    for (const FieldType& type : kTypes)
        rows_.append(
            QVariantMap{{"key", type.key}, {"value", QCoreApplication::translate("FieldTypesModel", type.label)}});
}

void FieldTypesModel::setShowCCTypes(bool showCCTypes)
{
    if (showCCTypes_ == showCCTypes)
        return;
    showCCTypes_ = showCCTypes;
    emit showCCTypesChanged(showCCTypes_);
}

int FieldTypesModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return showCCTypes_ ? rows_.size() : kTypesWithoutCards;
}

QVariant FieldTypesModel::data(const QModelIndex& index, int role) const
{
    const QVariantMap row = rowAt(index.row());
    if (role == Qt::UserRole + 1)
        return row.value("key");
    if (role == Qt::UserRole + 2)
        return row.value("value");
    return {};
}

QHash<int, QByteArray> FieldTypesModel::roleNames() const
{
    return {{Qt::UserRole + 1, "key"}, {Qt::UserRole + 2, "value"}};
}

QString FieldTypesModel::typeForIndex(int index) const { return rowAt(index).value("key").toString(); }

// Can return a row the list does not show: ccNumber is 12, while the list without cards ends at
// row 9. An unknown type gives -1.
int FieldTypesModel::indexforType(const QString& fieldType) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).toMap().value("key").toString() == fieldType)
            return i;
    return -1;
}

bool FieldTypesModel::isTypeOnIndexShouldBeSensitive(int index) const
{
    return isRow(index) && kSensitiveTypes.contains(typeForIndex(index));
}

// Narrower than the sensitive list: pin, ccCvc and ccPin are sensitive but do not count as
// passwords.
bool FieldTypesModel::isFieldTypePassword(const QString& type) const
{
    return type == "password" || type == "ccTxnpassword";
}
