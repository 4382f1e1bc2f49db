/*
 * Turns an export document, given as JSON text, into one printable HTML string. pageHtml parses
 * the text, sorts the entries of its "items" array and has itemHtml build a block for each:
 * header, field rows, section label, note and modification date, in that order. Each block is a
 * run of outer table rows made by nestedRow, so the parts can simply be concatenated and placed in
 * the page frame. The functions keep no state and work from their arguments and a few constants.
 */
#include "tools/print/PrintPage.h"

#include "shell/util/UIUtils.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace PrintPage {

namespace {

// %1 takes the item blocks. The percent sign in "100%" stays as it is, because QString::arg
// replaces only a percent sign that is followed by a number.
const char* const kPage =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"UTF-8\">"
    "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>Kelvra Items</title></head>"
    "<body style=\"font-family: 'Lato', sans-serif; line-height: 20px; margin: 0; padding: 0; "
    "-webkit-font-smoothing: antialiased;\">"
    "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\"><tbody>"
    "<tr><td style=\"border-collapse: collapse;\">&nbsp;</td></tr>%1"
    "<tr><td style=\"border-collapse: collapse;\">&nbsp;</td></tr>"
    "<tr><td style=\"border-collapse: collapse;\">&nbsp;</td></tr>"
    "</tbody></table></body></html>";

// One table row whose cell holds a nested, centred table.
QString nestedRow(const QString& tableAttributes, const QString& rows)
{
    // Both arguments are inserted as raw markup, so rows must arrive already escaped.
    return QStringLiteral("<tr><td style=\"border-collapse: collapse;\"><table align=\"center\" width=\"100%\" %1>"
                          "%2</table></td></tr>")
        .arg(tableAttributes, rows);
}

// The quote of the style attribute is left open so that each cell can append its own declarations.
// The text after the marker has to close it, even where nothing is added.
const QString kCell = QStringLiteral("style=\"border-collapse: collapse;");
const QString kRowTable = QStringLiteral("cellpadding=\"5\" cellspacing=\"0\"");

// Label and value are plain text and are escaped here; a caller that escaped them first would
// print entities. labelSize and valueSize are raw CSS for the open style attribute, each with its
// own closing semicolon, or empty to add nothing.
QString labelValueRow(const QString& label, const QString& value, const QString& labelSize, const QString& valueSize)
{
    // One arg call fills all markers in a single pass, so a label that holds "%5" is printed as
    // typed; with chained calls it would be replaced by the value. %1 occurs twice and gets kCell
    // in both cells.
    return nestedRow(kRowTable, QStringLiteral("<tr><td width=\"30%\" align=\"right\" %1 color: #737373;%2\">%3</td>"
                                               "<td width=\"70%\" %1 color: #333;%4\">%5</td></tr>")
                                    .arg(kCell, labelSize, label.toHtmlEscaped(), valueSize, value.toHtmlEscaped()));
}

// The context string must match the one the translations are filed under, or the lookup falls back
// to the source text.
QString tr(const char* text) { return QCoreApplication::translate("PrintModel", text); }

} // namespace

QString headerHtml(const QString& title, const QString& category)
{
    const QString inner =
        QStringLiteral("<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">"
                       "<tr><td align=\"left\" %1 font-weight: bold; font-size: 26px; margin: 2px 0px; "
                       "letter-spacing: 0.45px; text-transform: capitalize; color: #4e4e4e;\"><b>%2</b></td></tr>"
                       "<tr><td %1 color: #333; text-transform: capitalize; font-size: 15px;\">%3</td></tr></table>")
            .arg(kCell, title.toHtmlEscaped(), category.toHtmlEscaped());
    // The title table goes into the right-hand column, 70% wide like the value column of
    // labelValueRow, so titles line up with the values below them.
    return nestedRow(QStringLiteral("bgcolor=\"#FFFFFF\" style=\"background: #FFFFFF;\" ") + kRowTable,
                     QStringLiteral("<tr><td %1\" colspan=\"2\">&nbsp;</td></tr>"
                                    "<tr><td width=\"30%\" align=\"left\" %1\"><table></table></td>"
                                    "<td width=\"70%\" align=\"left\" %1\">%2</td></tr>")
                         .arg(kCell, inner));
}

QString fieldRowsHtml(const QVariantList& fields)
{
    QString rows;
    for (const QVariant& entry : fields) {
        const QVariantMap field = entry.toMap();
        const QString value = field.value("value").toString();
        // A "deleted" of 1 or an empty value drops the entry; a missing "deleted" reads as 0 and
        // keeps it.
        if (field.value("deleted").toInt() != 0 || value.isEmpty())
            continue;
        rows += labelValueRow(field.value("label").toString(), value, " font-size: 15px;", " font-size: 15px;");
    }
    return rows;
}

QString sectionRowHtml(const QVariantList& fields)
{
    // Returns at the first entry of type "section": for a login, section A and section B, the row
    // shows the label of A. The left cell stays empty so that the label stands in the value
    // column.
    for (const QVariant& entry : fields) {
        const QVariantMap field = entry.toMap();
        if (field.value("type").toString() != QLatin1String("section"))
            continue;
        return nestedRow(kRowTable,
                         QStringLiteral("<tr><td width=\"30%\" align=\"right\" %1\"></td>"
                                        "<td width=\"70%\" %1 color: #737373; font-size: 15px;\">%2</td></tr>")
                             .arg(kCell, field.value("label").toString().toHtmlEscaped()));
    }
    return {};
}

QString notesRowHtml(const QString& note)
{
    // Without a note the whole row is left out, so no "Notes" label stands beside an empty cell.
    if (note.isEmpty())
        return {};
    return labelValueRow(tr("Notes"), note, QString(), " font-size: 14px;");
}

QString lastModifiedRowHtml(quint32 updatedAt)
{
    return labelValueRow(tr("Last Modified"), longDateText(updatedAt), " font-size: 15px;", " font-size: 15px;");
}

QString itemHtml(const QVariantMap& item)
{
    const QVariantList fields = item.value("fields").toList();
    // Missing keys read as empty values. JSON numbers arrive as doubles, so updated_at is read as
    // one and then narrowed; a missing one becomes 0.
    return headerHtml(item.value("title").toString(), item.value("category").toString()) + fieldRowsHtml(fields) +
           sectionRowHtml(fields) + notesRowHtml(item.value("note").toString()) +
           lastModifiedRowHtml(static_cast<quint32>(item.value("updated_at").toDouble()));
}

QString pageHtml(const QString& document)
{
    // Text that is not valid JSON, or has no "items" array, gives an empty list and so a page
    // without blocks.
    QVariantList items = QJsonDocument::fromJson(document.toUtf8()).object().value("items").toArray().toVariantList();
    // std::sort is not stable: items with equal titles may come out in either order.
    std::sort(items.begin(), items.end(), [](const QVariant& a, const QVariant& b) {
        return QString::localeAwareCompare(a.toMap().value("title").toString(), b.toMap().value("title").toString()) <
               0;
    });
    QString blocks;
    for (const QVariant& item : items)
        blocks += itemHtml(item.toMap());
    return QString::fromLatin1(kPage).arg(blocks);
}

} // namespace PrintPage
