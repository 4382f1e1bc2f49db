#include "WindowDriver.h"

#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

QQuickItem* findVisible(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findVisible(child, name))
            return found;
    return nullptr;
}

} // namespace

WindowDriver::WindowDriver(QQuickWindow* window) : window_(window) {}

bool WindowDriver::xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QQuickItem* WindowDriver::find(const QString& name) const { return findVisible(window_->contentItem(), name); }

bool WindowDriver::waitFor(const QString& name, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return find(name) != nullptr; }, timeoutMs);
}

bool WindowDriver::click(const QString& name) const
{
    QTest::qWait(700);
    QQuickItem* item = find(name);
    if (!item)
        return false;
    const QPoint centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    return xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}) && xdotool({"click", "1"});
}

bool WindowDriver::type(const QString& text, int delayMs) const
{
    return xdotool({"type", "--delay", QString::number(delayMs), text});
}

bool WindowDriver::key(const QString& keys) const { return xdotool({"key", keys}); }

bool WindowDriver::focus() const { return xdotool({"windowfocus", QString::number(window_->winId())}); }

bool WindowDriver::keep(const QString& folder, const QString& name, int settleMs) const
{
    QTest::qWait(settleMs);
    const QImage image = window_->grabWindow();
    return !image.isNull() && image.save(QString("%1/%2.png").arg(folder, name));
}
