#pragma once

#include <QPixmap>
#include <QQuickImageProvider>
#include <QString>

class CommandProcessorUI;

// The "customicon" image provider: built-in item icons of the asset folder,
// a vault's custom icons, icon files given by path and resource images, cut
// to a circle ("round"), a rounded rectangle ("roundrect") or a square.
class CustomIconProvider : public QQuickImageProvider {
public:
    CustomIconProvider(CommandProcessorUI* bridge, const QString& customIconFolder);

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;
    // The icon of one name, scaled to fit `size`; null when it does not load.
    QPixmap makePixmap(const QString& name, const QSize& size);
    // The core's file of a vault's custom icon; empty when it has none.
    QString customIconFilePath(const QString& iconUuid, const QString& vaultUuid);

private:
    CommandProcessorUI* bridge_;
    QString customIconFolder_;
};
