/*
 * Keeps a table in memory as a list of string lists behind a pointer that each object owns alone.
 */
#include "export/CsvData.h"

namespace QtCSV {

StringData::StringData() : rows_(std::make_unique<QList<QStringList>>()) {}

StringData::~StringData() = default;

StringData::StringData(const StringData& other) : rows_(std::make_unique<QList<QStringList>>(*other.rows_)) {}

StringData& StringData::operator=(const StringData& other)
{
    // Copies the rows into the list already held, so the two objects never share storage.
    if (this != &other)
        *rows_ = *other.rows_;
    return *this;
}

void StringData::appendEmptyRow() { rows_->append(QStringList()); }

void StringData::appendRow(const QStringList& values) { rows_->append(values); }

void StringData::clear() { rows_->clear(); }

bool StringData::isEmpty() const { return rows_->isEmpty(); }

int StringData::rowCount() const { return rows_->size(); }

QStringList StringData::rowAt(int row) const
{
    // QList::at() requires a valid index, so the range is tested first.
    if (row < 0 || row >= rows_->size())
        return QStringList();
    return rows_->at(row);
}

} // namespace QtCSV
