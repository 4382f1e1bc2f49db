#include "ScreenText.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>

namespace {

// A dark window's light type is read better from a negative at twice its size.
constexpr int kScale = 2;

// The words of tesseract's table: level, page, block, paragraph, line, word, left, top,
// width, height, confidence, text.
QVector<ScreenText::Word> parseTable(const QString& table, int scale)
{
    QVector<ScreenText::Word> words;
    const QStringList rows = table.split('\n');
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList cells = rows.at(i).split('\t');
        if (cells.size() < 12 || cells.at(0) != "5" || cells.at(11).trimmed().isEmpty())
            continue;
        ScreenText::Word word;
        word.text = cells.at(11).trimmed();
        word.box = QRect(cells.at(6).toInt() / scale, cells.at(7).toInt() / scale, cells.at(8).toInt() / scale,
                         cells.at(9).toInt() / scale);
        // Block, paragraph and line together name one line of the picture.
        word.line = cells.at(2).toInt() * 1000000 + cells.at(3).toInt() * 1000 + cells.at(4).toInt();
        words.append(word);
    }
    return words;
}

// tesseract reads dark type on a light ground: a dark window is read from its negative.
bool mostlyDark(const QImage& grey)
{
    qint64 sum = 0;
    for (int y = 0; y < grey.height(); y += 4) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); x += 4)
            sum += line[x];
    }
    const qint64 samples = qint64((grey.height() + 3) / 4) * ((grey.width() + 3) / 4);
    return samples > 0 && sum / samples < 45;
}

QImage greyPicture(const QImage& picture, int threshold)
{
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (threshold <= 0 && mostlyDark(grey)) {
        grey.invertPixels();
        return grey.scaled(grey.size() * kScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (threshold <= 0)
        return grey;
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            line[x] = line[x] >= threshold ? 255 : 0;
    }
    return grey;
}

// A reader that crashed is asked again this many times in all.
constexpr int kReadAttempts = 3;

enum class Reading { Read, Crashed, RanOn };

// One run of tesseract over the file: its table, or what it said on stderr. A run that did not end
// normally (its stderr then reads "*** stack smashing detected ***" or the like) read nothing.
Reading readTable(const QString& file, QString& table, QString& errors)
{
    QProcess tesseract;
    // Its worker threads spin on a loaded machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    tesseract.setProcessEnvironment(environment);
    tesseract.start("tesseract", {file, "stdout", "tsv"});
    if (!tesseract.waitForFinished(60000)) {
        tesseract.kill();
        tesseract.waitForFinished(5000);
        return Reading::RanOn;
    }
    errors = QString::fromLocal8Bit(tesseract.readAllStandardError()).trimmed();
    if (tesseract.exitStatus() != QProcess::NormalExit || tesseract.exitCode() != 0)
        return Reading::Crashed;
    table = QString::fromUtf8(tesseract.readAllStandardOutput());
    return Reading::Read;
}

} // namespace

ScreenText::ScreenText(const QImage& picture, const QString& scratchFolder, int threshold)
{
    const QString file = scratchFolder + "/ocr.png";
    const QImage grey = greyPicture(picture, threshold);
    const int scale = grey.width() / std::max(1, picture.width());
    if (!grey.save(file)) {
        text_ = QStringLiteral("(no picture)");
        return;
    }
    QString table;
    QString errors;
    Reading reading = Reading::Crashed;
    for (int attempt = 0; attempt < kReadAttempts && reading == Reading::Crashed; ++attempt)
        reading = readTable(file, table, errors);
    if (reading != Reading::Read) {
        // What a failed reader printed is no text of the window.
        text_ = reading == Reading::RanOn ? QStringLiteral("(tesseract ran on)")
                                          : QStringLiteral("(tesseract failed: %1)").arg(errors);
        return;
    }
    words_ = parseTable(table, std::max(1, scale));
    QStringList all;
    for (const Word& word : words_)
        all << word.text;
    text_ = all.join(' ');
    if (text_.isEmpty())
        text_ = errors;
}

QRect ScreenText::find(const QString& phrase, bool wholeLine) const
{
    const QVector<QRect> boxes = findAll(phrase, wholeLine);
    return boxes.isEmpty() ? QRect() : boxes.first();
}

QVector<QRect> ScreenText::findAll(const QString& phrase, bool wholeLine) const
{
    QVector<QRect> boxes;
    const QStringList wanted = phrase.split(' ', Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        return boxes;
    for (int start = 0; start + wanted.size() <= words_.size(); ++start) {
        QRect box;
        int matched = 0;
        while (matched < wanted.size() &&
               words_.at(start + matched).text.compare(wanted.at(matched), Qt::CaseInsensitive) == 0 &&
               words_.at(start + matched).line == words_.at(start).line)
            box |= words_.at(start + matched++).box;
        const auto sameLine = [&](int at) {
            return at >= 0 && at < words_.size() && words_.at(at).line == words_.at(start).line;
        };
        if (matched == wanted.size() && (!wholeLine || !sameLine(start + matched)))
            boxes.append(box);
    }
    return boxes;
}
