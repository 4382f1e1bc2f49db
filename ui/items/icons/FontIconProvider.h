#pragma once

#include <QPixmap>
#include <QQuickImageProvider>
#include <QString>

// The "fonticon" image provider: the program's monochrome SVG icons
// (":/images/<name>.svg"), recoloured to the colour after ";".
class FontIconProvider : public QQuickImageProvider {
public:
    FontIconProvider();

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;
    // The SVG text with its white (else black) fill and its grey fill in `colour`.
    static QString recolour(QString svg, const QString& colour);
};
