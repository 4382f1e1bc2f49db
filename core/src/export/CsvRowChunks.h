#pragma once

#include <QString>
#include <QStringList>

namespace QtCSV {

class AbstractData;

// Formats a table a bounded number of rows at a time, so that a large table
// is never held as one text: the header, the data rows, then the footer.
class RowChunks {
public:
    static constexpr int kChunkSize = 1000;

    // The table is not owned and must outlive the chunks.
    RowChunks(const AbstractData& data, const QString& separator, const QString& delimiter, const QStringList& header,
              const QStringList& footer, int chunkSize = kChunkSize);

    bool isEmpty() const;
    // The next formatted rows; an empty text once the last chunk was given.
    QString nextChunk();
    bool lastChunkGiven() const { return done_; }
    // Values quoted and joined, ended by CR LF.
    QString formatRow(const QStringList& values) const;

private:
    const AbstractData& data_;
    QString separator_;
    QString delimiter_;
    QStringList header_;
    QStringList footer_;
    int chunkSize_;
    int position_ = -1;
    bool done_ = false;
};

} // namespace QtCSV
