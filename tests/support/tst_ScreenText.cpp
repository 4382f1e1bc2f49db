// The screen reader over a stand-in for tesseract: a reader that crashed is asked again, and what
// it printed as it crashed is never taken for the window's text.
#include "ScreenText.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Counts its runs in "runs", dies as a smashed stack does for the first "crashes" of them, and then
// reads the word Back.
const char kStandIn[] = R"(#!/bin/sh
dir=$(dirname "$0")
runs=$(($(cat "$dir/runs") + 1))
echo $runs > "$dir/runs"
if [ $runs -le $(cat "$dir/crashes") ]; then
    echo '*** stack smashing detected ***: terminated' >&2
    kill -ABRT $$
fi
printf 'level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n'
printf '5\t1\t1\t1\t1\t1\t10\t10\t40\t12\t96\tBack\n'
)";

bool write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class ScreenTextTest : public QObject {
    Q_OBJECT
    QTemporaryDir bin;

    int runs() const
    {
        QFile file(bin.filePath("runs"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(write(bin.filePath("tesseract"), kStandIn));
        QVERIFY(QFile::setPermissions(bin.filePath("tesseract"), QFile::ReadOwner | QFile::ExeOwner));
        qputenv("PATH", bin.path().toLocal8Bit() + ":" + qgetenv("PATH"));
    }

    void aCrashedReaderIsAskedAgain_data()
    {
        QTest::addColumn<int>("crashes");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("runs");
        QTest::newRow("never") << 0 << true << 1;
        QTest::newRow("once") << 1 << true << 2;
        QTest::newRow("every time") << 99 << false << 3;
    }
    void aCrashedReaderIsAskedAgain()
    {
        QFETCH(int, crashes);
        QFETCH(bool, read);
        QFETCH(int, runs);
        QVERIFY(write(bin.filePath("runs"), "0"));
        QVERIFY(write(bin.filePath("crashes"), QByteArray::number(crashes)));
        QImage picture(60, 30, QImage::Format_RGB32);
        picture.fill(Qt::white);
        const ScreenText text(picture, bin.path());
        QCOMPARE(!text.find("Back").isEmpty(), read);
        QCOMPARE(this->runs(), runs);
        if (!read) {
            QVERIFY2(text.text().startsWith("(tesseract failed: "), qPrintable(text.text()));
            QVERIFY(text.find("stack smashing detected").isEmpty());
        }
    }
};

QTEST_MAIN(ScreenTextTest)
#include "tst_ScreenText.moc"
