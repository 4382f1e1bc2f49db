/*
 * Checks the CSV export at two levels, the text made from rows and the file that text ends up in.
 * RowChunks turns a StringData table, with an optional header and footer, into text pieces of at
 * most a thousand lines that are fetched one after the other. FileWriter takes a whole table and a
 * target path and either replaces or extends the file, or refuses and leaves it alone. The file
 * tests work in a temporary directory of their own, which goes away with the fixture.
 */
#include "export/CsvData.h"
#include "export/CsvFileWriter.h"
#include "export/CsvRowChunks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace QtCSV;

namespace {

// The marker text keeps a file that cannot be opened from passing for an empty one in a
// comparison.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
// failed open ends the helper but not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(CsvRowFormat, QuotesAsTheDelimiterSays)
{
    StringData empty;
    const struct {
        const char* what;
        QString delimiter;
        QStringList row;
        QString line;
    } cases[] = {
        {"every value quoted, quotes doubled", "\"", {"a", "b\"c", ""}, "\"a\",\"b\"\"c\",\"\"\r\n"},
        {"no delimiter: only values with a separator or line break",
         "",
         {"plain", "with,comma", "two\nlines", "cr\rhere", ""},
         "plain,\"with,comma\",\"two\nlines\",\"cr\rhere\",\r\n"},
        {"a delimiter of its own", "'", {"it's"}, "'it''s'\r\n"},
        {"text outside ASCII stays as it is",
         "\"",
         {QString::fromUtf8("Grüße ✓")},
         QString::fromUtf8("\"Grüße ✓\"\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // formatRow gets its row as an argument, so the table, header and footer may stay empty
        // here.
        RowChunks chunks(empty, ",", c.delimiter, {}, {});
        EXPECT_EQ(chunks.formatRow(c.row), c.line);
    }
}

TEST(CsvRowChunks, ChunksOfAThousandRowsWithHeaderAndFooter)
{
    StringData data;
    for (int i = 0; i < 1000; ++i)
        data.appendRow({QString::number(i)});
    // The thousand data rows fill the first chunk exactly, so the footer has to wait and the first
    // chunk may not yet count as the last.
    RowChunks plain(data, ",", "", {}, {"end"});
    EXPECT_EQ(plain.nextChunk().count("\r\n"), 1000);
    EXPECT_FALSE(plain.lastChunkGiven());
    EXPECT_EQ(plain.nextChunk(), "end\r\n") << "the second chunk carries only the footer";
    EXPECT_TRUE(plain.lastChunkGiven());
    EXPECT_EQ(plain.nextChunk(), "");

    RowChunks headed(data, ",", "", {"head"}, {});
    const QString first = headed.nextChunk();
    EXPECT_TRUE(first.startsWith("head\r\n0\r\n"));
    // The head line and the rows 0 to 998 make the thousand, which leaves row 999 alone for the
    // next chunk.
    EXPECT_EQ(first.count("\r\n"), 1000) << "the header counts as a row of the first chunk";
    EXPECT_EQ(headed.nextChunk(), "999\r\n");
    EXPECT_TRUE(headed.lastChunkGiven());
}

class CsvFile : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

TEST_F(CsvFile, WritesUtf8WithoutMarkAndReplacesAnOldFileWhole)
{
    const QString target = path("export.csv");
    // The old file is far longer than the 23 bytes written over it, so a write without truncation
    // would leave x bytes at the end.
    writeBytes(target, QByteArray(5000, 'x'));
    StringData data;
    data.appendRow({"a", "b\"c", ""});
    data.appendRow({QString::fromUtf8("Zoë")});
    ASSERT_TRUE(FileWriter::write(target, data));
    EXPECT_EQ(contentOf(target), QByteArray("\"a\",\"b\"\"c\",\"\"\r\n\"Zo\xC3\xAB\"\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"export.csv"})
        << "no staging file is left beside the target";
    EXPECT_EQ(QFile(target).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "exported values are readable by their owner only";

    ASSERT_TRUE(FileWriter::write(target, data, ",", "\"", FileWriter::Append));
    // Two rows from the first write and the same two appended.
    EXPECT_EQ(contentOf(target).count("\r\n"), 4);
}

TEST_F(CsvFile, RefusalsLeaveTheTargetAsItWas)
{
    const QString target = path("keep.csv");
    writeBytes(target, "old");
    StringData empty;
    StringData one;
    one.appendRow({"v"});
    EXPECT_FALSE(FileWriter::write(target, empty)) << "an empty table";
    EXPECT_FALSE(FileWriter::write("", one));
    EXPECT_FALSE(FileWriter::write("relative.csv", one));
    EXPECT_FALSE(FileWriter::write(dir.path(), one)) << "a directory";
    EXPECT_FALSE(FileWriter::write(path("missing/x.csv"), one)) << "a folder that does not exist";
    EXPECT_EQ(contentOf(target), QByteArray("old"));
    EXPECT_TRUE(FileWriter::checkFile(path("other.txt"))) << "any suffix is allowed";
    // The same path passes above, so it is the second argument that turns the suffix into a reason
    // to refuse.
    EXPECT_FALSE(FileWriter::checkFile(path("other.txt"), true));
}

TEST(CsvStringData, RowsByIndex)
{
    StringData data;
    data.appendRow({"a", "b"});
    data.appendEmptyRow();
    EXPECT_EQ(data.rowCount(), 2);
    EXPECT_EQ(data.rowAt(0), (QStringList{"a", "b"}));
    EXPECT_TRUE(data.rowAt(1).isEmpty());
    // An index out of range gives the same empty row as a stored empty one, so rowCount is what
    // tells them apart.
    EXPECT_TRUE(data.rowAt(-1).isEmpty());
    EXPECT_TRUE(data.rowAt(2).isEmpty());
    StringData copy(data);
    data.clear();
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(copy.rowCount(), 2);
}

} // namespace
