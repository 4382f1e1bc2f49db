// Draws the built-in item icons of the icon catalogue: for every entry of the
// catalogue a square tile in a colour picked from the icon's path, with a short
// mark of its name (the site's first letter, a name's initials, a card network's
// abbreviation); the default login icon is a drawn padlock. Writes
// <out>/icons/item/<folder>/<name>.png.
//
// Usage: make_item_icons CATALOGUE OUT
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

// Tile side in pixels. The padlock's coordinates and the font sizes below are fixed numbers chosen
// for this side, so they must change along with it.
constexpr int kSide = 96;

// The hash depends on the path alone, so an icon keeps its colour from run to run; unsigned
// overflow just wraps. The path "a" hashes to 97, and 97 % 12 picks entry 1. Adding or reordering
// palette entries recolours existing icons.
QColor tileColour(const QString& path)
{
    static const QColor palette[] = {{0x1e, 0x6f, 0xd9}, {0x2e, 0x9d, 0x5b}, {0xd9, 0x4f, 0x2b}, {0x8e, 0x44, 0xad},
                                     {0x16, 0x8f, 0x9c}, {0xc2, 0x18, 0x5b}, {0x5d, 0x6d, 0x7e}, {0xe6, 0x8a, 0x00},
                                     {0x3f, 0x51, 0xb5}, {0x00, 0x79, 0x6b}, {0x6d, 0x4c, 0x41}, {0x7c, 0xb3, 0x42}};
    uint hash = 0;
    for (const QChar c : path)
        hash = hash * 31 + c.unicode();
    return palette[hash % (sizeof(palette) / sizeof(palette[0]))];
}

QString siteMark(QString domain)
{
    if (domain.startsWith("www."))
        domain = domain.mid(4);
    return domain.left(1).toUpper();
}

// Words starting with a digit are kept whole, others add an initial while the mark is shorter than
// two characters. "Bank Account Card" gives "BA", and "Office 365 Pro" gives "O365". Skipping
// empty parts keeps at(0) valid when spaces are doubled.
QString nameMark(const QString& name)
{
    QString mark;
    const QStringList words = name.split(' ', Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (word.at(0).isDigit())
            mark += word;
        else if (mark.size() < 2)
            mark += word.at(0).toUpper();
    }
    return mark;
}

QString cardMark(const QString& name)
{
    static const QHash<QString, QString> marks{{"american_express", "AE"}, {"cirrus", "CI"},  {"diners_club", "DC"},
                                               {"discover", "DI"},         {"maestro", "MA"}, {"master", "MC"},
                                               {"others", "CARD"},         {"visa", "VISA"}};
    // A network not in the table falls back to the first two letters of its name.
    return marks.value(name, name.left(2).toUpper());
}

// The folder decides first, then the "alphabet_" prefix, whose nine characters are cut off:
// "misc/alphabet_a" gives "A". Only the last case uses the catalogue's name; the others work from
// the path.
QString markOf(const QString& icon, const QString& name)
{
    const QString folder = icon.section('/', 0, 0);
    const QString own = icon.section('/', 1);
    if (folder == "web")
        return siteMark(own);
    if (folder == "cc")
        return cardMark(own);
    if (folder == "legacy")
        return own;
    if (own.startsWith("alphabet_"))
        return own.mid(9).toUpper();
    return nameMark(name);
}

void drawPadlock(QPainter& painter)
{
    painter.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse. It
    // ends at y 37, where the two straight sides take over; they run to 46, just under the body's
    // top edge at 44.
    painter.drawArc(QRectF(31, 18, 34, 38), 0, 180 * 16);
    painter.drawLine(QPointF(31, 37), QPointF(31, 46));
    painter.drawLine(QPointF(65, 37), QPointF(65, 46));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(22, 44, 52, 36), 6, 6);
    // The keyhole is painted in the tile's own colour so that it looks cut out; the path must
    // match the one drawIcon tests for.
    painter.setBrush(tileColour("misc/login"));
    painter.drawEllipse(QPointF(48, 58), 5, 5);
    painter.drawRect(QRectF(46, 58, 4, 12));
}

QImage drawIcon(const QString& icon, const QString& name)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileColour(icon));
    painter.drawRect(QRect(0, 0, kSide, kSide));
    if (icon == "misc/login") {
        drawPadlock(painter);
        return image;
    }
    const QString mark = markOf(icon, name);
    QFont font("DejaVu Sans");
    font.setBold(true);
    // Longer marks get smaller type to fit the tile: "E" is drawn at 56 pixels, "AE" at 42 and
    // "VISA" at 26.
    font.setPixelSize(mark.size() <= 1 ? 56 : mark.size() == 2 ? 42 : mark.size() == 3 ? 32 : 26);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, kSide, kSide), Qt::AlignCenter, mark);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and text painting need the application object to exist first.
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: make_item_icons CATALOGUE OUT\n";
        return 2;
    }
    QFile catalogue(QString::fromLocal8Bit(argv[1]));
    if (!catalogue.open(QIODevice::ReadOnly)) {
        err << "cannot read " << catalogue.fileName() << "\n";
        return 1;
    }
    // Malformed JSON, or a document that is not an array, also yields an empty array and ends in
    // the error below.
    const QJsonArray entries = QJsonDocument::fromJson(catalogue.readAll()).array();
    if (entries.isEmpty()) {
        err << "no icons in " << catalogue.fileName() << "\n";
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]) + "/icons/item/";
    for (const QJsonValue& value : entries) {
        const QString icon = value.toObject().value("icon").toString();
        // A path that would leave the output folder is no icon of ours.
        if (icon.isEmpty() || icon.contains("..") || icon.startsWith('/')) {
            // A skipped entry does not change the exit status, whereas a failed write ends the run
            // with 1 and leaves the icons written so far.
            err << "skipped icon path " << icon << "\n";
            continue;
        }
        const QString file = out + icon + ".png";
        // The icon path carries its own folder, which has to exist before save can create the
        // file.
        QDir().mkpath(QFileInfo(file).path());
        if (!drawIcon(icon, value.toObject().value("name").toString()).save(file, "PNG")) {
            err << "cannot write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
