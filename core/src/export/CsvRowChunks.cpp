/*
 * Turns a table into CSV text piece by piece. nextChunk() moves position_ from -1 (header still
 * due) through the row indexes and sets done_ after the footer; formatRow() makes each line.
 */
#include "export/CsvRowChunks.h"

#include "export/CsvData.h"

namespace QtCSV {

namespace {

// Exports are opened on Windows too: the line end is CR LF on every platform.
const QString kLineEnd = QStringLiteral("\r\n");
const QString kDoubleQuote = QStringLiteral("\"");

} // namespace

RowChunks::RowChunks(const AbstractData& data, const QString& separator, const QString& delimiter,
                     const QStringList& header, const QStringList& footer, int chunkSize)
    : data_(data), separator_(separator), delimiter_(delimiter), header_(header), footer_(footer),
      chunkSize_(chunkSize > 0 ? chunkSize : kChunkSize)
{
}

bool RowChunks::isEmpty() const { return data_.isEmpty() && header_.isEmpty() && footer_.isEmpty(); }

QString RowChunks::formatRow(const QStringList& values) const
{
    QStringList wrapped;
    wrapped.reserve(values.size());
    for (QString value : values) {
        // With a delimiter every value is wrapped and inner delimiters are doubled: a"b becomes
        // "a""b". With an empty delimiter only values holding the separator or a line break are
        // wrapped.
        if (!delimiter_.isEmpty()) {
            value.replace(delimiter_, delimiter_ + delimiter_, Qt::CaseSensitive);
            wrapped << delimiter_ + value + delimiter_;
        } else if (value.contains(separator_) || value.contains(QLatin1Char('\r')) ||
                   value.contains(QLatin1Char('\n'))) {
            wrapped << kDoubleQuote + value + kDoubleQuote;
        } else {
            wrapped << value;
        }
    }
    return wrapped.join(separator_) + kLineEnd;
}

QString RowChunks::nextChunk()
{
    if (done_)
        return QString();
    QString chunk;
    int rows = 0;
    if (position_ < 0) {
        if (!header_.isEmpty()) {
            chunk += formatRow(header_);
            ++rows;
        }
        position_ = 0;
    }
    const int total = data_.rowCount();
    while (rows < chunkSize_ && position_ < total) {
        chunk += formatRow(data_.rowAt(position_));
        ++position_;
        ++rows;
    }
    // Only a chunk with room left ends the table. With the default size, a header and 2500 rows
    // give header plus 999 rows, then 1000, then 501 and the footer. A header with exactly 999
    // rows fills the first chunk, so a second call is needed, and its text is empty without a
    // footer. Loops must therefore test lastChunkGiven().
    if (rows < chunkSize_) {
        if (!footer_.isEmpty())
            chunk += formatRow(footer_);
        done_ = true;
    }
    return chunk;
}

} // namespace QtCSV
