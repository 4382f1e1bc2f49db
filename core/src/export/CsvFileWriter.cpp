/*
 * Moves the formatted text of a table into a file. write() checks the path and the table, wraps
 * the table in a RowChunks and chooses between appending and overwriting. The overwrite fills a
 * new staging file through appendToFile(), so both ways end in writeToDevice(). That loop uses up
 * the RowChunks, so one object serves a single write.
 */
#include "export/CsvFileWriter.h"

#include "export/CsvData.h"
#include "export/CsvRowChunks.h"
#include "utils/Random.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>

#include <cstdio>

namespace QtCSV {

namespace {

constexpr int kMaxNameTries = 1000;

QTextCodec* codecOrUtf8(QTextCodec* codec) { return codec ? codec : QTextCodec::codecForName("UTF-8"); }

// Only the owner may read the staged export.
bool createPrivateFile(const QString& path)
{
    QFile file(path);
    // NewOnly makes the open fail when the file already exists, so a name taken since
    // tempFileName() looked is never reused. The permissions are narrowed while the file is still
    // empty, before a row reaches it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.close();
    if (!ok)
        QFile::remove(path);
    return ok;
}

} // namespace

bool FileWriter::checkFile(const QString& path, bool mustExist)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isAbsolute() || info.isDir())
        return false;
    return !mustExist || info.exists();
}

QString FileWriter::tempFileName(const QString& targetPath)
{
    // The name stays in the target's folder because rename() cannot cross file systems. Process id
    // 4321 and random number 77 give ".qtcsv_4321_77.csv".
    const QFileInfo target(targetPath);
    const QString pattern = target.absolutePath() + QStringLiteral("/.qtcsv_%1_%2.csv");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (int i = 0; i < kMaxNameTries; ++i) {
        const QString name = pattern.arg(pid).arg(Kelvra::randomUInt32());
        if (!QFileInfo::exists(name))
            return name;
    }
    return QString();
}

bool FileWriter::write(const QString& filePath, const AbstractData& data, const QString& separator,
                       const QString& delimiter, WriteMode mode, const QStringList& header, const QStringList& footer,
                       QTextCodec* codec)
{
    // A table without rows is refused even when a header or footer is given.
    if (filePath.isEmpty() || data.isEmpty() || !checkFile(filePath))
        return false;
    RowChunks rows(data, separator, delimiter, header, footer);
    if (mode == Append)
        return appendToFile(filePath, rows, codec);
    return overwriteFile(filePath, rows, codec);
}

bool FileWriter::overwriteFile(const QString& path, RowChunks& rows, QTextCodec* codec)
{
    const QString staging = tempFileName(path);
    if (staging.isEmpty() || !createPrivateFile(staging))
        return false;
    // The staging file exists and is empty, so appending writes the whole content and keeps the
    // permissions set on it.
    bool ok = appendToFile(staging, rows, codec);
    // One rename replaces the target, so it is never missing or partial.
    ok = ok && std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        QFile::remove(staging);
    return ok;
}

bool FileWriter::appendToFile(const QString& path, RowChunks& rows, QTextCodec* codec)
{
    if (path.isEmpty() || rows.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool ok = writeToDevice(file, rows, codec);
    // Closing flushes what the file still buffers, so the error is read only afterwards.
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

bool FileWriter::writeToDevice(QIODevice& device, RowChunks& rows, QTextCodec* codec)
{
    if (rows.isEmpty())
        return false;
    if (!device.isOpen() && !device.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QTextStream stream(&device);
    stream.setCodec(codecOrUtf8(codec));
    stream.setGenerateByteOrderMark(false);
    while (!rows.lastChunkGiven())
        stream << rows.nextChunk();
    // The stream buffers its text; without the flush, status() could miss a failed write to the
    // device.
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

} // namespace QtCSV
