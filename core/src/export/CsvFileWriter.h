#pragma once

#include <QString>
#include <QStringList>

class QIODevice;
class QTextCodec;

namespace QtCSV {

class AbstractData;
class RowChunks;

// Writes a table as comma-separated text. An overwrite goes to a private
// temporary file beside the target that replaces the target in one rename
// once it is complete, so exported values never sit in a shared temporary
// folder and a failed write leaves the old file as it was.
class FileWriter {
public:
    enum WriteMode { Rewrite = 0, Append = 1 };

    // Null codec: UTF-8. Never a byte-order mark.
    static bool write(const QString& filePath, const AbstractData& data, const QString& separator = ",",
                      const QString& delimiter = "\"", WriteMode mode = Rewrite,
                      const QStringList& header = QStringList(), const QStringList& footer = QStringList(),
                      QTextCodec* codec = nullptr);

    // Non-empty, absolute and not a directory (and existing when asked).
    static bool checkFile(const QString& path, bool mustExist = false);
    // A free hidden name in the target's folder; empty when none was found.
    static QString tempFileName(const QString& targetPath);

    static bool overwriteFile(const QString& path, RowChunks& rows, QTextCodec* codec);
    static bool appendToFile(const QString& path, RowChunks& rows, QTextCodec* codec);
    static bool writeToDevice(QIODevice& device, RowChunks& rows, QTextCodec* codec);
};

} // namespace QtCSV
