/*
 * Offers the text to the clipboard library first and returns if it is taken; otherwise builds the
 * MIME data here, adding the hint for a secret before the clipboard owns it.
 */
#include "shell/platform/ClipboardText.h"

#include "shell/platform/ClipboardLibrary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

void copyTextToClipboard(const QString& text, bool secret)
{
    if (ClipboardLibrary::instance().setClipboardText(text))
        return;
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    if (secret)
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // The clipboard takes the data over.
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
}
