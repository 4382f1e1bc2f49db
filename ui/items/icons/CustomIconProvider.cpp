/*
 * Draws item and vault icons for QML from an id made of a name, a semicolon and a shape.
 * requestPixmap splits the id, has makePixmap find the picture by the name's prefix, and paints it
 * into the shape, with a grey tile when nothing could be loaded. Names with an icon uuid need the
 * core, which customIconFilePath asks for the file's path.
 */
#include "items/icons/CustomIconProvider.h"

#include "shell/bridge/CommandProcessorUI.h"

#include <QIcon>
#include <QPainter>

namespace {

constexpr int kDefaultSide = 40;
const QColor kPlaceholder(216, 216, 216);

// Callers check that the text starts with the marker first, so it is always found.
QString after(const QString& text, const QString& marker) { return text.mid(text.lastIndexOf(marker) + marker.size()); }

QPixmap iconPixmap(const QString& path, const QSize& size) { return QIcon(path).pixmap(size); }

// A built-in icon's name comes with the item (imports, sync, shares): it must name a
// file inside the icon folder, so no part of it may climb out or start from the root.
bool staysInFolder(const QString& name)
{
    // A backslash separates folders on Windows, and the split below looks only at "/".
    if (name.isEmpty() || name.contains('\\'))
        return false;
    // "misc/login" passes; "../login" fails on its first part, and "/login" fails because a
    // leading slash leaves an empty part.
    for (const QString& part : name.split('/'))
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    return true;
}

} // namespace

CustomIconProvider::CustomIconProvider(CommandProcessorUI* bridge, const QString& customIconFolder)
    : QQuickImageProvider(QQuickImageProvider::Pixmap), bridge_(bridge), customIconFolder_(customIconFolder)
{
}

QPixmap CustomIconProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize)
{
    // A width or height that is missing, zero or negative becomes 40, each on its own.
    const int w = requestedSize.width() > 0 ? requestedSize.width() : kDefaultSide;
    const int h = requestedSize.height() > 0 ? requestedSize.height() : kDefaultSide;
    if (size)
        *size = QSize(w, h);
    // "asset_misc/login;round" gives the name "asset_misc/login" and the shape "round". Without a
    // semicolon both are the whole id, which matches no shape and is drawn as a plain rectangle.
    const QString name = id.section(';', 0, 0);
    const QString shape = id.section(';', -1);
    QPixmap icon = makePixmap(name, QSize(w, h));
    if (icon.isNull()) {
        icon = QPixmap(w, h);
        icon.fill(kPlaceholder);
    }
    QPixmap result(w, h);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // The icon is used as a brush, so it fills only the shape and the corners outside stay
    // transparent.
    painter.setBrush(QBrush(icon));
    painter.setPen(QPen(QBrush(Qt::transparent), 0.9));
    const QRect rect(0, 0, w, h);
    // At a height of 40 the radius is 10 for "roundrect" and 20 for "round", which makes a square
    // tile a full circle.
    if (shape == "roundrect")
        painter.drawRoundedRect(rect, h / 4, h / 4);
    else if (shape == "round")
        painter.drawRoundedRect(rect, h / 2, h / 2);
    else
        painter.drawRect(rect);
    return result;
}

QPixmap CustomIconProvider::makePixmap(const QString& name, const QSize& size)
{
    QPixmap pixmap;
    if (name.startsWith("asset_")) {
        const QString asset = after(name, "asset_");
        if (staysInFolder(asset))
            pixmap = iconPixmap(customIconFolder_ + "item/" + asset + ".png", size);
        // Covers both a refused name and a file that gave no picture; the login icon stands in.
        if (pixmap.isNull())
            pixmap = iconPixmap(customIconFolder_ + "item/misc/login.png", size);
    } else if (name.startsWith("customuuid_")) {
        // The name is read as icon uuid, underscore, vault uuid: the first and last parts are
        // taken, so neither may contain an underscore.
        const QString rest = after(name, "customuuid_");
        const QString path = customIconFilePath(rest.section('_', 0, 0), rest.section('_', -1));
        if (!path.isEmpty())
            pixmap.load(path);
    } else if (name.startsWith("customiconpath_")) {
        pixmap.load(after(name, "customiconpath_"));
    } else {
        pixmap = iconPixmap(":/images/" + name, size);
    }
    // A null pixmap goes back as it is, and requestPixmap then paints the placeholder.
    if (pixmap.isNull())
        return pixmap;
    return pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Returns an empty path without a bridge or when the core reports no success, and makePixmap then
// loads nothing.
QString CustomIconProvider::customIconFilePath(const QString& iconUuid, const QString& vaultUuid)
{
    if (!bridge_)
        return {};
    const QJsonObject reply = bridge_->sendCommand({{"action", "get_icon"},
                                                    {"type", "icon"},
                                                    {"data", QJsonObject{{"icon_uuid", iconUuid}}},
                                                    {"vault_uuid", vaultUuid}});
    return reply.value("success").toBool(false) ? reply.value("path").toString() : QString();
}
