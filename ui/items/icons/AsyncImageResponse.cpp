#include "items/icons/AsyncImageResponse.h"

#include "items/icons/SiteIconCache.h"

#include "utils/FileDownload.h"

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickTextureFactory>
#include <QUrl>

namespace {

// A site icon is a few kilobytes; anything far larger is not kept.
constexpr qint64 kMaxIconBytes = 1024 * 1024;

const QColor kDarkBackground(113, 113, 113);
const QColor kLightBackground(216, 216, 216);

} // namespace

AsyncImageResponse::AsyncImageResponse(const QString& id, const QSize& requestedSize, const QString& faviconFolder)
    : id_(id), requestedSize_(requestedSize), faviconFolder_(faviconFolder)
{
    setAutoDelete(false);
}

bool AsyncImageResponse::fetchInto(const QString& url, const QString& file)
{
    if (QUrl(url).scheme().toLower() != "https")
        return false;
    QDir().mkpath(QFileInfo(file).path());
    Kelvra::DownloadRequest request;
    request.url = url.toStdString();
    request.path = QFile::encodeName(file).toStdString();
    request.httpsOnly = true;
    // Called as bytes arrive: a non-zero answer ends the transfer there.
    request.showProgress = true;
    request.progressCallback = [](void*, double announced, double arrived, double, double) {
        return announced > kMaxIconBytes || arrived > kMaxIconBytes ? 1 : 0;
    };
    if (Kelvra::downloadToFile(request).code != 0)
        return false;
    const QFileInfo info(file);
    if (info.size() > 0 && info.size() <= kMaxIconBytes && QImageReader(file).canRead())
        return true;
    QFile::remove(file);
    return false;
}

QImage AsyncImageResponse::paintTile(const QString& file, const QSize& size, bool dark)
{
    if (!size.isValid() || size.isEmpty())
        return {};
    QImage icon(file);
    if (!icon.isNull() && size.width() >= 0 && size.height() >= 0)
        icon = icon.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // An image, not a pixmap: this runs on the provider's threads.
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath path;
    const int radius = size.height() / 4;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius, Qt::AbsoluteSize);
    painter.fillPath(path, dark ? kDarkBackground : kLightBackground);
    if (!icon.isNull()) {
        painter.setBrush(QBrush(icon));
        painter.drawPath(path);
    }
    return canvas;
}

void AsyncImageResponse::run()
{
    QStringList parts = id_.split('/');
    const QString theme = parts.takeLast();
    const QString url = parts.join('/');
    const QString file = SiteIconCache::fileFor(url, faviconFolder_);
    // A request that names no file still finishes, so the screen stops waiting.
    if (!file.isEmpty()) {
        QFileInfo info(file);
        bool present = info.exists();
        if (present && info.size() == 0)
            QFile::remove(file);
        if ((!present || info.size() == 0) && fetchInto(url, file))
            present = true;
        if (present)
            image_ = paintTile(file, requestedSize_, theme == "dark");
    }
    // Delivered on the requester's thread, after it has connected: a cached
    // icon can be ready before the request call has even returned.
    QMetaObject::invokeMethod(this, &QQuickImageResponse::finished, Qt::QueuedConnection);
}

QQuickTextureFactory* AsyncImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(image_);
}
