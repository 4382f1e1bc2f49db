#pragma once

#include <QImage>
#include <QQuickItem>
#include <QString>

// Turns what an image item shows into a square 200 x 200 PNG for a custom icon.
class ImageCropper : public QQuickItem {
    Q_OBJECT
public:
    static constexpr int kIconSide = 200;

    explicit ImageCropper(QQuickItem* parent = nullptr);

    // The folder the crops go to (ending with "/"); the program's temporary folder unless set.
    static void setOutputFolder(const QString& folder);
    // The centred square of `image`, scaled to the icon's size.
    static QImage croppedIcon(const QImage& image);

signals:
    void imageSaved(QString path);
    // No picture could be taken from the item or written to the folder.
    void imageSaveFailed();

public:
    // Returns at once; `imageSaved` or `imageSaveFailed` follows.
    Q_INVOKABLE void saveImage(QQuickItem* imageItem);
};
