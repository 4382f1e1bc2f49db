#pragma once

#include <QQuickItem>
#include <QString>

namespace VisualTree {

// The first item of that object name at or below `item`, searched in the visual tree: the items a
// Repeater makes are not the QObject children of anything.
inline QQuickItem* find(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name))
            return found;
    return nullptr;
}

} // namespace VisualTree
