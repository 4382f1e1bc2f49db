/*
 * Turns an export document into CSV rows or plain text and puts the result on disk. sortedItems()
 * yields title-ordered maps, which csvRows() or text() then walks, skipping deleted fields;
 * writeCsv() takes the rows, writeFile() a finished text. No state is kept between calls.
 */
#include "tools/export/ExportWriters.h"

#include "export/CsvData.h"
#include "export/CsvFileWriter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace ExportWriters {

namespace {

bool isDeleted(const QVariantMap& field) { return field.value("deleted").toInt() != 0; }
bool isSensitive(const QVariantMap& field) { return field.value("sensitive").toInt() > 0; }

QString translated(const char* text) { return QCoreApplication::translate("Exporter", text); }

} // namespace

// Strict less-than, as std::sort requires; the sort is not stable, so items with equal titles may
// change places.
bool itemTitleLess(const QVariant& a, const QVariant& b)
{
    return a.toMap().value("title").toString() < b.toMap().value("title").toString();
}

QVariantList sortedItems(const QString& document)
{
    QVariantList items = QJsonDocument::fromJson(document.toUtf8()).object().value("items").toArray().toVariantList();
    std::sort(items.begin(), items.end(), itemTitleLess);
    return items;
}

QList<QStringList> csvRows(const QVariantList& items)
{
    QList<QStringList> rows;
    for (const QVariant& value : items) {
        const QVariantMap item = value.toMap();
        QStringList row{item.value("title").toString()};
        for (const QVariant& entry : item.value("fields").toList()) {
            const QVariantMap field = entry.toMap();
            if (isDeleted(field))
                continue;
            const QString label = field.value("label").toString();
            // A sensitive label gets a leading star: label "PIN" with value "1234" gives the cells
            // "*PIN" and "1234". A field with an empty value still takes its two cells, unlike in
            // text().
            row << (isSensitive(field) ? "*" + label : label) << field.value("value").toString();
        }
        const QString note = item.value("note").toString();
        if (!note.isEmpty())
            row << note;
        rows.append(row);
    }
    return rows;
}

QString text(const QVariantList& items)
{
    QString out;
    for (const QVariant& value : items) {
        const QVariantMap item = value.toMap();
        out += translated("Title : %1").arg(item.value("title").toString());
        for (const QVariant& entry : item.value("fields").toList()) {
            const QVariantMap field = entry.toMap();
            const QString fieldValue = field.value("value").toString();
            if (fieldValue.isEmpty() || isDeleted(field))
                continue;
            // The two-argument arg() fills both markers in one pass, so a label that itself
            // contains "%2" is not replaced.
            out += QStringLiteral("\n%1 : %2").arg(field.value("label").toString(), fieldValue);
        }
        const QString note = item.value("note").toString();
        // arg() fills the lowest-numbered marker present, so the lone %2 takes the note.
        if (!note.isEmpty())
            out += "\n" + translated("Note : %2").arg(note);
        out += "\n\n\n";
    }
    return out;
}

bool writeFile(const QString& path, const QString& text)
{
    // Staged beside the target, never in a shared temporary folder.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Rights are narrowed before any content is written; on failure the existing target stays
    // untouched.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(false);
    stream << text << '\n';
    // Pushes the stream's buffer into the file before status and commit. After a write error
    // commit() is not reached, and QSaveFile drops the staged file.
    stream.flush();
    return stream.status() == QTextStream::Ok && file.commit();
}

bool writeCsv(const QString& path, const QList<QStringList>& rows)
{
    QtCSV::StringData data;
    for (const QStringList& row : rows)
        data.appendRow(row);
    return QtCSV::FileWriter::write(path, data, ",", "\"", QtCSV::FileWriter::Rewrite);
}

} // namespace ExportWriters
