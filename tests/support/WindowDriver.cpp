#include "WindowDriver.h"

#include <QHash>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVector>

#include <algorithm>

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

// The item a left press at this scene point goes to, as the window delivers it: the topmost
// enabled item under the point that takes left presses.
QQuickItem* receiverAt(QQuickItem* item, const QPointF& scenePoint)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    if (item->clip() && !item->contains(local))
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (QQuickItem* found = receiverAt(*child, scenePoint))
            return found;
    return (item->acceptedMouseButtons() & Qt::LeftButton) && item->contains(local) ? item : nullptr;
}

QPointF centreOf(const QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

// An asynchronous loader adds its item's children over several frames; the layouts move them as
// the rest arrive.
bool loadersDone(const QQuickItem* item)
{
    for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem())
        if (above->inherits("QQuickLoader") && above->property("status").toInt() != 1)
            return false;
    return true;
}

bool reaches(QQuickWindow* window, QQuickItem* item)
{
    if (!item->isVisible() || !QRectF(QPointF(), window->size()).contains(centreOf(item)))
        return false;
    for (QQuickItem* hit = receiverAt(window->contentItem(), centreOf(item)); hit; hit = hit->parentItem())
        if (hit == item)
            return true;
    return false;
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Key codes the display leaves unbound in xmodmap's listing, highest first.
QList<int> unboundKeyCodes(const QString& listing)
{
    QList<int> codes;
    static const QRegularExpression unbound(R"(^keycode\s+(\d+)\s*=\s*$)", QRegularExpression::MultilineOption);
    for (auto match = unbound.globalMatch(listing); match.hasNext();)
        codes.prepend(match.next().captured(1).toInt());
    return codes;
}

// xdotool types a character the keymap lacks by binding it to a spare key for the moment of
// the press; a busy program that reads the keymap only after that moment takes the next
// character's binding instead ("€ü" arrived as "üü"). Bound here for good, such characters
// are pressed as any other key. The display forgets the bindings when it resets (its last
// client gone), so they are checked before each use.
void bindForGood(const QString& text)
{
    const QVector<uint> codes = text.toUcs4();
    if (std::all_of(codes.begin(), codes.end(), [](uint code) { return code < 0x80; }))
        return;
    static QHash<QString, QHash<uint, int>> keyOfOn;
    QHash<uint, int>& keyOf = keyOfOn[qEnvironmentVariable("DISPLAY")];
    QList<int> spare = unboundKeyCodes(run("xmodmap", {"-pke"}));
    if (std::any_of(keyOf.begin(), keyOf.end(), [&](int key) { return spare.contains(key); }))
        keyOf.clear();
    QStringList bindings;
    for (const uint code : codes) {
        // The lowest few spare keys stay free for xdotool's own use.
        if (code < 0x80 || keyOf.contains(code) || spare.size() <= 4)
            continue;
        keyOf.insert(code, spare.first());
        bindings << "-e" << QString("keycode %1 = U%2").arg(spare.takeFirst()).arg(code, 4, 16, QChar('0'));
    }
    if (!bindings.isEmpty())
        run("xmodmap", bindings);
}

} // namespace

WindowDriver::WindowDriver(QQuickWindow* window) : window_(window) {}

bool WindowDriver::xdotool(const QStringList& arguments)
{
    if (arguments.value(0) == "type")
        bindForGood(arguments.last());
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

// Layouts place their items when the window polishes, just before it draws; until then the
// item's geometry is stale, however long it has looked still.
bool WindowDriver::settled(QQuickItem* item) const
{
    if (!loadersDone(item) || !reaches(window_, item))
        return false;
    const QPointF before = centreOf(item);
    QSignalSpy drawn(window_, &QQuickWindow::frameSwapped);
    window_->update();
    return drawn.wait(2000) && reaches(window_, item) && centreOf(item) == before;
}

bool WindowDriver::click(QQuickItem* item) const
{
    if (!item || !QTest::qWaitFor([&] { return settled(item); }, 10000))
        return false;
    const QPointF centre = centreOf(item);
    return xdotool({"mousemove", "--window", QString::number(window_->winId()), QString::number(int(centre.x())),
                    QString::number(int(centre.y())), "click", "1"});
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
