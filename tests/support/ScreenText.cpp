#include "ScreenText.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// The words of tesseract's table: level, page, block, paragraph, line, word, left, top,
// width, height, confidence, text.
QVector<ScreenText::Word> parseTable(const QString& table)
{
    QVector<ScreenText::Word> words;
    const QStringList rows = table.split('\n');
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList cells = rows.at(i).split('\t');
        if (cells.size() < 12 || cells.at(0) != "5" || cells.at(11).trimmed().isEmpty())
            continue;
        ScreenText::Word word;
        word.text = cells.at(11).trimmed();
        word.box = QRect(cells.at(6).toInt(), cells.at(7).toInt(), cells.at(8).toInt(), cells.at(9).toInt());
        // Block, paragraph and line together name one line of the picture.
        word.line = cells.at(2).toInt() * 1000000 + cells.at(3).toInt() * 1000 + cells.at(4).toInt();
        words.append(word);
    }
    return words;
}

QImage greyPicture(const QImage& picture, int threshold)
{
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (threshold <= 0)
        return grey;
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = line[x] >= threshold ? 255 : 0;
    }
    return grey;
}

} // namespace

ScreenText::ScreenText(const QImage& picture, const QString& scratchFolder, int threshold)
{
    const QString file = scratchFolder + "/ocr.png";
    if (!greyPicture(picture, threshold).save(file)) {
        text_ = QStringLiteral("(no picture)");
        return;
    }
    QProcess tesseract;
    // Its worker threads spin on a loaded machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    tesseract.setProcessEnvironment(environment);
    tesseract.start("tesseract", {file, "stdout", "tsv"});
    if (!tesseract.waitForFinished(60000)) {
        tesseract.kill();
        tesseract.waitForFinished(5000);
        text_ = QStringLiteral("(tesseract ran on)");
        return;
    }
    words_ = parseTable(QString::fromUtf8(tesseract.readAllStandardOutput()));
    QStringList all;
    for (const Word& word : words_)
        all << word.text;
    text_ = all.join(' ');
    if (text_.isEmpty())
        text_ = QString::fromLocal8Bit(tesseract.readAllStandardError());
}

QRect ScreenText::find(const QString& phrase) const
{
    const QStringList wanted = phrase.split(' ', Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        return {};
    for (int start = 0; start + wanted.size() <= words_.size(); ++start) {
        QRect box;
        int matched = 0;
        while (matched < wanted.size() && words_.at(start + matched).text == wanted.at(matched) &&
               words_.at(start + matched).line == words_.at(start).line)
            box |= words_.at(start + matched++).box;
        if (matched == wanted.size())
            return box;
    }
    return {};
}
