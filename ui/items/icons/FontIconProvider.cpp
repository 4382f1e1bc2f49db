/*
 * Renders an SVG from the resources in a requested colour. The id splits at ";" into icon name and
 * colour. The SVG is recoloured as text first, then parsed and drawn onto a transparent pixmap.
 */
#include "items/icons/FontIconProvider.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

constexpr int kDefaultSide = 16;

// Replaces `first` when present, else `second` (when given).
void replaceEither(QString& svg, const QString& first, const QString& second, const QString& by)
{
    if (svg.contains(first))
        svg.replace(first, by);
    else if (!second.isEmpty() && svg.contains(second))
        svg.replace(second, by);
}

} // namespace

FontIconProvider::FontIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QString FontIconProvider::recolour(QString svg, const QString& colour)
{
    // QColor::name() gives "#rrggbb" without alpha, and black for a colour it cannot parse.
    const QString c = QColor(colour).name();
    const QString attribute = "fill=\"" + c + "\"";
    replaceEither(svg, "<style>", QString(), "<style type=\"text/css\">");
    // Black is touched only when no white fill exists, so an icon with both keeps its black parts.
    replaceEither(svg, "fill=\"#FFFFFF\"", "fill=\"#000000\"", attribute);
    replaceEither(svg, "fill:#fff", "fill:#000", "fill:" + c);
    replaceEither(svg, "fill=\"#4d4d4d\"", QString(), attribute);
    return svg;
}

QPixmap FontIconProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize)
{
    const int w = requestedSize.width() > 0 ? requestedSize.width() : kDefaultSide;
    const int h = requestedSize.height() > 0 ? requestedSize.height() : kDefaultSide;
    if (size)
        *size = QSize(w, h);
    QPixmap result(w, h);
    result.fill(Qt::transparent);
    QFile file(":/images/" + id.section(';', 0, 0) + ".svg");
    // A missing icon yields a blank image of the asked size, not a null pixmap.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    const QString svg = recolour(QString::fromUtf8(file.readAll()), id.section(';', -1));
    QSvgRenderer renderer(svg.toUtf8());
    QPainter painter(&result);
    renderer.render(&painter);
    return result;
}
