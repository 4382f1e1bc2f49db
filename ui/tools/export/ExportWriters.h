#pragma once

#include <QString>
#include <QVariantList>

// The plain export formats of the export document's items: the items in title
// order, one CSV row or one text block each. Attachments are never written.
namespace ExportWriters {
// The document's "items" as maps sorted by title (UTF-16 code units); empty when it does not parse.
QVariantList sortedItems(const QString& document);
bool itemTitleLess(const QVariant& a, const QVariant& b);
// One row per item: title, then label and value of every field kept, then a non-empty note.
QList<QStringList> csvRows(const QVariantList& items);
QString text(const QVariantList& items);
// Writes `text` and one line feed, readable by the owner only, replacing the file in one step.
bool writeFile(const QString& path, const QString& text);
// The rows as quoted, comma-separated UTF-8 lines; false without rows or when the file cannot be written.
bool writeCsv(const QString& path, const QList<QStringList>& rows);
} // namespace ExportWriters
