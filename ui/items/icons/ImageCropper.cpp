/*
 * Grabs an item's picture asynchronously, crops it to its centred square and writes it as a PNG.
 * saveImage starts the grab and returns; the ready handler does the rest and emits the outcome.
 * The output folder is one static value shared by all croppers and is read when the grab finishes.
 */
#include "items/icons/ImageCropper.h"

#include "shell/app/LocalDataFiles.h"

#include <QPointer>
#include <QQuickItemGrabResult>
#include <QSharedPointer>

#include <memory>

namespace {

QString& outputFolder()
{
    static QString folder;
    return folder;
}

} // namespace

ImageCropper::ImageCropper(QQuickItem* parent) : QQuickItem(parent) {}

void ImageCropper::setOutputFolder(const QString& folder) { outputFolder() = folder; }

QImage ImageCropper::croppedIcon(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    // 300 x 200 gives x = 50 and a 200 x 200 square; equal sides keep the whole image.
    QRect square(0, 0, w, h);
    if (h < w)
        square = QRect((w - h) / 2, 0, h, h);
    else if (h > w)
        square = QRect(0, (h - w) / 2, w, w);
    return image.copy(square).scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ImageCropper::saveImage(QQuickItem* imageItem)
{
    const QSharedPointer<QQuickItemGrabResult> grab = imageItem ? imageItem->grabToImage() : nullptr;
    if (!grab) {
        emit imageSaveFailed();
        return;
    }
    QPointer<ImageCropper> self(this);
    // The handler holds the grab until it has run once, then lets go of it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(grab.data(), &QQuickItemGrabResult::ready, this, [self, grab, connection] {
        // Disconnecting breaks the cycle in which the grab's own connection keeps the grab alive.
        QObject::disconnect(*connection);
        if (!self)
            return;
        const QString folder = outputFolder().isEmpty() ? tempFolderPath() : outputFolder();
        // The name is fixed, so a new crop overwrites the previous one in that folder.
        const QString path = folder + "temp_cropped.png";
        if (croppedIcon(grab->image()).save(path, "PNG"))
            emit self->imageSaved(path);
        else
            emit self->imageSaveFailed();
    });
}
