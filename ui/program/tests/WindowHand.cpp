/*
 * Finds items of a Qt Quick scene by object name and sends QTest mouse and key events to their
 * window. The click functions repeat a search until the item shows, then click its centre in scene
 * coordinates. Menus are read through their properties and invokable methods, so no private Qt
 * header is needed. A false or null result means that the wait ran out or nothing matched.
 */
#include "WindowHand.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace WindowHand {

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    // The search goes depth first and takes the first match, hidden or not; callers check
    // visibility themselves.
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

QQuickItem* shownItem(QQuickItem* scope, const QString& name)
{
    // A hidden item ends the search of its whole branch, so a hidden page cannot answer for a
    // shown one of the same names.
    if (!scope || !scope->isVisible())
        return nullptr;
    if (scope->objectName() == name)
        return scope;
    for (QQuickItem* child : scope->childItems())
        if (QQuickItem* found = shownItem(child, name))
            return found;
    return nullptr;
}

QPoint centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

bool settled(QQuickItem* item)
{
    for (QQuickItem* above = item; above; above = above->parentItem())
        if (above->inherits("QQuickStackView") && above->property("busy").toBool())
            return false;
    return true;
}

bool clickShown(QQuickWindow* window, const QString& name, Qt::MouseButton button)
{
    QQuickItem* item = nullptr;
    // The item is looked up again at each poll, as it may not exist yet at the call.
    if (!QTest::qWaitFor([&] { return (item = findItem(window->contentItem(), name)) && item->isVisible(); }))
        return false;
    window->requestActivate();
    QTest::mouseClick(window, button, {}, centreOf(item));
    return true;
}

bool clickShownIn(QQuickWindow* window, QQuickItem* scope, const QString& name)
{
    QQuickItem* item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = shownItem(scope, name)) && settled(item); }))
        return false;
    window->requestActivate();
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item));
    return true;
}

namespace {

template <typename Matches>
QQuickItem* entryWhere(QObject* menu, Matches matches)
{
    // A null menu ends the loop before its first turn.
    for (int i = 0; menu && i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (entry && entry->isVisible() && matches(entry))
            return entry;
    }
    return nullptr;
}

} // namespace

QQuickItem* menuEntry(QObject* menu, const QString& text)
{
    // "&Settings" matches "Settings".
    return entryWhere(menu, [&](QQuickItem* entry) { return entry->property("text").toString().remove('&') == text; });
}

QQuickItem* menuEntryOfAction(QObject* menu, const QString& actionName)
{
    return entryWhere(menu, [&](QQuickItem* entry) {
        const auto* action = qvariant_cast<QObject*>(entry->property("action"));
        return action && action->objectName() == actionName;
    });
}

bool chooseFromMenu(QQuickWindow* window, QObject* menu, QQuickItem* entry)
{
    // A null entry fails at once, without the wait.
    if (!entry || !QTest::qWaitFor([&] { return menu && menu->property("opened").toBool(); }))
        return false;
    // An opened menu, a submenu most, is placed once more after it shows; a click before misses.
    QTest::qWait(300);
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(entry));
    return true;
}

bool chooseFromMenu(QQuickWindow* window, QObject* menu, const QString& text)
{
    QQuickItem* entry = nullptr;
    if (!QTest::qWaitFor([&] { return menu && menu->property("opened").toBool() && (entry = menuEntry(menu, text)); }))
        return false;
    return chooseFromMenu(window, menu, entry);
}

void type(QQuickWindow* window, const char* text)
{
    // The window passes keys to its focused item, so callers set the focus first.
    for (const char* key = text; *key; ++key)
        QTest::keyClick(window, *key);
}

} // namespace WindowHand
