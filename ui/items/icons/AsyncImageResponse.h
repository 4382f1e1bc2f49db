#pragma once

#include <QImage>
#include <QQuickImageResponse>
#include <QRunnable>
#include <QSize>
#include <QString>

// One site-icon request of the "favicon" provider: the id is the icon's
// address, "/" and the theme name. Downloads the icon once into the favicon
// folder and paints it as a rounded tile on the theme's background.
class AsyncImageResponse : public QQuickImageResponse, public QRunnable {
public:
    AsyncImageResponse(const QString& id, const QSize& requestedSize, const QString& faviconFolder);

    void run() override;
    QQuickTextureFactory* textureFactory() const override;

    // The tile of an icon file at `size`.
    static QImage paintTile(const QString& file, const QSize& size, bool dark);

private:
    // Over https only, also after a redirect; a transfer that announces or
    // brings more than the icon limit is cut off. A downloaded file that is
    // empty or no picture is not kept.
    static bool fetchInto(const QString& url, const QString& file);

    QString id_;
    QSize requestedSize_;
    QString faviconFolder_;
    QImage image_;
};
